#pragma once
// Small helpers shared by the builders of this folder.
#include "kernel/core/Body.h"
#include "kernel/core/Shape.h"

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace TolvaKernel {

/// Turns every triangle over when the body came out inside-out (negative signed volume).
inline void windOutward(Body& body) {
    if (signedVolume(body.points, body.tris) >= 0) return;
    for (size_t t = 0; t + 2 < body.tris.size(); t += 3) std::swap(body.tris[t + 1], body.tris[t + 2]);
}

/// Throws an `input` error unless every point and length of the curves is a finite number
/// below `limit` in size.
void checkCurves(const std::vector<Segment>& curves, double limit = std::numeric_limits<double>::max());

} // namespace TolvaKernel
