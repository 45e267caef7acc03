// The pointer in the viewport: snapping, the sketch entity under it, hover, the routing of
// clicks, and the trim and corner-fillet tools.
#include "app/camera/ViewProjector.h"
#include "app/editor/Editor.h"
#include "app/editor/PickGeometry.h"
#include "core/foundation/NumberFormat.h"
#include "core/sketch/SketchEdit.h"

#include <cmath>

namespace Quarvel {

using TolvaCore::Sketch;
using TolvaCore::SketchEntity;
using TolvaKernel::Vec2;

namespace {

// Pointer tolerances, in view points.
constexpr double snapReach = 10;
// The comparison is strict: a curve exactly this far away is not picked.
constexpr double entityReach = 8;
// Serves as the starting bound of the search in cornerNear, so ends at this distance or beyond
// never qualify.
constexpr double cornerReach = 14;
/// Sketch curves are followed with this many segments per full circle when picked.
constexpr int pickSegments = 72;
/// Line ends this close (mm) meet in a corner the fillet rounds.
constexpr double cornerTolerance = 1e-6;

const std::string curvedFaceMessage = "That face is curved. Pick a flat face.";
const std::string noCornerMessage = "Tap closer to a corner where two lines meet.";

} // namespace

// Millimetres per view point at the camera's distance: the visible height there, divided by the
// view's height. A distance of 500, a field of view of 90 degrees and a height of 1000 give 2 *
// 500 * 1 / 1000 = 1. The lower bound of 1 avoids dividing by zero while the view has no size.
double Editor::viewScale() const {
    const Camera& c = camera;
    return 2 * c.distance * std::tan(c.fieldOfView / 2) / std::max(viewSize->height, 1.0);
}

// Prefers the nearest existing point within reach and falls back to the grid. The flag is true
// only for a snap to a point, not for one to the grid.
std::pair<Vec2, bool> Editor::snapPoint(Vec2 p) const {
    const double s = viewScale();
    std::optional<Vec2> nearest;
    const auto offer = [&](Vec2 c) {
        // At equal distance the point offered first stays, so sketch points come before draft
        // points and both before the origin.
        if (!nearest || distance(c, p) < distance(*nearest, p)) nearest = c;
    };
    if (const auto sketch = editingSketch())
        for (const SketchEntity& e : sketch->entities)
            for (const Vec2 c : e.geometry.snapPoints()) offer(c);
    for (const Vec2 c : draft.get()) offer(c);
    // The origin is offered unconditionally, so nearest holds a value when it is read below.
    offer({0, 0});
    // The reach is scaled to millimetres, which keeps it constant on screen: at 0.5 mm per view
    // point it is 5 mm.
    if (distance(*nearest, p) <= snapReach * s) return {*nearest, true};
    const double g = gridStep(s);
    // A step of zero means there is no grid to round to, and dividing by it must be avoided.
    if (g == 0) return {p, false};
    // With a step of 5, (12, 13.4) becomes (10, 15).
    return {{std::round(p.x / g) * g, std::round(p.y / g) * g}, false};
}

// Looks in the given sketch, or in the one being edited when none is given. Curves are projected
// to the view and compared there, so the reach does not change with the zoom.
std::optional<Pick> Editor::sketchEntity(Vec2 at, const Sketch* given) const {
    const auto editing = given ? std::nullopt : editingSketch();
    const Sketch* sketch = given ? given : (editing ? &*editing : nullptr);
    const auto plane = sketchPlane();
    if (!sketch || !plane) return std::nullopt;
    const ViewProjector project(camera, viewSize);
    std::optional<UUID> best;
    double bestDistance = 0;
    for (const SketchEntity& e : sketch->entities)
        for (const auto& line : e.geometry.polylines(pickSegments)) {
            std::vector<Vec2> points;
            for (const Vec2 p : line)
                if (const auto v = project(plane->point(p))) points.push_back(*v);
            // A lone point (a point entity) within reach wins at once.
            if (points.size() == 1) {
                if (distance(points.front(), at) < entityReach) return Pick::sketchEntity(e.id);
                continue;
            }
            for (size_t i = 1; i < points.size(); ++i) {
                const double d = distanceToSegment(at, points[i - 1], points[i]);
                // A later curve must be strictly nearer, so among curves that overlap the earlier
                // entity is picked.
                if (d < entityReach && (!best || d < bestDistance)) {
                    best = e.id;
                    bestDistance = d;
                }
            }
        }
    if (!best) return std::nullopt;
    return Pick::sketchEntity(*best);
}

// While a sketch is open only its entities and regions count, entities first, so that a curve
// bordering a region stays pickable. Otherwise bodies and sketch regions compete, partly by depth.
std::optional<Pick> Editor::hoverPick(Vec2 at) const {
    if (const auto id = mode->sketchID()) {
        if (auto entity = sketchEntity(at)) return entity;
        if (const auto r = host_.commands.curve(*this, std::vector<UUID>{*id}, at))
            return Pick::region(r->sketch, r->region);
        return std::nullopt;
    }
    // Edges are left out while a face is being chosen for a sketch, as sketchOnFaceAt accepts
    // nothing but faces and a nearby edge would get in the way.
    const auto body = pick(at, result, !mode->is<EditorMode::PickSketchFace>());
    const auto region = host_.commands.curve(*this, std::nullopt, at);
    if (!region) return body;
    const Pick regionPick = Pick::region(region->sketch, region->region);
    if (!body) return regionPick;
    // An edge beats a region without any comparison of depth.
    if (body->is<Pick::Edge>()) return body;
    // A face wins only when it lies clearly in front of the region.
    const auto* b = result->body(body->get<Pick::Face>().body);
    if (!b) return regionPick;
    const Ray ray = camera->ray(at, viewSize);
    const auto hit = pickCache_.hit(b->mesh, ray.origin, ray.direction);
    // The margin keeps a region drawn on a face pickable, since both lie at nearly the same
    // distance along the ray.
    if (hit && hit->distance < region->distance - faceBeforeRegion) return body;
    return regionPick;
}

// An open command decides the hover itself. Without one, the select tool and the modes outside a
// sketch highlight what is under the pointer, while drawing tools move the snapped cursor and
// highlight nothing.
void Editor::pointerMoved(std::optional<Vec2> to) {
    if (!to) {
        hover = std::nullopt;
        cursor = std::nullopt;
    } else if (command->has_value()) {
        cursor = std::nullopt;
        hover = host_.commands.pick(*this, *to);
    } else if (!mode->is<EditorMode::Sketch>() || tool.get() == SketchTool::select) {
        cursor = std::nullopt;
        hover = hoverPick(*to);
    } else {
        // When the view ray does not meet the plane, the cursor and the snapped flag keep their
        // last values.
        if (const auto q = planePoint(*to)) {
            const auto [c, onPoint] = snapPoint(*q);
            cursor = c;
            snapped = onPoint;
        }
        hover = std::nullopt;
    }
    bumpSceneRevision();
}

void Editor::click(Vec2 at, bool extend) {
    // Cleared first, so that a message shown afterwards comes from this click.
    message = std::nullopt;
    // An open command takes the whole click; neither selection nor the sketch tools see it.
    if (command->has_value()) {
        host_.commands.click(*this, at, extend);
        return;
    }
    const SketchTool active = tool;
    const bool sketching = mode->is<EditorMode::Sketch>();
    if (!sketching && !mode->is<EditorMode::PickSketchFace>()) {
        selectAt(at, extend);
    } else if (sketching && active == SketchTool::select) {
        selectAt(at, extend);
    } else if (!sketching) {
        sketchOnFaceAt(at);
    } else if (active == SketchTool::trim || active == SketchTool::cornerFillet) {
        applySketchEdit(at);
    } else {
        // The snap is worked out again from the click itself, so the tap does not depend on an
        // earlier pointer move.
        const auto q = planePoint(at);
        if (!q) return;
        const auto [c, onPoint] = snapPoint(*q);
        cursor = c;
        snapped = onPoint;
        // Typed values move the tap; they hold for this one tap only.
        sketchTap(constrainedCursor().value_or(c));
        hudLocks.set({});
    }
    bumpSceneRevision();
}

// A plain click replaces the selection, and on empty space clears it. An extending click toggles
// one pick, and on empty space changes nothing, so a near miss does not lose what was gathered.
void Editor::selectAt(Vec2 at, bool extend) {
    const auto k = hoverPick(at);
    if (!k) {
        if (!extend) selection = Selection{};
        return;
    }
    if (!extend) {
        selection = Selection{*k};
        return;
    }
    selection.modify([&](Selection& s) {
        // erase returns 0 when the pick was not in the set, and only then is it inserted.
        if (!s.erase(*k)) s.insert(*k);
    });
}

void Editor::sketchOnFaceAt(Vec2 at) {
    const auto k = hoverPick(at);
    if (!k || !k->is<Pick::Face>()) return;
    const auto [bodyID, index] = k->get<Pick::Face>();
    const auto* body = result->body(bodyID);
    // Only flat faces give a plane. A body without a shape ends here too, with the same message.
    if (!body || !body->shape || !body->shape->plane(index)) {
        message = curvedFaceMessage;
        return;
    }
    newSketch(TolvaCore::PlaneRef::face(bodyID, index, 0));
}

// Trims or fillets a copy of the sketch and stores the result as a single project edit. Whatever
// stops it earlier leaves the project untouched.
void Editor::applySketchEdit(Vec2 at) {
    const auto id = mode->sketchID();
    const auto sketch = editingSketch();
    const auto q = planePoint(at);
    if (!id || !sketch || !sketchPlane() || !q) return;
    std::optional<Sketch> edited;
    if (tool.get() == SketchTool::trim) {
        const auto k = sketchEntity(at, &*sketch);
        if (!k || !k->is<Pick::SketchEntity>()) return;
        // The entity says what to trim, and the point on the sketch plane says where along it the
        // click fell.
        edited = TolvaCore::SketchEdit::trim(*sketch, k->get<Pick::SketchEntity>().id, *q);
    } else if (tool.get() == SketchTool::cornerFillet) {
        const auto corner = cornerNear(at, *sketch);
        if (!corner) {
            message = noCornerMessage;
            return;
        }
        edited = TolvaCore::SketchEdit::fillet(*sketch, *corner, cornerRadius, cornerTolerance);
        if (!edited) {
            message = "That corner cannot take a " + TolvaCore::formatNumber(cornerRadius, 2) +
                      " mm round: two lines must meet there, long enough for it.";
            return;
        }
    } else {
        return;
    }
    // An edit that changed nothing is not stored, and the selection stays.
    if (*edited == *sketch) return;
    updateProject([&](Project& p) { p.update(*id, [&](TolvaCore::Feature& f) { f.operation = *edited; }); });
    // The edit may have removed or replaced the selected entities.
    selection = Selection{};
}

// Finds the line end nearest to the pointer on screen and returns it in sketch coordinates. It
// does not check that a second line meets there; that is left to the fillet, which then yields
// nothing.
std::optional<Vec2> Editor::cornerNear(Vec2 at, const Sketch& sketch) const {
    const auto plane = sketchPlane();
    if (!plane) return std::nullopt;
    const ViewProjector project(camera, viewSize);
    std::optional<Vec2> best;
    double bestDistance = cornerReach;
    for (const SketchEntity& e : sketch.entities) {
        if (!e.geometry.is<SketchEntity::Geometry::Line>()) continue;
        const auto& line = e.geometry.get<SketchEntity::Geometry::Line>();
        for (const Vec2 end : {line.a, line.b}) {
            const auto v = project(plane->point(end));
            if (!v) continue;
            const double d = distance(*v, at);
            // Since bestDistance starts at the reach, this one test both limits the search and
            // keeps the nearest end.
            if (d < bestDistance) {
                best = end;
                bestDistance = d;
            }
        }
    }
    return best;
}

} // namespace Quarvel
