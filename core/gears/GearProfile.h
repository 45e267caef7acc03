#pragma once
// Involute spur-gear outlines and the meshing formulas the solver and the body builder share.
#include "kernel/core/Segment.h"
#include "kernel/core/Vector.h"

#include <vector>

namespace TolvaCore::GearProfile {

using TolvaKernel::Vec2;

/// The characteristic circles of a gear, mm.
struct Dimensions {
    double pitchRadius = 0;
    double tipRadius = 0;
    double rootRadius = 0;
    double baseRadius = 0;
    friend bool operator==(const Dimensions&, const Dimensions&) = default;
};

/// Radii for `teeth` teeth of `module` at a pressure angle in degrees.
Dimensions dimensions(int teeth, double module, double pressureAngle);
double tipRadius(int teeth, double module);
/// Centre distance of two meshing gears; the backlash is added once, unscaled.
double centreDistance(int teeth1, int teeth2, double module, double backlash);
/// The closed outline of a whole gear (counter-clockwise, not repeated at the end), centred at the
/// origin with tooth 0 on +x; `thinning` moves each flank inwards along the pitch circle.
std::vector<Vec2> outline(int teeth, double module, double pressureAngle, double thinning, int flankSteps);
/// Each point turned counter-clockwise by `angle` degrees about the origin, then moved by `offset`.
std::vector<Vec2> placed(const std::vector<Vec2>& points, Vec2 offset, double angle);
/// The outline as line segments, last point back to the first; empty for fewer than three points.
std::vector<TolvaKernel::Segment> segments(const std::vector<Vec2>& points);
/// The phase (degrees) that puts a gap of the driven gear onto the driver's tooth on the line of
/// centres; `centreAngle` is the direction from the driver's centre to the driven's.
double meshPhase(int driverTeeth, double driverPhase, int drivenTeeth, double centreAngle);
/// Whether two outlines overlap; touching edges and shared corners do not count.
bool overlap(const std::vector<Vec2>& a, const std::vector<Vec2>& b);
/// Even-odd point-in-polygon test.
bool inside(const std::vector<Vec2>& polygon, Vec2 point);

} // namespace TolvaCore::GearProfile
