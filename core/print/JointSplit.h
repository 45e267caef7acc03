#pragma once
// Joint splits: a body cut along sketch curves into parts that printed jigsaw or dovetail locks
// hold together again.
#include <optional>
#include <string>
#include <vector>

#include "core/model/JointSplitSettings.h"
#include "core/print/SplitLayout.h"
#include "core/sketch/Sketch.h"
#include "kernel/core/Plane.h"
#include "kernel/core/Segment.h"
#include "kernel/core/Shape.h"

namespace TolvaCore::JointSplit {

using Lock = JointSplitSettings::Lock;

/// Proportions of a lock of `size`: tab height from the cut line to the tip, narrowest tab width
/// at the cut line, and how far the head overhangs the neck on each side, mm. Every kind but the
/// dovetail has the jigsaw's.
double depth(Lock lock, double size);
double neck(Lock lock, double size);
double undercut(Lock lock, double size);

/// A tab in its own frame (x along the cut line, y into the tab), running from (−halfSpan, 0) over
/// the tab to (halfSpan, 0); empty for `none`. Only the corners where it leaves the cut line are
/// rounded.
struct LockShape {
    std::vector<TolvaKernel::Segment> segments;
    double halfSpan = 0;
};
LockShape shape(Lock lock, double size, double cornerRound);

/// The same tab as a point list without repeats.
struct LockOutline {
    std::vector<TolvaKernel::Vec2> points;
    double halfSpan = 0;
};
LockOutline outline(Lock lock, double size, double cornerRound);

/// Whether the locks hold at this clearance (an error refuses the split) and what may go wrong
/// when printed with a `nozzle` of that diameter (warnings).
struct Check {
    std::optional<std::string> error;
    std::vector<std::string> warnings;
};
Check check(const JointSplitSettings& settings, double nozzle);

/// The parts (top row first, left to right in the plane), every cut edge and lock tried, and the
/// sentences for the user.
struct Output {
    std::vector<TolvaKernel::ShapeRef> parts;
    SplitLayout layout;
    std::vector<std::string> warnings;
};
/// Cuts the body along the sketch's curves on `plane`, with a clearance band and the accepted
/// locks spliced into the cuts. `settings.clearance` is the gap per side already resolved from the
/// fit. Throws BuildFailure when the settings, curves or cut give no parts; kernel errors pass.
Output split(const TolvaKernel::Shape& body, const JointSplitSettings& settings, const Sketch& sketch,
             const TolvaKernel::Plane& plane);

} // namespace TolvaCore::JointSplit
