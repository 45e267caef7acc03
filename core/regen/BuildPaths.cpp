// Branches of the feature builder: pipes, sweeps, lofts, ribs, emboss, shells and offset faces.
#include <algorithm>
#include <cmath>

#include "core/regen/BuilderInternal.h"
#include "kernel/core/KernelError.h"
#include "kernel/core/Kernel.h"
#include "kernel/modelling/Booleans.h"
#include "kernel/modelling/ExtrudeRevolve.h"
#include "kernel/modelling/Loft.h"
#include "kernel/modelling/PlanarFace.h"
#include "kernel/modelling/Sweeps.h"

namespace TolvaCore::Regen {

using namespace TolvaKernel;

namespace {
// A volume, or a change in volume, below this counts as nothing.
constexpr double volumeTolerance = 1e-9;
// Rib depths and face offsets up to this size, in either direction, count as zero.
constexpr double distanceTolerance = 1e-9;
// The emboss orientation probe: this thick, matched within this share of its volume.
constexpr double probeThickness = 0.01;
constexpr double probeTolerance = 0.01;
// Bodies with more faces than this are meshes, too many to offset.
constexpr int shellFaceLimit = 1500;
// The curved-emboss prism starts this far beyond the raised depth.
constexpr double embossLead = 1;

const char* selectPath = "Select the path: sketch curves joined end to end.";

// True both when no path was picked and when the reference is there but lists no curves.
bool noPath(const std::optional<CurveRef>& path) { return !path || path->curves.empty(); }

// Face indices were recorded against an earlier shape of the body, so each is checked against the
// present face count before the kernel sees it.
void checkFaces(const std::vector<int>& faces, const Shape& shape) {
    for (int f : faces)
        if (f < 0 || f >= shape.faceCount()) failMissingFace(f);
}
} // namespace

FeatureStatus buildPipe(const Step& step, const Pipe& pipe) {
    if (noPath(pipe.path)) return FeatureStatus::warning(selectPath);
    const double r = pipe.diameter / 2;
    // A wall of 0 stands for a solid rod and is let through. With a diameter of 10 a wall of 5 is
    // refused and a wall of 4 leaves an inner radius of 1. The negated comparison also catches a
    // wall that is NaN.
    if (pipe.wall < 0 || (pipe.wall != 0 && !(pipe.wall < r)))
        throw Failure("The wall must be thinner than half the diameter.");
    requireFinite({pipe.diameter, pipe.wall});
    ShapeRef wire = curvePath(*pipe.path, step.project, step.state);
    ShapeRef shape = Kernel::pipe(*wire, r, pipe.wall > 0 ? r - pipe.wall : 0);
    // Without a chosen target, the body that the path's sketch is drawn on is the default one.
    combine(shape, pipe.mode, pipe.target, sketchBody(pipe.path->sketch, step.project), step.id, step.state);
    return FeatureStatus::ok();
}

FeatureStatus buildSweep(const Step& step, const Sweep& sweep) {
    if (sweep.profiles.empty()) return FeatureStatus::warning("Select one or more closed profiles.");
    if (noPath(sweep.path)) return FeatureStatus::warning(selectPath);
    for (const auto& p : sweep.profiles) requireFinite(p.point);
    // All profiles become one face, on the plane of the first profile's sketch, and are swept
    // together.
    ShapeRef profile = pickedProfileFace(sweep.profiles, step.project, step.state).face;
    ShapeRef wire = curvePath(*sweep.path, step.project, step.state);
    ShapeRef shape = Kernel::sweep(*profile, *wire);
    combine(shape, sweep.mode, sweep.target, sketchBody(sweep.profiles[0].sketch, step.project), step.id, step.state);
    return FeatureStatus::ok();
}

FeatureStatus buildLoft(const Step& step, const Loft& loft) {
    if (loft.profiles.size() < 2) return FeatureStatus::warning("Select two or more profiles, in order.");
    std::vector<ShapeRef> sections;
    for (const auto& p : loft.profiles) {
        requireFinite(p.point);
        // Each profile is resolved alone, because passing them together would give one face
        // instead of separate sections. The sections keep the order of picking, which is the order
        // the loft runs through them.
        sections.push_back(pickedProfileFace({p}, step.project, step.state).face);
    }
    ShapeRef shape = Kernel::loft(sections, loft.ruled);
    combine(shape, loft.mode, loft.target, sketchBody(loft.profiles[0].sketch, step.project), step.id, step.state);
    return FeatureStatus::ok();
}

FeatureStatus buildRib(const Step& step, const Rib& rib) {
    if (noPath(rib.path)) return FeatureStatus::warning("Select the open curves for the rib.");
    // The depth is compared by its size, so a negative one is accepted. The thickness test is
    // negated so that NaN fails too.
    if (!(rib.thickness > 0) || std::abs(rib.depth) <= distanceTolerance)
        throw Failure("The rib needs a thickness and a depth.");
    requireFinite({rib.thickness, rib.depth});
    auto sp = sketchAndPlane(rib.path->sketch, step.project, step.state);
    std::vector<SketchEntity> picked;
    // Collects the curves in the order of the sketch, not of the picking. A picked id that the
    // sketch no longer holds is passed over here.
    for (const auto& e : sp.sketch->entities)
        if (std::find(rib.path->curves.begin(), rib.path->curves.end(), e.id) != rib.path->curves.end())
            picked.push_back(e);
    const auto chain = ribChain(picked);
    for (Vec2 p : chain) requireFinite(p);
    // The open chain is widened to a closed outline of the given thickness, and that face is then
    // extruded along the sketch normal.
    ShapeRef face = Kernel::face(sp.plane, {polygonSegments(Rib::outline(chain, rib.thickness))});
    ShapeRef shape = Kernel::extrude(*face, sp.plane.normal, rib.depth, false);
    combine(shape, ResultMode::join, rib.target, sketchBody(rib.path->sketch, step.project), step.id, step.state);
    return FeatureStatus::ok();
}

// Raises or sinks profiles on a body. A probe first tells whether the profiles lie flat on the
// body. If so, one prism does the work, and otherwise a layer is made by offsetting the body so
// that the result follows its curved surface.
FeatureStatus buildEmboss(const Step& step, const Emboss& emboss) {
    if (emboss.profiles.empty()) return FeatureStatus::warning("Select the profiles to emboss (text, shapes).");
    if (!(emboss.depth > 0)) throw Failure("The depth must be greater than 0.");
    requireFinite({emboss.depth});
    for (const auto& p : emboss.profiles) requireFinite(p.point);
    auto [face, plane] = pickedProfileFace(emboss.profiles, step.project, step.state);
    Vec3 n = plane.normal;

    // The chosen target comes first, then the body the sketch is drawn on, then the last body
    // made.
    std::optional<UUID> target = emboss.target;
    if (!target) target = sketchBody(emboss.profiles[0].sketch, step.project);
    if (!target) target = lastBodyMade(step.state);
    ShapeRef body = target ? step.state.shape(*target) : nullptr;
    if (!body) throw Failure("There is no body to emboss.");
    // An inlay is sunk like a deboss, and the material it displaces is kept as a body of its own.
    const bool cutIn = emboss.deboss || emboss.isInlay();

    // The volume of a thin slab on the profile. On a face of area 100 this is 1 and the tolerance
    // 0.01. The profile lies flat on the body when the slab on one side is full of material
    // (within 0.01 of 1) and the other is empty (below 0.01).
    const double e = face->area() * probeThickness;
    const double tol = e * probeTolerance;
    const double up = overlapVolume(*body, *face, n, probeThickness);
    const double down = overlapVolume(*body, *face, -n, probeThickness);
    const bool flatUp = std::abs(up - e) < tol && down < tol;
    const bool flatDown = !flatUp && std::abs(down - e) < tol && up < tol;
    if (flatUp || flatDown) {
        // From here n points into the body, so cutting extrudes along n and raising along -n.
        if (flatDown) n = -n;
        ShapeRef prism = Kernel::extrude(*face, cutIn ? n : -n, emboss.depth, false);
        ShapeRef result = Kernel::boolean(*body, *prism, cutIn ? BooleanOp::cut : BooleanOp::fuse);
        // Taken from the uncut body with the same prism as the cut, so the inlay fills the pocket
        // exactly.
        ShapeRef inlay = emboss.isInlay() ? Kernel::boolean(*body, *prism, BooleanOp::common) : nullptr;
        if (inlay) placeEmbossed(inlay, step.id, step.state);
        step.state.shapes.set(*target, result);
        return FeatureStatus::ok();
    }

    const auto bounds = body->bounds();
    // The signed distance from the sketch plane to the centre of the body's bounds. Its sign turns
    // dir towards the body.
    const double s = dot((bounds.min + bounds.max) * 0.5 - plane.origin, n);
    const Vec3 dir = s < 0 ? -n : n;
    // The prism runs from depth + 1 before the plane to gap behind it. With a depth of 2 and the
    // centre 30 away it starts at -3, is 33 long and ends at 30, level with the centre, so it does
    // not run on to the far side. The 2 * depth keeps it long enough when the centre is close to
    // the plane.
    const double gap = std::max(std::abs(s), 2 * emboss.depth);
    ShapeRef moved = Kernel::translate(*face, dir * -(emboss.depth + embossLead));
    ShapeRef prism = Kernel::extrude(*moved, dir, emboss.depth + gap + embossLead, false);
    if (cutIn) {
        // The skin is the body less its inward offset, a layer as thick as the depth. Cutting only
        // where prism and skin meet gives the pocket a floor that follows the surface.
        ShapeRef skin = Kernel::boolean(*body, *step.services.offset(*body, -emboss.depth), BooleanOp::cut);
        ShapeRef tool = Kernel::boolean(*prism, *skin, BooleanOp::common);
        ShapeRef result = Kernel::boolean(*body, *tool, BooleanOp::cut);
        // An unchanged volume means the prism missed the skin. This returns before the state is
        // touched.
        if (std::abs(result->volume() - body->volume()) < volumeTolerance)
            return FeatureStatus::warning("The profiles do not lie over the body.");
        ShapeRef inlay = emboss.isInlay() ? Kernel::boolean(*body, *tool, BooleanOp::common) : nullptr;
        if (inlay) placeEmbossed(inlay, step.id, step.state);
        step.state.shapes.set(*target, result);
        return FeatureStatus::ok();
    }
    // The raised counterpart of the skin: the body grown by the depth, less the body itself.
    ShapeRef layer = Kernel::boolean(*step.services.offset(*body, emboss.depth), *body, BooleanOp::cut);
    ShapeRef tool = Kernel::boolean(*prism, *layer, BooleanOp::common);
    if (tool->volume() < volumeTolerance) return FeatureStatus::warning("The profiles do not lie over the body.");
    step.state.shapes.set(*target, Kernel::boolean(*body, *tool, BooleanOp::fuse));
    return FeatureStatus::ok();
}

FeatureStatus buildShell(const Step& step, const Shell& shell) {
    ShapeRef shape = shell.body ? step.state.shape(*shell.body) : nullptr;
    // A body that was never picked and one that has lost its shape give the same warning here, not
    // a failure.
    if (!shape) return FeatureStatus::warning("Select the faces to open (or the body).");
    if (!(shell.thickness > 0)) throw Failure("The wall must be thicker than 0.");
    requireFinite({shell.thickness});
    checkFaces(shell.openFaces, *shape);
    if (shape->faceCount() > shellFaceLimit)
        throw Failure("This body cannot be shelled: it has " + std::to_string(shape->faceCount()) +
                      " faces (triangles of a mesh), too many to offset. Shell the body before joining a mesh-made "
                      "part to it.");
    ShapeRef result;
    try {
        // Only kernel errors are reworded for the user, and other exceptions pass through. The
        // body is replaced after the call has succeeded, so a failed shell leaves it as it was.
        result = step.services.shell(*shape, shell.openFaces, shell.thickness);
    } catch (const KernelError&) {
        throw Failure("This body cannot be shelled this way: the wall may be too thick for it, it may be hollow "
                      "already, or the opened face meets rounded edges. Try a thinner wall or open other faces.");
    }
    step.state.shapes.set(*shell.body, result);
    return FeatureStatus::ok();
}

FeatureStatus buildOffsetFaces(const Step& step, const OffsetFaces& record) {
    if (!record.body || record.faces.empty()) return FeatureStatus::warning("Click the faces to move.");
    ShapeRef shape = step.state.shape(*record.body);
    if (!shape) throw Failure("The body for this feature no longer exists.");
    checkFaces(record.faces, *shape);
    requireFinite({record.distance});
    // Tested after the finite check, so a NaN distance has already failed. A distance of 0 is a
    // feature still being set up and gives only a warning.
    if (std::abs(record.distance) <= distanceTolerance)
        return FeatureStatus::warning("Drag the arrow or type a distance.");
    ShapeRef result = step.services.offsetFaces(*shape, record.faces, record.distance);
    // An offset can use up the whole body without a kernel error, so the result must still hold a
    // solid with some volume. The negated test also refuses a volume that is NaN.
    if (result->solidCount() < 1 || !(result->volume() > volumeTolerance))
        throw Failure("The faces cannot move that far.");
    step.state.shapes.set(*record.body, result);
    return FeatureStatus::ok();
}

} // namespace TolvaCore::Regen
