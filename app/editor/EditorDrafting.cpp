// Taps of the sketch tools: the draft grows until the tool's shape is complete, then the shape
// goes into the sketch being edited as one project edit.
#include "app/editor/Drafting.h"
#include "app/editor/Editor.h"

namespace Quarvel {

using TolvaCore::SketchEntity;
using TolvaCore::SketchText;
using TolvaKernel::Vec2;

namespace {

/// A tap this close (mm) to a spline's last or first point taps that point again.
constexpr double sameTap = 1e-9;
/// How finely a text's path follows a curve: segments per full circle.
constexpr int textPathSegments = 144;

const std::string tangentStartMessage = "Start a tangent arc on the end of a line, arc or curve.";
const std::string textPathMessage = "Tap a line, arc or curve for the text to follow.";

} // namespace

// Turns taps into the current tool's entities, or nothing when they make no shape. The local
// sketch has to outlive the call, since the shape code gets a pointer into it.
std::optional<std::vector<SketchEntity>> Editor::draftEntities(std::span<const Vec2> points) const {
    const auto sketch = editingSketch();
    return Drafting::shapeEntities(tool, points, {polygonSides, polygonInscribed}, sketch ? &*sketch : nullptr);
}

std::vector<SketchEntity> Editor::draftPreview() const {
    const auto c = constrainedCursor();
    if (!c || draft->empty()) return {};
    // The line tool's draft holds the chain's start and its latest point, and only the latest one
    // joins the preview. With a draft of (0,0), (10,0) and the cursor at (10,5), the preview runs
    // from (10,0) to (10,5).
    std::vector<Vec2> points = tool.get() == SketchTool::line ? std::vector<Vec2>{draft->back()} : draft.get();
    points.push_back(*c);
    return draftEntities(points).value_or(std::vector<SketchEntity>{});
}

// Fewer than two points make no spline, but the draft is emptied in every case, so the next tap
// starts afresh.
void Editor::finishSpline() {
    if (tool.get() == SketchTool::spline && draft->size() >= 2)
        if (auto spline = draftEntities(draft.get())) addSketchEntities(std::move(*spline));
    draft.set({});
}

std::optional<Vec2> Editor::tangentDirection(Vec2 p) const {
    const auto sketch = editingSketch();
    if (!sketch) return std::nullopt;
    return Drafting::tangentDirection(*sketch, p);
}

// Takes a point on the sketch plane, already snapped by click. Line, spline and text handle their
// taps and return; the other tools fall through to the shared counting of taps at the end.
void Editor::sketchTap(Vec2 p) {
    switch (tool.get()) {
    case SketchTool::line: {
        if (draft->empty()) {
            draft.set({p});
            return;
        }
        const Vec2 first = draft->front(), last = draft->back();
        // A second tap on the same point would make a line of no length, so it is ignored and the
        // chain stays open.
        if (p == last) return;
        if (auto line = draftEntities(std::vector<Vec2>{last, p})) addSketchEntities(std::move(*line));
        // The chain keeps its start so that tapping it again closes the chain.
        draft = p == first ? std::vector<Vec2>{} : std::vector<Vec2>{first, p};
        return;
    }
    case SketchTool::spline:
        // Tapping the last point again ends an open spline; the repeated point is not added.
        if (!draft->empty() && distance(p, draft->back()) <= sameTap) {
            finishSpline();
        } else if (draft->size() >= 3 && distance(p, draft->front()) <= sameTap) {
            // Tapping the first point closes the spline by adding that point once more: A, B, C
            // becomes A, B, C, A. Three points are required first, so with two the tap just
            // extends the curve.
            draft.modify([&](auto& points) { points.push_back(p); });
            finishSpline();
        } else {
            draft.modify([&](auto& points) { points.push_back(p); });
        }
        return;
    case SketchTool::text:
    case SketchTool::textOnPath: placeText(p); return;
    case SketchTool::tangentArc:
        // Only the first tap needs a tangent to start from. Refusing it here keeps the draft
        // empty, so the user can simply tap elsewhere.
        if (draft->empty() && !tangentDirection(p)) {
            message = tangentStartMessage;
            return;
        }
        break;
    default: break;
    }
    draft.modify([&](auto& points) { points.push_back(p); });
    // For a tool that needs two taps, the first leaves one point and returns here; the second goes
    // on to build the shape.
    if (draft->size() < size_t(Drafting::tapsToComplete(tool))) return;
    if (auto shape = draftEntities(draft.get())) addSketchEntities(std::move(*shape));
    // Cleared even when no shape came out, so a failed attempt does not leave its points to the
    // next one.
    draft.set({});
}

void Editor::placeText(Vec2 p) {
    SketchText text = SketchText::make("Text", p, 10, 0, "Helvetica-Bold");
    if (tool.get() == SketchTool::textOnPath) {
        const auto path = textPath(p);
        if (!path) {
            message = textPathMessage;
            return;
        }
        // The origin has to be read before the path is moved away on the next line.
        text.origin = path->front();
        text.path = std::move(*path);
    }
    // Made once and kept, because its id is needed below to select the new text.
    const SketchEntity entity = SketchEntity::make(SketchEntity::Geometry{std::move(text)});
    addSketchEntities({entity});
    if (tool.get() != SketchTool::select) tool = SketchTool::select;
    selection = Selection{Pick::sketchEntity(entity.id)};
}

std::optional<std::vector<Vec2>> Editor::textPath(Vec2 p) const {
    const auto plane = sketchPlane();
    const auto sketch = editingSketch();
    if (!plane || !sketch) return std::nullopt;
    // The sketch point goes back to view coordinates because sketchEntity measures its reach
    // there. How close the tap must be in millimetres therefore depends on the zoom.
    const auto at = camera->project(plane->point(p), viewSize);
    const auto picked = at ? sketchEntity(*at, &*sketch) : std::nullopt;
    if (!picked || !picked->is<Pick::SketchEntity>()) return std::nullopt;
    for (const SketchEntity& e : sketch->entities) {
        if (e.id != picked->get<Pick::SketchEntity>().id) continue;
        // An entity with neither ends nor loops of its own gives the text nothing to follow.
        if (!e.geometry.ends() && !e.geometry.ownLoops()) return std::nullopt;
        auto path = e.geometry.polyline(textPathSegments);
        if (path.empty()) return std::nullopt;
        return path;
    }
    return std::nullopt;
}

} // namespace Quarvel
