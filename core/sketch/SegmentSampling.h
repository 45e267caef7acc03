#pragma once
// The one rule that turns a kernel segment into points for drawing, picking and outlines.
#include "kernel/core/Segment.h"
#include "kernel/core/Vector.h"

#include <vector>

namespace TolvaCore {

/// Points from the segment's start to its end, both included. `count` is the number of steps
/// for a full turn (arcs, circles and ellipses); a line gives its two ends and a Bezier always
/// 17 points. Counts below 1 count as 1.
std::vector<TolvaKernel::Vec2> sampled(const TolvaKernel::Segment& segment, int count);

/// Arc points about `center` from `from` towards the direction of `to`: at least 2 steps, and
/// a full turn when both lie in the same direction.
std::vector<TolvaKernel::Vec2> arcPoints(TolvaKernel::Vec2 center, TolvaKernel::Vec2 from, TolvaKernel::Vec2 to,
                                         bool ccw, int count);

/// The cubic Bezier at `steps` + 1 evenly spaced parameters.
std::vector<TolvaKernel::Vec2> bezierPoints(TolvaKernel::Vec2 p0, TolvaKernel::Vec2 p1, TolvaKernel::Vec2 p2,
                                            TolvaKernel::Vec2 p3, int steps);

} // namespace TolvaCore
