#pragma once
// Small pieces the frame's list builders share: points and colours in the GPU records' form, and
// the sizes that follow the camera.
#include <algorithm>
#include <cmath>

#include "app/editor/Editor.h"
#include "app/viewport/SceneRecords.h"

namespace Quarvel::Scene {

inline Float4 point(const TolvaKernel::Vec3& p, float w) { return {float(p.x), float(p.y), float(p.z), w}; }
inline Float4 point(const TolvaKernel::Vec3f& p, float w) { return {p.x, p.y, p.z, w}; }

inline Float4 withAlpha(Float4 c, float alpha) {
    c[3] = alpha;
    return c;
}

inline LineSegment segment(const Float4& a, const Float4& b, float width, const Float4& color) {
    return {{a[0], a[1], a[2], width}, {b[0], b[1], b[2], 0}, color};
}

inline LineSegment segment(const TolvaKernel::Vec3& a, const TolvaKernel::Vec3& b, float width, const Float4& color) {
    return segment(point(a, 0), point(b, 0), width, color);
}

// Single-precision arithmetic for the marks computed as the GPU will see them.
inline TolvaKernel::Vec3f operator+(TolvaKernel::Vec3f a, TolvaKernel::Vec3f b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline TolvaKernel::Vec3f operator-(TolvaKernel::Vec3f a, TolvaKernel::Vec3f b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline TolvaKernel::Vec3f operator*(TolvaKernel::Vec3f a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline TolvaKernel::Vec3f cross(TolvaKernel::Vec3f a, TolvaKernel::Vec3f b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float length(TolvaKernel::Vec3f v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
inline TolvaKernel::Vec3f normalize(TolvaKernel::Vec3f v) { return v * (1 / length(v)); }
inline TolvaKernel::Vec3f toFloat(const TolvaKernel::Vec3& v) { return {float(v.x), float(v.y), float(v.z)}; }
inline TolvaKernel::Vec3 toDouble(TolvaKernel::Vec3f v) { return {v.x, v.y, v.z}; }

/// Side of the squares that stand for planes: 22% of the view height at the target, at least 20 mm.
inline double planeSquareSide(const Camera& camera) {
    constexpr double share = 0.22, floor = 20;
    const double side = 2 * camera.distance * std::tan(camera.fieldOfView / 2) * share;
    return std::isfinite(side) ? std::max(side, floor) : floor;
}

} // namespace Quarvel::Scene
