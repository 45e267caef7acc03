// Branches of the feature builder that cut hardware into a body: holes and screw threads.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/regen/BuilderInternal.h"
#include "kernel/core/KernelError.h"
#include "kernel/modelling/Booleans.h"
#include "kernel/modelling/Coils.h"
#include "kernel/modelling/ExtrudeRevolve.h"
#include "kernel/modelling/PlanarFace.h"
#include "kernel/modelling/Primitives.h"

namespace TolvaCore::Regen {

using namespace TolvaKernel;

namespace {
// A through-all hole reaches this far past the body.
constexpr double throughMargin = 10;
// Roof and nut-trap tools start this far out of the face.
constexpr double toolLead = 1;
// The bridge disc reaches this far past the hole's radius, without and with a roof.
constexpr double bridgeReach = 1.01;
constexpr double roofedBridgeReach = 1.5;
constexpr double volumeTolerance = 1e-9;
// Across flats to circumradius of a hexagon.
constexpr double sqrt3 = 1.7320508075688772;
// A thread is accepted when it removes this share of its tool's volume.
constexpr double threadLowShare = 0.25;
// A cut cannot remove more than its tool's volume, so the part above 1 is only room for inexact
// volumes.
constexpr double threadHighShare = 1.02;
// Starting angles of the helix tried in turn, degrees.
constexpr double threadPhases[] = {0, 47, 90, 13, 29, 61, 113, 151, 197, 263};
// Room the bounding cylinder of a thread groove leaves beyond the groove.
constexpr double threadBoundMargin = 2;
// Below this z component the world z serves as the thread's reference direction.
constexpr double referenceSwitch = 0.9;

double radians(double degrees) { return degrees * std::numbers::pi / 180; }

Vec3 turned(const Vec3& v, const Vec3& axis, double angle) {
    // Rodrigues' rotation of v about the unit axis.
    return v * std::cos(angle) + cross(axis, v) * std::sin(angle) + axis * (dot(axis, v) * (1 - std::cos(angle)));
}
} // namespace

// Builds one solid per point, fuses them into a single tool and cuts the body once. All the
// dimensions come from the fitted copy of the record, not from the record itself.
FeatureStatus buildHole(const Step& step, const Hole& record) {
    const Hole h = record.fitted(step.project.fitSettings());
    if (!h.plane) return FeatureStatus::warning("Select a flat face or plane for the holes.");
    if (h.points.empty()) return FeatureStatus::warning("Click where the holes go.");
    // The negated comparisons refuse NaN along with zero and negative sizes. A through-all hole
    // ignores its depth, so neither this check nor the finite check below looks at it.
    if (!(h.diameter > 0) || (!h.throughAll && !(h.depth > 0))) throw Failure("The hole needs a diameter and a depth.");
    requireFinite({h.diameter, h.tipAngle, h.counterDiameter, h.counterDepth, h.sinkAngle, h.bridgeLayer.value_or(0)});
    if (!h.throughAll) requireFinite({h.depth});
    for (Vec2 p : h.points) requireFinite(p);
    const Plane P = sketchPlane(*h.plane, step.state);
    const Vec3 n = P.normal, x = P.xDir;

    std::optional<UUID> target = h.target;
    // An explicit target wins, then the body whose face the plane lies on, then the last body
    // made.
    if (!target && h.plane->is<PlaneRef::Face>()) target = h.plane->get<PlaneRef::Face>().body;
    if (!target) target = lastBodyMade(step.state);
    ShapeRef body = target ? step.state.shape(*target) : nullptr;
    if (!body) throw Failure("There is no body to drill.");

    double D = h.depth;
    if (h.throughAll) {
        const auto b = body->bounds();
        // Adds the box diagonal, the distance from the box centre to the plane's origin, and the
        // margin. For a 20 × 20 × 10 box drilled from the centre of its top this gives 30 + 5 + 10
        // = 45.
        D = length(b.max - b.min) + length((b.min + b.max) * 0.5 - P.origin) + throughMargin;
    }
    // A roof needs both a roof style and a hole direction that has an upward side. The z fallback
    // for the up direction only fills the variable, which is read in roofed cases alone.
    const std::optional<Vec3> roofUp = h.roof != Hole::Roof::round ? Hole::roofDirection(n) : std::nullopt;
    const bool roofed = roofUp.has_value();
    const Vec3 up = roofUp.value_or(Vec3{0, 0, 1});

    ShapeRef tool;
    for (Vec2 q : h.points) {
        const Vec3 p = P.point(q);
        // The section plane contains the hole's axis, so a full turn of the profile about the
        // normal gives the hole's solid.
        const Plane section = Plane::make(p, cross(n, x), x);
        ShapeRef face = Kernel::face(section, {polygonSegments(h.section(D))});
        ShapeRef solid = Kernel::revolve(*face, p, n, 2 * std::numbers::pi);
        if (roofed) {
            const Plane F = Plane::make(p + n * toolLead, n, cross(up, n));
            solid = Kernel::boolean(*solid, *holeRoof(F, h, h.diameter / 2, D, n), BooleanOp::fuse);
            // The wide part of a counterbore needs its own roof. Taking the larger diameter keeps
            // that roof from being narrower than the hole when the counter diameter is smaller.
            if (h.kind == Hole::Kind::counterbore)
                solid = Kernel::boolean(*solid,
                                        *holeRoof(F, h, std::max(h.counterDiameter, h.diameter) / 2, h.counterDepth, n),
                                        BooleanOp::fuse);
        }
        if (h.kind == Hole::Kind::nutTrap) {
            const Plane frame = Plane::make(p + n * toolLead, n, roofed ? cross(up, n) : cross(x, n));
            ShapeRef hexagon = Kernel::face(frame, {nutTrapHexagon(h, h.counterDiameter / sqrt3)});
            // The extrusion is longer by the lead it starts with: a trap 3 deep is extruded by 4
            // from 1 above the face.
            solid = Kernel::boolean(*solid, *Kernel::extrude(*hexagon, n * -1.0, h.counterDepth + toolLead, false),
                                    BooleanOp::fuse);
        }
        const bool counter = h.kind == Hole::Kind::counterbore || h.kind == Hole::Kind::nutTrap;
        // The disc is taken out of the tool, so that layer stays as material in the body. With a
        // counter depth of 3 and a layer of 0.2 it lies between 3 and 3.2 deep. This has to follow
        // the roof fusions, which would fill the gap again, and it is skipped when the hole ends
        // within the layer.
        if (counter && h.bridgeLayer && *h.bridgeLayer > 0 && h.counterDepth + *h.bridgeLayer < D) {
            const double layer = *h.bridgeLayer;
            const Plane frame = Plane::make(p - n * (h.counterDepth + layer), n, x);
            ShapeRef disc = Kernel::cylinder(h.diameter / 2 * (roofed ? roofedBridgeReach : bridgeReach), layer, frame);
            solid = Kernel::boolean(*solid, *disc, BooleanOp::cut);
        }
        tool = tool ? Kernel::boolean(*tool, *solid, BooleanOp::fuse) : solid;
    }
    ShapeRef result = Kernel::boolean(*body, *tool, BooleanOp::cut);
    if (result->solidCount() < 1) throw Failure("These holes would remove the whole body.");
    // An unchanged volume means the tool touched nothing, so the body is left as it was and the
    // step only warns.
    if (std::abs(result->volume() - body->volume()) < volumeTolerance)
        return FeatureStatus::warning("The holes miss the body.");
    // Records holes that are wide enough, keep a round roof and run in a direction where a roof
    // would be possible.
    if (h.diameter >= Hole::sagDiameter && h.roof == Hole::Roof::round && Hole::roofDirection(n))
        step.state.sidewaysHoles.set(step.id, h.diameter);
    step.state.shapes.set(*target, result);
    return FeatureStatus::ok();
}

FeatureStatus buildThread(const Step& step, const ScrewThread& record) {
    const ScrewThread t = record.fitted(step.project.fitSettings());
    ShapeRef shape = t.body ? step.state.shape(*t.body) : nullptr;
    if (!t.face || !shape) return FeatureStatus::warning("Click the round face of a rod or a hole.");
    std::optional<Shape::CylinderProps> cylinder;
    // The range is checked before the index is narrowed to int. A face out of range and a face
    // that is not round both leave the cylinder empty and end in the same failure.
    if (*t.face >= 0 && *t.face < shape->faceCount()) cylinder = shape->cylinder(int(*t.face));
    if (!cylinder) throw Failure("The threaded face changed or is no longer round. Edit the thread and pick it again.");
    requireFinite({t.size.diameter, t.size.pitch, t.clearance, t.length.value_or(0)});
    const bool inside = Regenerator::isHole(*shape, *cylinder);
    // Without a length the thread covers the whole cylinder, and a longer one is cut back to it.
    const double L = std::min(t.length.value_or(cylinder->length), cylinder->length);
    const Vec3 axis = normalize(cylinder->direction);
    // The reference must not be parallel to the axis, or the cross product would have no
    // direction. An axis along z therefore uses x, giving (0, -1, 0) as the starting direction.
    const Vec3 reference = std::abs(axis.z) < referenceSwitch ? Vec3{0, 0, 1} : Vec3{1, 0, 0};
    const Vec3 x0 = normalize(cross(reference, axis));
    const auto form = t.size.form();
    const double d = t.depth();
    // Each pass repeats the cut with the frame turned to another angle about the axis. The first
    // acceptable result is stored, and the state stays untouched until then.
    for (double phase : threadPhases) {
        const Plane frame = Plane::make(cylinder->origin, axis, turned(x0, axis, radians(phase)));
        // The depth changes sign between a hole and a rod, which is why the side was worked out
        // first.
        ShapeRef groove = Kernel::threadGroove(frame, cylinder->radius, t.size.pitch, L, inside ? -d : d, flank(form),
                                               flat(form, t.size.pitch, inside));
        ShapeRef bound = Kernel::cylinder(cylinder->radius + 2 * d + threadBoundMargin, L, frame);
        // Intersecting with the bounding cylinder trims the groove to the thread's length. For a
        // radius of 4 and a depth of 0.6 the bound has a radius of 7.2.
        ShapeRef tool = Kernel::boolean(*groove, *bound, BooleanOp::common);
        ShapeRef result;
        try {
            // Only the cut is inside the try, so a kernel error here moves on to the next angle.
            result = Kernel::boolean(*shape, *tool, BooleanOp::cut);
        } catch (const KernelError&) {
            continue;
        }
        // A cut can return without an error and still be wrong, so the removed volume is compared
        // with the tool's. For a tool of volume 100, more than 25 and less than 102 must be gone.
        const double removed = shape->volume() - result->volume();
        if (result->solidCount() >= 1 && removed > threadLowShare * tool->volume() &&
            removed < threadHighShare * tool->volume()) {
            step.state.shapes.set(*t.body, result);
            return FeatureStatus::ok();
        }
    }
    throw Failure("The thread could not be cut on this face. Try another size or length.");
}

} // namespace TolvaCore::Regen
