/*
 * Builds the geometry of a hole step and converts its record to and from JSON. Sizes are read
 * straight from the fields, so any growth for printing has to be applied by taking the fitted copy
 * first and asking that copy for its section. An upright hole is a half profile in radius and
 * depth; a sideways one is an outline whose top follows the chosen roof. Nothing here changes the
 * record it is called on.
 */
#include "core/document/Hole.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace TolvaCore {

using TolvaKernel::Segment;
using TolvaKernel::Vec2;
using TolvaKernel::Vec3;

std::string_view title(Hole::Kind kind) {
    switch (kind) {
    case Hole::Kind::simple: return "Simple";
    case Hole::Kind::counterbore: return "Counterbore";
    case Hole::Kind::countersink: return "Countersink";
    case Hole::Kind::nutTrap: return "Nut trap";
    }
    return {};
}

std::string_view title(Hole::Roof roof) {
    switch (roof) {
    case Hole::Roof::round: return "Round";
    case Hole::Roof::teardrop: return "Teardrop";
    case Hole::Roof::flat: return "Flat roof";
    }
    return {};
}

Hole Hole::make(std::optional<PlaneRef> plane, std::vector<Vec2> points) {
    Hole hole;
    hole.plane = std::move(plane);
    hole.points = std::move(points);
    return hole;
}

// The gap counts per side, so a diameter of 5 with a gap of 0.2 becomes 5.4. Depths stay as they
// are. The copy keeps its `fit`, so fitting it again would grow it a second time.
Hole Hole::fitted(const FitSettings& settings) const {
    Hole hole = *this;
    if (fit) {
        double gap = settings.gap(*fit);
        hole.diameter += 2 * gap;
        hole.counterDiameter += 2 * gap;
    }
    return hole;
}

std::optional<Vec3> Hole::roofDirection(const Vec3& axis) {
    // This is world up (0, 0, 1) minus its part along the axis. Its length is the sine of the
    // angle between axis and vertical, and its z, 1 - axis.z², is never negative for a unit axis,
    // whichever way the axis runs.
    Vec3 u{-axis.x * axis.z, -axis.y * axis.z, 1 - axis.z * axis.z};
    double length = TolvaKernel::length(u);
    // 0.45 is the sine of about 26.7°. The negated test also turns away a NaN length.
    if (!(length >= 0.45)) return std::nullopt;
    return u / length;
}

std::vector<Segment> Hole::roofLoop(double radius) const {
    double r = radius, b = r * 0.7071067811865476;
    switch (roof) {
    case Roof::round: return {Segment::circle({0, 0}, r)};
    case Roof::teardrop: {
        // The 45° tangents at (b, b) and (-b, b) meet at r·√2: radius 10 puts the tip at 14.14.
        Vec2 tip{0, r * 1.4142135623730951};
        return {Segment::arc({0, 0}, {-b, b}, {b, b}, true), Segment::line({b, b}, tip), Segment::line(tip, {-b, b})};
    }
    case Roof::flat: {
        // Here the same tangents stop at height r, where x is r·(√2 - 1): radius 10 gives a flat
        // 8.28 wide.
        double e = r * 0.41421356237309515;
        return {Segment::arc({0, 0}, {-b, b}, {b, b}, true), Segment::line({b, b}, {e, r}),
                Segment::line({e, r}, {-e, r}), Segment::line({-e, r}, {-b, b})};
    }
    }
    return {};
}

std::vector<Vec2> Hole::section(double boreDepth) const {
    auto halfAngle = [](double degrees) { return degrees / 2 * std::numbers::pi / 180; };
    double r = diameter / 2;
    // A 5 mm bore with a 118° point gets a tip 2.5 / tan 59° ≈ 1.5 deep, added below `boreDepth`.
    double tip = tipAngle < 179.9 && !throughAll ? r / std::tan(halfAngle(tipAngle)) : 0;
    std::vector<Vec2> points{{0, -1}};
    switch (kind) {
    case Kind::counterbore: {
        // A mouth narrower than the bore is widened to it, so the profile never steps inwards.
        double c = std::max(counterDiameter / 2, r);
        points.insert(points.end(), {{c, -1}, {c, counterDepth}, {r, counterDepth}});
        break;
    }
    case Kind::countersink: {
        double s = std::max(counterDiameter / 2, r);
        // The cone's depth follows from its angle, not from `counterDepth`: mouth 9, bore 5 and
        // 90° give (4.5 - 2.5) / tan 45° = 2.
        points.insert(points.end(), {{s, -1}, {s, 0}, {r, (s - r) / std::tan(halfAngle(sinkAngle))}});
        break;
    }
    case Kind::simple:
    // A nut trap contributes just its bore to this profile.
    case Kind::nutTrap: points.push_back({r, -1}); break;
    }
    points.insert(points.end(), {{r, boreDepth}, {0, boreDepth + tip}});
    return points;
}

Json toJSON(const Hole& r) {
    Json j = {{"points", toJSON(r.points)},
              {"kind", toJSON(r.kind)},
              {"diameter", toJSON(r.diameter)},
              {"depth", toJSON(r.depth)},
              {"throughAll", toJSON(r.throughAll)},
              {"tipAngle", toJSON(r.tipAngle)},
              {"counterDiameter", toJSON(r.counterDiameter)},
              {"counterDepth", toJSON(r.counterDepth)},
              {"sinkAngle", toJSON(r.sinkAngle)},
              {"roof", toJSON(r.roof)}};
    putOptional(j, "plane", r.plane);
    putOptional(j, "target", r.target);
    putOptional(j, "bridgeLayer", r.bridgeLayer);
    putOptional(j, "fit", r.fit);
    putOptional(j, "fastener", r.fastener);
    return j;
}

Hole fromJSON(const Json& j, Hole*) {
    Hole r;
    r.plane = optionalField<PlaneRef>(j, "plane");
    r.points = field<std::vector<Vec2>>(j, "points");
    r.kind = field<Hole::Kind>(j, "kind");
    r.diameter = field<double>(j, "diameter");
    r.depth = field<double>(j, "depth");
    r.throughAll = field<bool>(j, "throughAll");
    r.tipAngle = field<double>(j, "tipAngle");
    r.counterDiameter = field<double>(j, "counterDiameter");
    r.counterDepth = field<double>(j, "counterDepth");
    r.sinkAngle = field<double>(j, "sinkAngle");
    r.target = optionalField<UUID>(j, "target");
    // Records without a roof read as round.
    r.roof = fieldOr<Hole::Roof>(j, "roof", Hole::Roof::round);
    r.bridgeLayer = optionalField<double>(j, "bridgeLayer");
    r.fit = optionalField<Fit>(j, "fit");
    r.fastener = optionalField<Fastener>(j, "fastener");
    return r;
}

} // namespace TolvaCore
