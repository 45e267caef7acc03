#pragma once
// Small helpers shared by the builders of this folder.
#include "kernel/core/Body.h"
#include "kernel/core/GeometryInternal.h"
#include "kernel/core/KernelError.h"
#include "kernel/core/Shape.h"

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace TolvaKernel {

/// Turns every triangle over when the body came out inside-out (negative signed volume);
/// true when it did.
inline bool windOutward(Body& body) {
    if (signedVolume(body.points, body.tris) >= 0) return false;
    reverseWinding(body.tris);
    return true;
}

/// p turned by `angle` about the unit axis through the origin (Rodrigues' formula).
inline Vec3 rotated(const Vec3& p, const Vec3& axis, double angle) {
    const double c = std::cos(angle), s = std::sin(angle);
    return p * c + cross(axis, p) * s + axis * (dot(axis, p) * (1 - c));
}

/// An `input` error with the user's sentence.
inline KernelError inputError(const char* message) { return KernelError(KernelError::Kind::input, message); }

/// Throws an `input` error unless every point and length of the curves is a finite number
/// below `limit` in size.
void checkCurves(const std::vector<Segment>& curves, double limit = std::numeric_limits<double>::max());

} // namespace TolvaKernel
