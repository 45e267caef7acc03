/*
 * Turns a view point into the element that a click or hover hits for the open command. commandPick
 * asks pickMode what is wanted and hands over to a helper, which looks for regions, origin planes,
 * axes, curves or faces and settles rivals by distance. Planes, regions and faces are compared
 * along the view ray, but curves and axes in view points on screen, so the two measures must not
 * be mixed. Faces are looked up in baseResult, the model without the command, while gear shafts
 * come from the current result. A miss is an empty optional.
 */
#include "app/commands/CommandPick.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "app/camera/ViewProjector.h"
#include "app/commands/CommandHooks.h"
#include "app/commands/CommandModel.h"
#include "app/commands/CommandPreviews.h"
#include "app/commands/CommandsInternal.h"
#include "app/commands/Measure.h"
#include "app/editor/Editor.h"
#include "app/editor/PickGeometry.h"

namespace Quarvel {

using namespace TolvaCore;
using Axis = Revolve::Axis;
using TolvaKernel::Vec2;
using TolvaKernel::Vec3;

namespace {

/// Sketch curves and axes are picked within this many view points.
constexpr double curveReach = 8;
/// An axis this close (view points) wins over the region or face under it while the axis is chosen.
constexpr double axisOverRegion = 3.5;
/// At equal screen distance a sketch line beats a body edge, which beats a world or sketch axis.
constexpr double edgeAxisBias = 2;
constexpr double frameAxisBias = 4;
/// An origin plane must lie this much (mm) in front of a flat face to win over it.
constexpr double planeBeforeFace = 0.001;
/// The origin-plane squares are this fraction of the model height seen at the target, at least
/// `minPlaneSide` mm on a side; `planeSlack` keeps their border inside.
constexpr double planeSideOfView = 0.22;
// Takes over close up: where the view is 80 mm high, the fraction gives 17.6, so the side becomes
// 20.
constexpr double minPlaneSide = 20;
// Added to half the side, so a hit right on the border is not lost to rounding.
constexpr double planeSlack = 1e-9;
/// A view ray this close to parallel with a plane does not meet it.
constexpr double parallelRay = 1e-9;
/// Sketch curves are followed with this many segments per full circle.
constexpr int curveSegments = 72;
// Stands for no hit so far. A first candidate must be less than this, which also turns away an
// infinite or NaN distance.
constexpr double infinity = std::numeric_limits<double>::infinity();

// Uses the camera and view size of the moment, so a ray should not be kept once either changes.
Ray viewRay(const Editor& editor, Vec2 at) { return editor.camera->ray(at, editor.viewSize); }

// Where the ray meets the plane, in front of the eye; none when parallel or behind.
std::optional<double> rayPlane(const Ray& ray, const TolvaKernel::Plane& plane) {
    // The test below is negated so that a NaN counts as parallel too.
    const double denom = dot(ray.direction, plane.normal);
    if (!(std::abs(denom) > parallelRay)) return std::nullopt;
    // Measured in lengths of ray.direction. For a floor at z = 0 with its normal up and an eye 10
    // above it looking straight down, this is -10 / -1 = 10.
    const double t = dot(plane.normal, plane.origin - ray.origin) / denom;
    // Zero is turned away too, so a plane through the eye gives no hit.
    if (!(t > 0)) return std::nullopt;
    return t;
}

// The face under the pointer when it is flat and its body is in the result without the command.
std::optional<Pick::Face> flatFace(const Editor& editor, const std::optional<Pick>& picked) {
    if (!picked || !picked->is<Pick::Face>()) return std::nullopt;
    const auto face = picked->get<Pick::Face>();
    // The body may be absent from baseResult or have no shape, so both are tested before the face
    // is asked for its plane. A curved face has none and ends here as well.
    const BodyResult* body = editor.baseResult->body(face.body);
    if (!body || !body->shape || !body->shape->plane(face.index)) return std::nullopt;
    return face;
}

// The region under the pointer, or a flat face clearly in front of it (or alone under the pointer).
std::optional<Pick> regionOrFace(const Editor& editor, Vec2 at) {
    // The region stands unless a flat face replaces it below. A curved face cannot, because
    // flatFace drops it.
    const auto region = sketchRegion(editor, at);
    std::optional<Pick> best;
    if (region) best = Pick::region(region->sketch, region->region);
    const auto face = flatFace(editor, editor.pick(at, editor.baseResult, false));
    if (!face) return best;
    const auto d = rayDistance(editor, face->body, at);
    if (!d) return best;
    // The conditional chooses between two comparisons: against a region the face must be nearer by
    // more than faceBeforeRegion, and without one a finite distance is enough.
    if (region ? region->distance - faceBeforeRegion > *d : *d < infinity) return Pick::face(face->body, face->index);
    return best;
}

// The face wins unless the plane is nearer by more than planeBeforeFace. With the face at 50, a
// plane at 49.5 wins and one at 49.9995 loses, so a face lying in an origin plane can still be
// picked.
std::optional<Pick> planePick(const Editor& editor, Vec2 at) {
    const auto plane = originPlane(editor, at);
    const auto face = flatFace(editor, editor.pick(at, editor.baseResult, false));
    if (!face) return plane ? std::optional(Pick::originPlane(plane->plane)) : std::nullopt;
    if (plane)
        if (const auto d = rayDistance(editor, face->body, at); d && *d - planeBeforeFace > plane->distance)
            return Pick::originPlane(plane->plane);
    return Pick::face(face->body, face->index);
}

// Needs an open command, because the active field is read through it without a test; commandPick
// has checked that before calling.
std::optional<Pick> axisPick(const Editor& editor, Vec2 at) {
    const auto best = regionOrFace(editor, at);
    const auto axis = axisCandidate(editor, at);
    // An axis more than 3.5 points away yields to a region or face under the pointer, even while
    // the axis is being chosen. With neither there, it may be anywhere within curveReach.
    if (best && (!axis || axis->distance > axisOverRegion)) return best;
    const auto axisPicked = axis ? std::optional(Pick::axis(axis->axis)) : std::nullopt;
    if (editor.command.get()->activeField == Command::Field::axis) return axisPicked ? axisPicked : best;
    // Outside the axis step an axis is the last resort, taken when no region or face was found.
    return best ? best : axisPicked;
}

// A curve of the sketch being edited that was there before the curve edit, where the draft shows it.
std::optional<Pick> curveEditPick(const Editor& editor, const Command& command, Vec2 at) {
    if (!command.stepBefore || !command.stepBefore->operation.is<Sketch>() || !command.editing) return std::nullopt;
    // The entities are taken as the draft leaves them, and stepBefore then tells which of them are
    // old.
    const Project shown = editor.projectWithDraft();
    const Feature* feature = shown[*command.editing];
    if (!feature || !feature->operation.is<Sketch>()) return std::nullopt;
    const auto& before = command.stepBefore->operation.get<Sketch>().entities;
    Sketch pickable = feature->operation.get<Sketch>();
    // Matching goes by id and not by shape, so an old curve stays pickable after the draft has
    // moved it, while added copies drop out. With a and b before and a, b, c and d now, a and b
    // are left.
    std::erase_if(pickable.entities, [&](const SketchEntity& e) {
        return std::ranges::find(before, e.id, &SketchEntity::id) == before.end();
    });
    return editor.sketchEntity(at, &pickable);
}

// Looks in result and not in baseResult, so bodies shown by the open command can be hit. The hook
// judges the body alone, and the face pick is passed on unchanged.
std::optional<Pick> gearShaftPick(const Editor& editor, Vec2 at) {
    const auto picked = editor.pick(at, editor.result, false);
    if (!picked || !picked->is<Pick::Face>()) return std::nullopt;
    if (!commandHooks().hoveredGearShaft(editor, picked->get<Pick::Face>().body)) return std::nullopt;
    return picked;
}

// An axis that is neither a line nor an edge gets the largest bias, so a new axis type ranks last
// unless it is named here.
double axisBias(const Axis& axis) {
    if (axis.is<Axis::Line>() || axis.is<Axis::SketchLine>()) return 0;
    return axis.is<Axis::Edge>() ? edgeAxisBias : frameAxisBias;
}

} // namespace

std::optional<Pick> commandPick(const Editor& editor, Vec2 at) {
    const auto& open = editor.command.get();
    if (!open) return std::nullopt;
    switch (pickMode(*open)) {
    case PickMode::plane: return planePick(editor, at);
    case PickMode::profile: {
        // Profile mode differs by kind: a revolve may also hit a flat face or an axis, an extrude
        // a flat face, and the other kinds a region alone.
        if (open->kind == Command::Kind::revolve) return axisPick(editor, at);
        if (open->kind == Command::Kind::extrude) return regionOrFace(editor, at);
        const auto region = sketchRegion(editor, at);
        if (!region) return std::nullopt;
        return Pick::region(region->sketch, region->region);
    }
    case PickMode::edge: {
        // Passes true where the other picks here pass false, and still checks the result, since
        // something other than an edge may be hit.
        const auto picked = editor.pick(at, editor.baseResult, true);
        if (picked && picked->is<Pick::Edge>()) return picked;
        return std::nullopt;
    }
    case PickMode::body: return editor.pick(at, editor.baseResult, false);
    case PickMode::axis: return axisPick(editor, at);
    case PickMode::sketchCurve: return curveEditPick(editor, *open, at);
    // These modes want a point and not an element, so the answer is empty wherever the pointer is.
    case PickMode::sketchPoint:
    case PickMode::holePoint:
    case PickMode::position: return std::nullopt;
    case PickMode::curveChain: {
        const auto curve = sketchCurve(editor, at);
        if (!curve) return std::nullopt;
        return Pick::curve(curve->sketch, curve->entity);
    }
    case PickMode::face: {
        const auto picked = editor.pick(at, editor.baseResult, false);
        if (picked && picked->is<Pick::Face>()) return picked;
        return std::nullopt;
    }
    case PickMode::measure: {
        const auto place = measurePick(editor, at);
        if (!place) return std::nullopt;
        // Keeps just the body and face of the measured place; a caller that needs more must ask
        // measurePick itself.
        return Pick::face(place->body, place->face);
    }
    case PickMode::gearShaft: return gearShaftPick(editor, at);
    }
    return std::nullopt;
}

// Shows a sketch until an extrude or revolve uses it, and again while the step that first used it
// is edited. Other operations, such as sweeps and lofts, do not count as using it.
std::vector<UUID> shownSketchIDs(const Editor& editor) {
    const Project& project = editor.project;
    const auto& open = editor.command.get();
    // The first step in the timeline that consumes each sketch.
    std::map<UUID, UUID> consumers;
    // try_emplace leaves an existing entry alone, so the earliest step stays the consumer. If A
    // extrudes a sketch and B later revolves it, editing A shows it by the consumer test below,
    // and editing B by the profile test.
    for (const Feature& f : project.activeFeatures()) {
        if (const auto* extrude = std::get_if<Extrude>(&f.operation.value))
            consumers.try_emplace(extrude->sketch, f.id);
        if (const auto* revolve = std::get_if<Revolve>(&f.operation.value))
            consumers.try_emplace(revolve->sketch, f.id);
    }
    const auto profile = open ? profileSketch(*open) : std::nullopt;
    const auto editing = open ? open->editing : std::nullopt;
    std::vector<UUID> shown;
    for (const Feature& f : project.activeFeatures()) {
        if (!f.operation.is<Sketch>()) continue;
        // Comes before the visibility choice, so the sketch in use is shown even when it was
        // hidden. An empty profile equals no id.
        if (f.id == profile) {
            shown.push_back(f.id);
            continue;
        }
        if (project.sketchVisibility) {
            const auto choice = project.sketchVisibility->find(f.id);
            // A stored false hides the sketch, while a stored true goes on to the consumer test
            // just like no entry.
            if (choice != project.sketchVisibility->end() && !choice->second) continue;
        }
        const auto consumer = consumers.find(f.id);
        // With no step being edited, editing is empty and equals no id, so a consumed sketch stays
        // out.
        if (consumer == consumers.end() || consumer->second == editing) shown.push_back(f.id);
    }
    return shown;
}

// No list means the sketches of shownSketchIDs, but an empty list is taken as given and finds
// nothing.
std::optional<RegionHit> sketchRegion(const Editor& editor, Vec2 at, const std::optional<std::vector<UUID>>& sketches) {
    const auto ids = sketches ? *sketches : shownSketchIDs(editor);
    const Ray ray = viewRay(editor, at);
    const RegenResult& result = editor.result;
    std::optional<RegionHit> hit;
    for (const UUID& id : ids) {
        const auto plane = result.sketchPlanes.find(id);
        const auto regions = result.sketchRegions.find(id);
        if (plane == result.sketchPlanes.end() || regions == result.sketchRegions.end()) continue;
        const auto t = rayPlane(ray, plane->second);
        // Planes no nearer than the hit so far are skipped, so at equal distance the earlier
        // sketch keeps it.
        if (!t || !(hit ? *t < hit->distance : *t < infinity)) continue;
        const Vec2 q = plane->second.local(ray.origin + ray.direction * *t);
        std::optional<int> smallest;
        // Where regions overlap, the smallest one containing the point is taken: of areas 100 and
        // 10 it is the 10. Equal areas keep the first.
        for (size_t i = 0; i < regions->second.size(); ++i) {
            const SketchRegion& region = regions->second[i];
            if (region.contains(q) && (!smallest || region.area() < regions->second[size_t(*smallest)].area()))
                smallest = int(i);
        }
        // A nearer plane with nothing under the pointer does not hide a farther region.
        if (smallest) hit = RegionHit{id, *smallest, *t};
    }
    return hit;
}

bool isPathSketch(const Editor& editor, const UUID& sketch) {
    const auto& open = editor.command.get();
    if (!open || !open->draft) return false;
    // The return type is spelled out because both returns of the visitor must agree; records
    // without a path give null.
    const auto* path = std::visit(
        [](const auto& record) -> const std::optional<CurveRef>* {
            using Record = std::decay_t<decltype(record)>;
            if constexpr (std::is_same_v<Record, Pipe> || std::is_same_v<Record, Sweep> || std::is_same_v<Record, Rib>)
                return &record.path;
            return nullptr;
        },
        open->draft->operation.value);
    return path && *path && (*path)->sketch == sketch;
}

std::optional<CurveHit> sketchCurve(const Editor& editor, Vec2 at) {
    // Entities come from the project with the draft but planes from result, so a sketch that has
    // no plane there is skipped.
    const Project shown = editor.projectWithDraft();
    const RegenResult& result = editor.result;
    const auto offered = shownSketchIDs(editor);
    const auto& open = editor.command.get();
    const Split* split = open ? draftAs<Split>(*open) : nullptr;
    const ViewProjector project(editor.camera, editor.viewSize);
    std::optional<CurveHit> hit;
    // Shrinks with each closer curve. The test is strict, so a curve exactly 8 points away is
    // missed and the first of two equally near ones wins.
    double best = curveReach;
    for (const Feature& f : shown.activeFeatures()) {
        const auto plane = result.sketchPlanes.find(f.id);
        if (!f.operation.is<Sketch>() || plane == result.sketchPlanes.end()) continue;
        // An open split widens the choice to sketches the editor reports as visible, even when
        // shownSketchIDs leaves them out, and to the sketch its curves come from.
        const bool splitSees =
            split && (editor.isSketchVisible(f.id) || (split->curves && split->curves->sketch == f.id));
        if (std::ranges::find(offered, f.id) == offered.end() && !isPathSketch(editor, f.id) && !splitSees) continue;
        for (const SketchEntity& entity : f.operation.get<Sketch>().entities) {
            if (!entity.geometry.ends() && !entity.geometry.ownLoops()) continue;
            for (const auto& line : entity.geometry.polylines(curveSegments)) {
                // Starts anew for each polyline, so the end of one is not joined to the start of
                // the next.
                std::optional<Vec2> previous;
                for (const Vec2 p : line) {
                    const auto v = project(plane->second.point(p));
                    if (!v) continue;
                    if (previous) {
                        // Measured after projection, so the reach on screen is the same at any
                        // zoom.
                        const double d = distanceToSegment(at, *previous, *v);
                        if (d < best) {
                            best = d;
                            hit = CurveHit{f.id, entity.id};
                        }
                    }
                    previous = v;
                }
            }
        }
    }
    return hit;
}

std::optional<OriginPlaneHit> originPlane(const Editor& editor, Vec2 at) {
    const Camera& camera = editor.camera;
    // Half the side of a square. The height seen at the target is 2 * distance * tan(fieldOfView /
    // 2): at distance 100 and a right angle that is 200, times 0.22 is 44, so h is 22.
    const double h =
        std::max(2 * camera.distance * std::tan(camera.fieldOfView / 2) * planeSideOfView, minPlaneSide) / 2 +
        planeSlack;
    const Ray ray = viewRay(editor, at);
    std::optional<OriginPlaneHit> hit;
    for (const StandardPlane standard : allStandardPlanes) {
        const TolvaKernel::Plane& kernelPlane = TolvaCore::plane(standard);
        const auto t = rayPlane(ray, kernelPlane);
        if (!t) continue;
        const Vec2 q = kernelPlane.local(ray.origin + ray.direction * *t);
        if (!(std::abs(q.x) <= h && std::abs(q.y) <= h)) continue;
        // Planes hit at the same distance, as where two of them cross, keep the first in
        // allStandardPlanes.
        if (hit ? *t < hit->distance : *t < infinity) hit = OriginPlaneHit{standard, *t};
    }
    return hit;
}

std::optional<AxisHit> axisCandidate(const Editor& editor, Vec2 at) {
    const ViewProjector project(editor.camera, editor.viewSize);
    std::optional<AxisHit> hit;
    for (const AxisCandidate& candidate : axisCandidates(editor)) {
        const auto a = project(candidate.from), b = project(candidate.to);
        // An axis is left out whole when either end cannot be projected.
        if (!a || !b) continue;
        const double d = distanceToSegment(at, *a, *b);
        // Reach is tested on the bare distance, before the bias: a world axis 7 points away still
        // counts, with a score of 11.
        if (!(d < curveReach)) continue;
        const double score = d + axisBias(candidate.axis);
        // The score ranks axes among themselves, while the bare distance is kept for axisPick to
        // compare with axisOverRegion.
        if (hit ? score < hit->score : score < infinity) hit = AxisHit{candidate.axis, d, score};
    }
    return hit;
}

// Measures to the body's mesh, not to a given face, so it suits a face just picked at the same
// point. It uses the same view ray as the plane and region hits, which makes the distances
// comparable.
std::optional<double> rayDistance(const Editor& editor, const UUID& body, Vec2 at) {
    const BodyResult* found = editor.baseResult->body(body);
    if (!found) return std::nullopt;
    const auto hit = editor.meshHit(found->mesh, viewRay(editor, at));
    if (!hit) return std::nullopt;
    return hit->distance;
}

} // namespace Quarvel
