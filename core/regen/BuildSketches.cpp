// Branches of the feature builder: sketches, extrusions, revolutions and primitives.
#include <numbers>

#include "core/regen/BuilderInternal.h"
#include "kernel/core/KernelError.h"
#include "kernel/core/Mesh.h"
#include "kernel/modelling/Arrangement.h"
#include "kernel/modelling/Coils.h"
#include "kernel/modelling/ExtrudeRevolve.h"
#include "kernel/modelling/Primitives.h"

namespace TolvaCore::Regen {

using namespace TolvaKernel;

namespace {
// An extrusion shorter than this has not been given a distance yet.
constexpr double distanceTolerance = 1e-9;
// Meshing of picked faces for the revolve check; the deflections matter only to a fresh mesh.
constexpr double faceLinearDeflection = 0.05;
constexpr double faceAngularDeflection = 0.3;

constexpr const char* faceChanged = "A selected face changed or is no longer flat. Edit the feature and pick it again.";

// Returns a reference, so a sketch without stored regions needs an empty list that outlives the
// call. The reference otherwise points into the state and holds only while that entry stays.
const std::vector<SketchRegion>& regionsOf(const State& state, const UUID& sketch) {
    static const std::vector<SketchRegion> none;
    auto it = state.regions.find(sketch);
    return it == state.regions.end() ? none : it->second;
}

// A picked flat face: its shape and plane.
std::pair<ShapeRef, Plane> pickedFace(const FaceRef& ref, const State& state) {
    ShapeRef shape = state.shape(ref.body);
    // A lost body, an index out of range and a face that is no longer flat all give the same
    // message, since the user's remedy is the same. The range test comes before the index is
    // narrowed to int.
    if (!shape || ref.face < 0 || ref.face >= shape->faceCount()) throw Failure(faceChanged);
    auto plane = shape->plane(int(ref.face));
    if (!plane) throw Failure(faceChanged);
    return {shape->faces().at(size_t(ref.face)), *plane};
}

void requireFinite(const std::vector<Vec2>& points) {
    // The function declared here hides the overloads of the outer namespace, so the call for a
    // single point has to name Regen.
    for (Vec2 p : points) Regen::requireFinite(p);
}
} // namespace

// Stores the sketch's plane and its closed regions under the step's id. Extrusions and revolutions
// look the regions up there, so the sketch has to be built before them.
FeatureStatus buildSketch(const Step& step, const Sketch& sketch) {
    const Plane plane = sketchPlane(sketch.plane, step.state);
    step.state.planes.set(step.id, plane);
    const auto curves = segments(drawnEntities(sketch.entities));
    requireFinite(curves);
    // The kernel finds the closed areas as faces, and the builder's own regions() turns these into
    // sketch regions in the coordinates of the plane.
    step.state.regions.set(step.id, regions(Kernel::regions(plane, curves), plane));
    return FeatureStatus::ok();
}

FeatureStatus buildExtrude(const Step& step, const Extrude& extrude) {
    requireFinite({extrude.distance});
    if (std::abs(extrude.distance) <= distanceTolerance)
        return FeatureStatus::warning("Drag the arrow or type a distance.");
    requireFinite(extrude.profiles);
    std::vector<ShapeRef> list;
    std::optional<Plane> plane;
    // The sketch is used when profiles were picked in it or when nothing was picked at all, which
    // stands for all its closed loops. With only body faces picked, the sketch is not looked up.
    const bool fromSketch = !extrude.profiles.empty() || extrude.faces.empty();
    if (fromSketch) {
        auto sp = sketchAndPlane(extrude.sketch, step.project, step.state);
        list.push_back(profileFace(*sp.sketch, sp.plane, extrude.profiles, regionsOf(step.state, extrude.sketch)));
        plane = sp.plane;
    }
    for (const FaceRef& ref : extrude.faces) {
        auto [face, facePlane] = pickedFace(ref, step.state);
        list.push_back(face);
        // The first plane found sets the direction for everything: the sketch's if it is used,
        // otherwise that of the first face. Later faces are extruded along that same normal, even
        // if they are tilted.
        if (!plane) plane = facePlane;
    }
    // The pieces are fused before extruding, so the result is one shape for one boolean. The plane
    // is set by now, because without a sketch there is at least one face.
    ShapeRef shape = Kernel::extrude(*fuseInOrder(list), plane->normal, extrude.distance, extrude.symmetric);
    std::optional<UUID> defaultTarget;
    // Only a sketch suggests a body to work on. With faces alone, combine gets no default target.
    if (!extrude.target && fromSketch) defaultTarget = sketchBody(extrude.sketch, step.project);
    combine(shape, extrude.mode, extrude.target, defaultTarget, step.id, step.state);
    return FeatureStatus::ok();
}

// Gathers the profile as shapes to revolve and, alongside, as flat points for checking it against
// the axis. The two lists are separate: a part missing from the outline is still revolved.
FeatureStatus buildRevolve(const Step& step, const Revolve& revolve) {
    requireFinite({revolve.angle});
    requireFinite(revolve.profiles);
    std::vector<ShapeRef> list;
    std::vector<Vec2> outline;
    std::optional<SketchAndPlane> sketch;
    std::optional<Plane> plane;
    const bool fromSketch = !revolve.profiles.empty() || revolve.faces.empty();
    if (fromSketch) {
        sketch = sketchAndPlane(revolve.sketch, step.project, step.state);
        const auto& all = regionsOf(step.state, revolve.sketch);
        list.push_back(profileFace(*sketch->sketch, sketch->plane, revolve.profiles, all));
        plane = sketch->plane;
        // Only the regions holding a picked point enter the outline. When the whole sketch is
        // revolved, its loops add nothing to it.
        if (!revolve.profiles.empty()) {
            std::vector<SketchRegion> kept;
            for (const auto& r : all)
                if (holdsProfilePoint(r, revolve)) kept.push_back(r);
            outline = allTriangles(kept);
        }
    }
    for (const FaceRef& ref : revolve.faces) {
        auto [face, facePlane] = pickedFace(ref, step.state);
        list.push_back(face);
        if (!plane) plane = facePlane;
        try {
            const Mesh mesh = Kernel::mesh(*face, faceLinearDeflection, faceAngularDeflection, false);
            // The mesh points are expressed in the first plane found, not in the face's own, so
            // that the whole outline shares one set of coordinates.
            const auto points = localPoints(mesh.indices, *plane, mesh.positions);
            outline.insert(outline.end(), points.begin(), points.end());
        } catch (const KernelError&) {
            // The face is still revolved; it only takes no part in the axis check.
        }
    }
    ShapeRef profile = fuseInOrder(list);
    Revolve::Axis axis = revolve.axis;
    // Ties the line to the sketch of this feature, so that its axis is looked up there. With only
    // faces picked the axis is left as recorded.
    if (fromSketch && axis.is<Revolve::Axis::Line>())
        axis = Revolve::Axis::sketchLine(revolve.sketch, axis.get<Revolve::Axis::Line>().line);
    const Axis line = revolveAxis(axis, sketch, step.project, step.state);
    // The check runs before the kernel call and returns the text for the user, or nothing when the
    // axis will do.
    if (auto problem = Regenerator::revolveProblem(line.origin, line.direction, *plane, outline))
        throw Failure(*problem);
    // The angle is recorded in degrees and the kernel takes radians: 180 becomes pi.
    ShapeRef shape = Kernel::revolve(*profile, line.origin, line.direction, revolve.angle * std::numbers::pi / 180);
    combine(shape, revolve.mode, revolve.target, std::nullopt, step.id, step.state);
    return FeatureStatus::ok();
}

FeatureStatus buildPrimitive(const Step& step, const Primitive& primitive) {
    const Plane plane = sketchPlane(primitive.plane, step.state);
    requireFinite(primitive.position);
    // Only the origin moves to the chosen position. The axes stay those of the plane, so each kind
    // of primitive stands on it the same way.
    const Plane frame = Plane::make(plane.point(primitive.position), plane.normal, plane.xDir);
    const auto& kind = primitive.kind;
    ShapeRef shape;
    if (kind.is<Primitive::Kind::Box>()) {
        const auto& box = kind.get<Primitive::Kind::Box>();
        requireFinite(box.size);
        shape = Kernel::box(box.size, frame);
    } else if (kind.is<Primitive::Kind::Cylinder>()) {
        const auto& c = kind.get<Primitive::Kind::Cylinder>();
        requireFinite({c.radius, c.height});
        shape = Kernel::cylinder(c.radius, c.height, frame);
    } else if (kind.is<Primitive::Kind::Sphere>()) {
        const auto& s = kind.get<Primitive::Kind::Sphere>();
        requireFinite({s.radius});
        shape = Kernel::sphere(s.radius, frame);
    } else if (kind.is<Primitive::Kind::Torus>()) {
        const auto& t = kind.get<Primitive::Kind::Torus>();
        requireFinite({t.major, t.minor});
        shape = Kernel::torus(t.major, t.minor, frame);
    } else {
        // The last branch takes whatever is left to be a coil, so a new kind needs a branch of its
        // own before this one.
        const auto& c = kind.get<Primitive::Kind::Coil>();
        requireFinite({c.radius, c.pitch, c.turns, c.section});
        shape = Kernel::coil(c.radius, c.pitch, c.turns, c.section, frame);
    }
    // No default target is passed, even when the primitive stands on a face of a body. Without a
    // chosen target, combine has to find one by itself.
    combine(shape, primitive.mode, primitive.target, std::nullopt, step.id, step.state);
    return FeatureStatus::ok();
}

} // namespace TolvaCore::Regen
