/*
 * Makes the solids of a gear layout. build first rejects sizes, tooth counts and shaft indices it
 * cannot work with, then fuses the gears of each shaft, with a hub where needed, and cuts one bore
 * through them, so that they turn as one body. After that it adds the base plate, if the system
 * has one, with pins or holes at the shaft positions. Layer 1 rests on the given plane, higher
 * layers rise along its normal and the plate lies below. Hard limits throw BuildFailure, while
 * matters of print quality become notes.
 */
#include "core/gears/GearBodies.h"

#include "core/gears/GearProfile.h"
#include "core/gears/GearTrain.h"
#include "core/model/BodyPalette.h"
#include "core/model/BuildFailure.h"
#include "kernel/modelling/Booleans.h"
#include "kernel/modelling/ExtrudeRevolve.h"
#include "kernel/modelling/Offsets.h"
#include "kernel/modelling/PlanarFace.h"
#include "kernel/modelling/Primitives.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

namespace TolvaCore::GearBodies {

using namespace TolvaKernel;

namespace {

constexpr int flankSteps = 6;
// The failure text in build spells these limits out, so change both together.
constexpr int fewestTeeth = 4, mostTeeth = 400;
// Material a gear's root must keep round its bore, and the hub's wall round the bore, mm.
constexpr double rootWall = 0.6;
// The Assembler in GearAssembly.cpp counts the same 2 mm into its hub radius when it keeps shafts
// apart.
constexpr double hubWall = 2;
// The bore cutter reaches this far below the plane and above the top gear.
constexpr double boreOverhang = 1;
// Pins stand this far above their top gear; rod holes reach this far past the plate's faces.
constexpr double pinOverhang = 1;
constexpr double holeOverhang = 1;
constexpr double thinnestPlate = 0.5;
// A flat keeps this much of the bore on either side.
constexpr double flatMargin = 0.2;
// Plate outline points are rounded to this before the hull, so equal shafts merge.
constexpr double outlineGrid = 1e-6;
// Corners whose cross product is at or below this count as straight, and their middle point is
// dropped.
constexpr double hullTurn = 1e-9;
constexpr double layerSlack = 1e-9;
// Below this module tips print thinner than two lines; below this tooth count they undercut.
constexpr double thinTipModule = 1;
constexpr int smoothTeeth = 12;
const Vec3f idlerColor{0.62f, 0.62f, 0.62f};
const Vec3f plateColor{0.78f, 0.76f, 0.70f};

[[noreturn]] void fail(const std::string& message) { throw BuildFailure(message); }

std::vector<Segment> circle(Vec2 centre, double radius) { return {Segment::circle(centre, radius)}; }

std::vector<Segment> boreLoop(const GearSystem& system, bool shaped, Vec2 centre, double radius, double rod) {
    if (!shaped || system.bore.is<GearSystem::Bore::Round>()) return circle(centre, radius);
    if (system.bore.is<GearSystem::Bore::Hex>()) {
        std::vector<Vec2> corners;
        // radius reaches the middle of a side, so the corners lie further out: 3 mm gives 3 / cos
        // 30° = 3.46 mm.
        const double corner = radius / std::cos(std::numbers::pi / 6);
        for (int i = 0; i < 6; ++i) {
            const double a = std::numbers::pi / 3 * i;
            corners.push_back(centre + Vec2{corner * std::cos(a), corner * std::sin(a)});
        }
        return GearProfile::segments(corners);
    }
    const double flat = std::get<GearSystem::Bore::DShaft>(system.bore.value).flat;
    // flat is measured from the far side of the rod: a 5 mm rod with a flat of 4.5 puts the
    // straight side 4.5 - 2.5 = 2 from the centre. The clamp keeps that side inside the circle, so
    // h stays above 0 and the line has a length.
    const double e = std::clamp(flat - rod / 2, flatMargin - radius, radius - flatMargin);
    const double h = std::sqrt(std::max(0.0, radius * radius - e * e));
    const Vec2 top = centre + Vec2{e, h}, bottom = centre + Vec2{e, -h};
    return {Segment::arc(centre, top, bottom, true), Segment::line(bottom, top)};
}

Plane frameAt(const Plane& plane, Vec2 point, double height) {
    return Plane::make(plane.point(point) + plane.normal * height, plane.normal, plane.xDir);
}

std::string shaftRole(const GearLayout& layout, int shaft, const std::vector<int>& gears) {
    const auto& s = layout.shafts[size_t(shaft)];
    // The input wins over any outputs on the same shaft; build picks the colour in the same order.
    if (s.isInput) return "input";
    if (s.outputs.size() == 1) return "output " + std::to_string(s.outputs.front() + 1);
    if (!s.outputs.empty()) {
        std::string role = "outputs ";
        for (size_t i = 0; i < s.outputs.size(); ++i) role += (i ? ", " : "") + std::to_string(s.outputs[i] + 1);
        return role;
    }
    if (layout.gears[size_t(gears.front())].idler) return "idler";
    return "";
}

// Shaft positions rounded, deduplicated, sorted, then their convex hull by the monotone chain;
// points on one line give the two ends.
std::vector<Vec2> plateOutline(const GearLayout& layout) {
    std::vector<Vec2> points;
    for (const auto& shaft : layout.shafts) {
        const auto round = [](double v) { return std::round(v / outlineGrid) * outlineGrid; };
        points.push_back({round(shaft.position.x), round(shaft.position.y)});
    }
    std::sort(points.begin(), points.end(), [](Vec2 a, Vec2 b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
    points.erase(std::unique(points.begin(), points.end()), points.end());
    if (points.size() < 3) return points;
    const auto chain = [](auto begin, auto end) {
        std::vector<Vec2> out;
        for (auto it = begin; it != end; ++it) {
            while (out.size() >= 2 && cross(out.back() - out[out.size() - 2], *it - out[out.size() - 2]) <= hullTurn)
                out.pop_back();
            out.push_back(*it);
        }
        // The last point opens the other chain, so it is dropped here to avoid a duplicate. Points
        // on one line leave one point per chain, two in all.
        out.pop_back();
        return out;
    };
    std::vector<Vec2> hull = chain(points.begin(), points.end());
    const std::vector<Vec2> upper = chain(points.rbegin(), points.rend());
    hull.insert(hull.end(), upper.begin(), upper.end());
    if (hull.size() <= 2) return {points.front(), points.back()};
    return hull;
}

} // namespace

Result build(const GearSystem& system, const GearLayout& layout, const Plane& plane, const FitSettings& fit) {
    // Written as negated comparisons so that NaN fails too.
    if (!(system.width > 0) || !(system.module > 0)) fail("The module and the width must be more than 0.");
    for (const auto& gear : layout.gears)
        if (gear.teeth < fewestTeeth || gear.teeth > mostTeeth) fail("Teeth from 4 to 400.");
    for (const auto& gear : layout.gears)
        if (gear.shaft < 0 || gear.shaft >= int(layout.shafts.size()) || gear.layer < 1)
            fail("The layout points at a shaft that is gone.");
    const double gap = fit.gap(system.fit), rod = system.axle.rodDiameter();
    const double boreRadius = rod / 2 + gap, hubRadius = boreRadius + hubWall, pitch = system.layerPitch();
    for (const auto& gear : layout.gears) {
        // The root circle lies 1.25 modules inside the pitch circle: 12 teeth of module 2 give 12
        // - 2.5 = 9.5 mm.
        const double root = system.module * gear.teeth / 2 - 1.25 * system.module;
        if (root < boreRadius + rootWall)
            fail("A gear of " + std::to_string(gear.teeth) + " teeth is too small for a " +
                 GearTrain::formatLength(rod) + " mm pin: nothing would be left round its bore. Use " +
                 std::to_string(system.minimumTeeth()) + " teeth or more, a thinner pin or a bigger module.");
    }

    Result result;
    const auto& palette = bodyPalette();
    std::map<int, std::vector<Vec2>> outlines;
    for (int s = 0; s < int(layout.shafts.size()); ++s) {
        // A shaft without gears gets no body, yet later bodies keep their shaft number in the
        // name.
        std::vector<int> gears = layout.gearsOn(s);
        if (gears.empty()) continue;
        // Lowest layer first: the front gear decides whether the body is named and coloured as an
        // idler, and the tooth counts in the name read upwards.
        std::stable_sort(gears.begin(), gears.end(),
                         [&](int a, int b) { return layout.gears[size_t(a)].layer < layout.gears[size_t(b)].layer; });
        const Vec2 at = layout.shafts[size_t(s)].position;
        std::vector<ShapeRef> parts;
        int highest = 1;
        for (int g : gears) {
            const auto& gear = layout.gears[size_t(g)];
            highest = std::max(highest, gear.layer);
            // Within one build the outline depends only on the tooth count, so it is made once and
            // then moved to each gear's position and phase.
            auto [it, fresh] = outlines.try_emplace(gear.teeth);
            if (fresh)
                it->second = GearProfile::outline(gear.teeth, system.module, system.pressureAngle, gap, flankSteps);
            const auto loop = GearProfile::segments(GearProfile::placed(it->second, at, gear.phase));
            const ShapeRef face = Kernel::face(plane.offset(pitch * (gear.layer - 1)), {loop});
            parts.push_back(Kernel::extrude(*face, plane.normal, system.width, false));
        }
        // With width 5, a layer pitch of 6 and the highest gear on layer 3, the top is 5 + 12 =
        // 17.
        const double top = system.width + pitch * (highest - 1);
        // The hub runs from the plane to the top, which joins gears across the space between
        // layers and carries a lone raised gear. A single gear on layer 1 needs none.
        if (gears.size() > 1 || top > system.width + layerSlack)
            parts.push_back(Kernel::cylinder(hubRadius, top, frameAt(plane, at, 0)));
        const ShapeRef fused = Kernel::fuseAll(parts);

        const auto& shaft = layout.shafts[size_t(s)];
        // Idlers and shafts between stages keep a round bore even when the system asks for a hex
        // or D shape.
        const bool shaped = shaft.isInput || !shaft.outputs.empty();
        // The cutter passes beyond both ends, so the cut does not have to deal with faces lying in
        // the same plane.
        const ShapeRef boreFace =
            Kernel::face(plane.offset(-boreOverhang), {boreLoop(system, shaped, at, boreRadius, rod)});
        const ShapeRef bore = Kernel::extrude(*boreFace, plane.normal, top + 2 * boreOverhang, false);
        const ShapeRef body = Kernel::boolean(*fused, *bore, BooleanOp::cut);
        if (body->solidCount() == 0) fail("The bore is wider than gear " + std::to_string(s + 1) + ".");

        // Gives names such as "Gear 2 – output 1, 40/12 t".
        std::string name = "Gear " + std::to_string(s + 1) + " \u2013 ";
        const std::string role = shaftRole(layout, s, gears);
        if (!role.empty()) name += role + ", ";
        for (size_t i = 0; i < gears.size(); ++i)
            name += (i ? "/" : "") + std::to_string(layout.gears[size_t(gears[i])].teeth);
        name += " t";
        Vec3f color = palette[2];
        if (shaft.isInput)
            color = palette[0];
        else if (!shaft.outputs.empty())
            color = palette[1];
        else if (layout.gears[size_t(gears.front())].idler)
            color = idlerColor;
        result.bodies.push_back({name, body, color});
    }

    const auto* plate = std::get_if<GearSystem::Frame::Plate>(&system.frame.value);
    const bool builtPlate = plate && !layout.shafts.empty();
    if (builtPlate) {
        const std::vector<Vec2> outline = plateOutline(layout);
        // However small the margin is set, the plate reaches at least 1 mm beyond a hub at its
        // edge.
        const double margin = std::max(plate->margin, hubRadius + 1);
        // One or two points enclose no area, so they get a circle or a line offset as an open
        // path; three or more are offset as a closed polygon.
        ShapeRef face;
        if (outline.size() == 1)
            face = Kernel::face(plane, {circle(outline.front(), margin)});
        else if (outline.size() == 2)
            face = Kernel::offset(plane, {Segment::line(outline[0], outline[1])}, margin, true);
        else
            face = Kernel::offset(plane, GearProfile::segments(outline), margin, false);
        // Extruded against the normal, so that the plate's upper face lies in the plane the gears
        // stand on.
        ShapeRef body = Kernel::extrude(*face, -plane.normal, std::max(plate->thickness, thinnestPlate), false);
        std::vector<ShapeRef> pins, holes;
        for (int s = 0; s < int(layout.shafts.size()); ++s) {
            const Vec2 at = layout.shafts[size_t(s)].position;
            if (system.axle.isPin()) {
                // Pins have the bare rod radius while bores add the gap, which lets gears turn on
                // them. A pin rises 1 mm above its highest gear; a shaft without gears gets the
                // height for one layer.
                const auto span = layout.layerSpan(s);
                const double height =
                    span ? system.width + pitch * (span->second - 1) + pinOverhang : system.width + pinOverhang;
                pins.push_back(Kernel::cylinder(rod / 2, height, frameAt(plane, at, 0)));
            } else {
                // For a 3 mm plate the cutter runs from 4 below the plane to 1 above it, through
                // both faces.
                holes.push_back(Kernel::cylinder(boreRadius, plate->thickness + 2 * holeOverhang,
                                                 frameAt(plane, at, -(holeOverhang + plate->thickness))));
            }
        }
        if (!pins.empty()) {
            pins.insert(pins.begin(), body);
            body = Kernel::fuseAll(pins);
        }
        if (!holes.empty()) body = Kernel::boolean(*body, *Kernel::fuseAll(holes), BooleanOp::cut);
        result.bodies.push_back({"Base plate", body, plateColor});
    }

    // From here on nothing fails; the conditions only add notes to the result.
    if (system.axle.isPin() && !builtPlate)
        result.notes.push_back("Printed pins need a base plate; the gears are shown without their pins.");
    if (system.module < thinTipModule)
        result.notes.push_back("Teeth of module " + GearTrain::formatLength(system.module) +
                               " have tips thinner than two 0.4 mm lines; module 1 or more prints cleaner.");
    if (std::any_of(layout.gears.begin(), layout.gears.end(), [](const auto& g) { return g.teeth < smoothTeeth; }))
        result.notes.push_back(
            "Gears under 12 teeth are undercut a little; they run, but 12 or more mesh more smoothly.");
    return result;
}

} // namespace TolvaCore::GearBodies
