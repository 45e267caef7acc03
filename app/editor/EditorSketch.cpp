// Sketch mode, which sketches are shown and drawn, and the selection queries.
#include "app/editor/Editor.h"
#include "core/regen/Anchors.h"

namespace Quarvel {

using TolvaCore::Feature;

namespace {

// Null both for a missing step and for one that is no sketch, so callers can pass a lookup's
// result directly. The pointer lives only as long as the step.
const TolvaCore::Sketch* sketchOf(const Feature* feature) {
    return feature && feature->operation.is<TolvaCore::Sketch>() ? &feature->operation.get<TolvaCore::Sketch>()
                                                                 : nullptr;
}

bool refersTo(const std::optional<TolvaCore::CurveRef>& ref, const UUID& sketch) {
    return ref && ref->sketch == sketch;
}

bool anyProfileOf(const std::vector<TolvaCore::ProfileRef>& profiles, const UUID& sketch) {
    return std::ranges::any_of(profiles, [&](const auto& p) { return p.sketch == sketch; });
}

// The open command's draft shows the sketch it takes profiles, curves or a path from.
bool draftUses(const TolvaCore::FeatureOperation& op, const UUID& sketch) {
    using namespace TolvaCore;
    // A draft that has a sketch but no profiles yet does not count as using it.
    if (op.is<Extrude>()) return op.get<Extrude>().sketch == sketch && !op.get<Extrude>().profiles.empty();
    if (op.is<Revolve>()) return op.get<Revolve>().sketch == sketch && !op.get<Revolve>().profiles.empty();
    if (op.is<Sweep>()) return anyProfileOf(op.get<Sweep>().profiles, sketch) || refersTo(op.get<Sweep>().path, sketch);
    if (op.is<Loft>()) return anyProfileOf(op.get<Loft>().profiles, sketch);
    if (op.is<Emboss>()) return anyProfileOf(op.get<Emboss>().profiles, sketch);
    if (op.is<Split>()) return refersTo(op.get<Split>().curves, sketch);
    if (op.is<Pipe>()) return refersTo(op.get<Pipe>().path, sketch);
    if (op.is<Rib>()) return refersTo(op.get<Rib>().path, sketch);
    return false;
}

} // namespace

// The step must already be in the project. The mode changes at once, while the camera turns only
// when no regeneration is under way, since the plane is read from the result.
void Editor::enterSketch(const UUID& sketch) {
    mode = EditorMode::sketch(sketch);
    selectedFeature = sketch;
    selection = Selection{};
    draft.set({});
    tool = SketchTool::line;
    // Going from one sketch straight to another keeps the tab remembered first; otherwise leaving
    // would return to the sketch tab itself.
    if (ribbonTab.get() != RibbonTab::sketch) {
        tabBeforeSketch = ribbonTab.get();
        ribbonTab = RibbonTab::sketch;
    }
    // A sketch made a moment ago has its plane only in the result of the run under way.
    afterRegeneration(regenerationLook, [this, sketch] { turnToSketchPlane(sketch); });
}

void Editor::newSketch(const TolvaCore::PlaneRef& plane) {
    const TolvaCore::Sketch sketch{plane, {}};
    TolvaCore::Anchors::Shapes shapes;
    // The first body with a given id wins; later ones with the same id are ignored.
    for (const TolvaCore::BodyResult& body : result->bodies)
        if (!shapes.contains(body.id)) shapes.set(body.id, body.shape);
    // Measured before the edit, against the result the plane was picked on.
    auto anchors = TolvaCore::Anchors::measure(sketch, shapes);
    UUID id;
    // The step and its anchors go in through one edit, so onChange is told once. The edit runs
    // before updateProject returns, so the id is set by the time enterSketch needs it.
    updateProject([&](Project& p) {
        id = p.append(sketch);
        if (!anchors.empty()) p.update(id, [&](Feature& f) { f.anchors = std::move(anchors); });
    });
    enterSketch(id);
}

void Editor::turnToSketchPlane(const UUID& sketch) {
    const auto plane = result->sketchPlanes.find(sketch);
    // A sketch whose plane was not computed leaves the camera where it is, and nothing is saved to
    // return to.
    if (plane == result->sketchPlanes.end()) return;
    // Only the first turn saves the camera, so leaving after several sketches goes back to the
    // view before the first.
    if (!preSketchCamera) preSketchCamera = camera.get();
    Camera facing = camera;
    facing.target = plane->second.origin;
    facing.orthographic = true;
    facing.rotation =
        Quat::fromMatrix(TolvaKernel::Mat3{{plane->second.xDir, plane->second.yDir(), plane->second.normal}});
    animateCamera(facing, cameraMoveDuration);
}

void Editor::leaveSketch() {
    const auto sketch = mode->sketchID();
    mode = EditorMode::model();
    // Outside a sketch there is no tab, camera or draft to restore.
    if (!sketch) return;
    draft.set({});
    cursor = std::nullopt;
    // Someone who has already changed to another tab stays there.
    if (ribbonTab.get() == RibbonTab::sketch) ribbonTab = tabBeforeSketch.value_or(RibbonTab::modify);
    tabBeforeSketch = std::nullopt;
    // If the camera never turned to a plane, it stays in place and only goes back to perspective.
    // Clearing the saved camera lets the next sketch save its own.
    Camera back = preSketchCamera.value_or(camera.get());
    back.orthographic = false;
    preSketchCamera = std::nullopt;
    animateCamera(back, cameraMoveDuration);
    // Selecting the sketch just left keeps it drawn even when a feature uses it, unless its
    // visibility was chosen explicitly; see isSketchDrawn.
    selectedFeature = *sketch;
    bumpSceneRevision();
}

// Empty outside sketch mode, and also for a new sketch until a regeneration has computed its
// plane.
std::optional<TolvaKernel::Plane> Editor::sketchPlane() const {
    const auto sketch = mode->sketchID();
    if (!sketch) return std::nullopt;
    const auto plane = result->sketchPlanes.find(*sketch);
    if (plane == result->sketchPlanes.end()) return std::nullopt;
    return plane->second;
}

// The selected sketch comes first, even while another is open, then the open one, then the last
// sketch among the active steps.
std::optional<UUID> Editor::currentSketchID() const {
    if (const auto selected = selectedFeature.get(); selected && sketchOf((*project)[*selected])) return selected;
    if (const auto open = mode->sketchID()) return open;
    const auto active = project->activeFeatures();
    for (auto f = active.rbegin(); f != active.rend(); ++f)
        if (f->operation.is<TolvaCore::Sketch>()) return f->id;
    return std::nullopt;
}

// An explicit choice wins either way. Without one, a sketch shows until an active extrude or
// revolve uses it.
bool Editor::isSketchVisible(const UUID& sketch) const {
    if (const auto& choices = project->sketchVisibility) {
        if (const auto choice = choices->find(sketch); choice != choices->end()) return choice->second;
    }
    return !usedSketches().contains(sketch);
}

std::set<UUID> Editor::usedSketches() const {
    std::set<UUID> used;
    for (const Feature& f : project->activeFeatures()) {
        if (f.operation.is<TolvaCore::Extrude>()) used.insert(f.operation.get<TolvaCore::Extrude>().sketch);
        if (f.operation.is<TolvaCore::Revolve>()) {
            // A revolve of faces only does not consume its sketch.
            const auto& revolve = f.operation.get<TolvaCore::Revolve>();
            // A revolve with neither profiles nor faces still counts as using its sketch.
            if (!revolve.profiles.empty() || revolve.faces.empty()) used.insert(revolve.sketch);
        }
    }
    return used;
}

bool Editor::isSketchDrawn(const UUID& sketch) const {
    if (isSketchVisible(sketch)) return true;
    // An open draft shows its sketch even over an explicit choice to hide it.
    if (const auto& open = command.get(); open && open->draft && draftUses(open->draft->operation, sketch)) return true;
    if (selectedFeature.get() == sketch) {
        const auto& choices = project->sketchVisibility;
        // Selection reveals a sketch hidden by its use, but not one hidden by choice.
        return !(choices && choices->contains(sketch));
    }
    return false;
}

void Editor::setSketchVisible(const UUID& sketch, bool visible) {
    updateProject([&](TolvaCore::Project& p) {
        if (!p.sketchVisibility) p.sketchVisibility.emplace();
        (*p.sketchVisibility)[sketch] = visible;
    });
    // Regions of a sketch no longer shown must not stay selected, where a command could still take
    // them. Other picks are kept.
    if (!visible) {
        selection.modify([&](Selection& s) {
            s.filter([&](const Pick& pick) {
                return !pick.is<Pick::Region>() || pick.get<Pick::Region>().sketch != sketch;
            });
        });
    }
    bumpSceneRevision();
}

void Editor::setAllSketchesHidden(bool hidden) {
    updateProject([&](TolvaCore::Project& p) {
        if (!p.sketchVisibility) p.sketchVisibility.emplace();
        // Goes over all steps, not just the active ones, so sketches behind the rollback follow
        // too. Unhiding writes an explicit true for each, so used sketches show as well instead of
        // returning to the default.
        for (const Feature& f : p.features)
            if (f.operation.is<TolvaCore::Sketch>()) (*p.sketchVisibility)[f.id] = !hidden;
    });
}

// First in the selection's own order; empty when no face is selected.
std::optional<Pick::Face> Editor::firstSelectedFace() const {
    for (const Pick& pick : selection.get())
        if (pick.is<Pick::Face>()) return pick.get<Pick::Face>();
    return std::nullopt;
}

std::vector<Pick::Edge> Editor::selectedEdges() const {
    std::vector<Pick::Edge> edges;
    for (const Pick& pick : selection.get())
        if (pick.is<Pick::Edge>()) edges.push_back(pick.get<Pick::Edge>());
    return edges;
}

} // namespace Quarvel
