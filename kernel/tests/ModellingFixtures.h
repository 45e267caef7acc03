#pragma once
// Small inputs shared by the solid modelling tests.
#include "kernel/core/KernelError.h"
#include "kernel/core/Shape.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace TolvaKernel::testing {

/// Four lines around the axis-aligned rectangle from `lo` to `hi`, counter-clockwise.
inline std::vector<Segment> rectangle(Vec2 lo, Vec2 hi) {
    return {Segment::line(lo, {hi.x, lo.y}), Segment::line({hi.x, lo.y}, hi), Segment::line(hi, {lo.x, hi.y}),
            Segment::line({lo.x, hi.y}, lo)};
}

/// Runs `f` and returns the `KernelError` it throws (failing the test when it throws none).
template <class F>
KernelError errorOf(F&& f) {
    try {
        f();
    } catch (const KernelError& e) {
        return e;
    }
    ADD_FAILURE() << "no KernelError thrown";
    return KernelError(KernelError::Kind::kernel, "");
}

/// The message of the `KernelError` that `f` throws, or "" when it throws none.
template <class F>
std::string failure(F&& f) {
    try {
        f();
    } catch (const KernelError& e) {
        return e.message;
    }
    return "";
}

/// How many of the shape's faces carry a surface of the given case (0 plane, 1 cylinder, ...).
inline int countSurfaces(const Shape& shape, std::size_t kind) {
    int n = 0;
    for (const Face& f : shape.body().faces) n += f.surface.value.index() == kind;
    return n;
}

inline Vec3 planeNormal(const Face& face) { return face.surface.get<Plane>().normal; }

inline void expectNear(const Vec3& a, const Vec3& b, double tol = 1e-9) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

} // namespace TolvaKernel::testing
