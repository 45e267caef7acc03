/*
 * Draws the sketches as line segments: first the entities of the project's sketches, then the
 * shapes being drawn and the cursor square. Each entity gets its colour and width from the
 * editor's selection, hover and open command, and its 2D geometry is sampled and carried into
 * space by the plane found for its sketch. While one sketch is being edited the others are left
 * out. The preview and the cursor need the editor's current sketch plane and are skipped without
 * it.
 */
#include <algorithm>
#include <set>

#include "app/commands/CommandModel.h"
#include "app/viewport/Scene.h"
#include "app/viewport/SceneInternal.h"

namespace Quarvel::Scene {

using TolvaKernel::Vec2;
using TolvaKernel::Vec3;

namespace {

// A full turn in 72 pieces means 5 degrees for each.
constexpr int segmentsPerTurn = 72;
constexpr float emphasizedWidth = 3, plainWidth = 2, snappedCursorWidth = 2, cursorWidth = 1.25f;
constexpr float constructionAlpha = 0.5f;
// Half the cross of a point and half the cursor square, in view points.
constexpr double pointArm = 4, snappedCursorHalf = 6, cursorHalf = 4;

// The ids of the sketch as it was when the open curve edit began; empty without one.
std::set<UUID> entitiesBefore(const std::optional<Command>& command) {
    std::set<UUID> ids;
    // Tested from left to right, so the stored step is only read once it is known to exist and to
    // hold a sketch.
    if (!command || command->kind != Command::Kind::sketchModify || !command->stepBefore ||
        !command->stepBefore->operation.is<TolvaCore::Sketch>())
        return ids;
    for (const TolvaCore::SketchEntity& e : command->stepBefore->operation.get<TolvaCore::Sketch>().entities)
        ids.insert(e.id);
    return ids;
}

} // namespace

// Appends one entity in the given colour and width. A point becomes a cross along the plane's two
// axes; anything else is sampled into polylines.
void appendEntitySegments(const TolvaCore::SketchEntity::Geometry& geometry, const TolvaKernel::Plane& plane,
                          const Float4& color, float width, const Editor& editor, std::vector<LineSegment>& out) {
    // Only a point samples to a single point; telling it by its case spares sampling every
    // curve twice.
    if (geometry.is<TolvaCore::SketchEntity::Geometry::Point>()) {
        // Scaled by the view, so a point's cross stays 8 view points across at any zoom.
        const double u = pointArm * editor.viewScale();
        const Vec3 p = plane.point(geometry.get<TolvaCore::SketchEntity::Geometry::Point>().p);
        const Vec3 x = plane.xDir * u, y = plane.yDir() * u;
        out.push_back(segment(p - x, p + x, width, color));
        out.push_back(segment(p - y, p + y, width, color));
        return;
    }
    // Polylines are drawn one by one, so no line joins the end of one to the start of the next.
    for (const std::vector<Vec2>& line : geometry.polylines(segmentsPerTurn))
        for (size_t k = 1; k < line.size(); ++k)
            out.push_back(segment(plane.point(line[k - 1]), plane.point(line[k]), width, color));
}

// Goes through the sketches with the open draft applied, so changes not yet committed are drawn as
// well.
std::vector<LineSegment> sketchSegments(const Editor& editor, const Palette& palette) {
    std::vector<LineSegment> out;
    const std::optional<Command>& command = editor.command.get();
    const std::set<UUID> before = entitiesBefore(command);
    const std::vector<UUID> path = command ? sweepPath(*command) : std::vector<UUID>{};
    const std::optional<UUID> edited = editor.mode->sketchID();
    const Selection& selection = editor.selection.get();
    const std::optional<Pick>& hover = editor.hover.get();
    const auto& planes = editor.result->sketchPlanes;

    for (const TolvaCore::Feature& feature : editor.projectWithDraft().activeFeatures()) {
        if (!feature.operation.is<TolvaCore::Sketch>()) continue;
        const auto plane = planes.find(feature.id);
        // The planes come from the computed result; a sketch that has none there can't be placed
        // in space and is skipped.
        if (plane == planes.end()) continue;
        const bool active = edited == feature.id;
        // The sketch being edited is drawn even if it is otherwise hidden. Any other needs both
        // that no sketch is being edited and that it is set to be drawn.
        if (!active && (edited || !editor.isSketchDrawn(feature.id))) continue;
        for (const TolvaCore::SketchEntity& entity : feature.operation.get<TolvaCore::Sketch>().entities) {
            // Highlighted means on the sweep path, selected, or added since the curve edit began.
            // The last test needs a set to compare with: against an empty one every entity would
            // look new.
            const bool highlighted = std::find(path.begin(), path.end(), entity.id) != path.end() ||
                                     selection.contains(Pick::sketchEntity(entity.id)) ||
                                     (!before.empty() && !before.contains(entity.id));
            const bool hovered = hover == Pick::sketchEntity(entity.id) || hover == Pick::curve(feature.id, entity.id);
            // Highlighting outranks hovering in colour; both share the wider line. The colour is a
            // copy, so fading it for construction lines below leaves the palette as it is.
            Float4 color = highlighted ? palette.accent : palette.hover;
            float width = emphasizedWidth;
            if (!hovered && !highlighted) {
                color = active ? palette.sketch : palette.sketchInactive;
                if (entity.construction) color[3] *= constructionAlpha;
                width = plainWidth;
            }
            appendEntitySegments(entity.geometry, plane->second, color, width, editor, out);
        }
    }

    const std::optional<TolvaKernel::Plane> plane = editor.sketchPlane();
    if (!plane) return out;
    // Shapes still being drawn aren't part of any sketch yet, so they are placed on the editor's
    // own sketch plane.
    for (const TolvaCore::SketchEntity& entity : editor.draftPreview())
        appendEntitySegments(entity.geometry, *plane, palette.accent, plainWidth, editor, out);
    if (const std::optional<Vec2>& cursor = editor.cursor.get()) {
        const bool snapped = editor.snapped.get();
        // Half the square's side: the cursor is 12 view points across when snapped and 8 when
        // free.
        const double r = (snapped ? snappedCursorHalf : cursorHalf) * editor.viewScale();
        const std::array<Vec3, 4> corners{plane->point(*cursor + Vec2{-r, -r}), plane->point(*cursor + Vec2{r, -r}),
                                          plane->point(*cursor + Vec2{r, r}), plane->point(*cursor + Vec2{-r, r})};
        for (size_t i = 0; i < 4; ++i)
            out.push_back(
                segment(corners[i], corners[(i + 1) % 4], snapped ? snappedCursorWidth : cursorWidth, palette.accent));
    }
    return out;
}

} // namespace Quarvel::Scene
