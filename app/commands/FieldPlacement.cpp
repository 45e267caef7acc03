/*
 * Finds where a value label can sit in the view without leaving the usable area or covering arrow
 * handles and the shapes being edited. `placedCanvasField` keeps a label that already fits;
 * otherwise it builds a list of candidate boxes in order of preference and takes the first
 * acceptable one. The shapes to avoid come from `canvasObstacles`, which turns the 3D boxes of
 * edited bodies or of an edited sketch into view rectangles through `boxCorners` and
 * `screenBounds`. The editor is only read.
 */
#include <algorithm>
#include <cmath>

#include "app/commands/CanvasFields.h"
#include "app/commands/CommandStarts.h"
#include "app/commands/CommandsInternal.h"
#include "app/commands/Gizmos.h"
#include "app/editor/Editor.h"

namespace Quarvel {

using namespace TolvaCore;
using TolvaKernel::Vec2;
using TolvaKernel::Vec3;

namespace {

// Labels keep this far from the shapes being edited, and count as touching an arrow handle
// within this distance of one of its samples.
constexpr double obstacleGap = 10;
constexpr double handleClearance = 4;
constexpr int handleSamples = 10;
// Sketch curves are sampled this finely for the box of a curve edit.
constexpr int segmentsPerCircle = 72;

// The label box at `offset` from the field's projected anchor, pushed inside the usable area.
ViewRect pushedIn(ViewRect frame, const ViewRect& area) {
    // The left and top limits are applied first and the right and bottom ones last, so those win
    // if the area is smaller than the label. With a label 60 wide and an area from 0 to 200, a
    // left edge at 180 moves to 140.
    frame.origin.x = std::min(std::max(frame.left(), area.left()), area.right() - labelSize.x);
    frame.origin.y = std::min(std::max(frame.top(), area.top()), area.bottom() - labelSize.y);
    return frame;
}

// The records whose bodies a label should not cover.
std::optional<std::vector<UUID>> editedBodies(const Command& command) {
    if (const auto* move = draftAs<Move>(command)) return move->bodies;
    if (const auto* pattern = draftAs<BodyPattern>(command)) return pattern->bodies;
    if (const auto* scale = draftAs<Scale>(command)) return scale->bodies;
    return std::nullopt;
}

// The four corners of the box of every curve of the sketch a curve edit changes, as shown.
std::optional<std::vector<Vec3>> editedSketchCorners(const Editor& editor, const Command& command) {
    if (command.kind != Command::Kind::sketchModify || !command.editing) return std::nullopt;
    const auto plane = editor.result->sketchPlanes.find(*command.editing);
    if (plane == editor.result->sketchPlanes.end()) return std::nullopt;
    // The plane comes from the last result, but the curves come from the project with the draft in
    // it, so the box follows the edit in progress. `feature` points into this local project, which
    // must live until the loop is done.
    const Project shown = editor.projectWithDraft();
    const Feature* feature = shown[*command.editing];
    if (!feature || !feature->operation.is<Sketch>()) return std::nullopt;
    Vec2 lo{INFINITY, INFINITY}, hi{-INFINITY, -INFINITY};
    for (const SketchEntity& entity : feature->operation.get<Sketch>().entities)
        for (const Vec2 p : entity.geometry.polyline(segmentsPerCircle)) {
            // fmin and fmax pass over a coordinate that is not a number.
            lo = {std::fmin(lo.x, p.x), std::fmin(lo.y, p.y)};
            hi = {std::fmax(hi.x, p.x), std::fmax(hi.y, p.y)};
        }
    // Still inverted when no point had usable coordinates, as in an empty sketch; then there is no
    // box.
    if (!(lo.x <= hi.x && lo.y <= hi.y)) return std::nullopt;
    const auto& s = plane->second;
    return std::vector<Vec3>{s.point(lo), s.point(hi), s.point({lo.x, hi.y}), s.point({hi.x, lo.y})};
}

// Tests eleven evenly spaced points, both ends included, against the box grown by the clearance.
// On a handle 100 long the samples lie 10 apart.
bool touchesHandle(const ViewRect& candidate, const std::vector<std::pair<Vec2, Vec2>>& handles) {
    const ViewRect grown = candidate.grown(handleClearance);
    for (const auto& [a, e] : handles)
        for (int j = 0; j <= handleSamples; ++j)
            if (grown.contains(a + (e - a) * (double(j) / handleSamples))) return true;
    return false;
}

} // namespace

std::vector<Vec3> boxCorners(const TolvaKernel::Shape::Bounds& box) {
    std::vector<Vec3> corners;
    // The bits of `i` choose minimum or maximum for x, y and z in turn: 5 gives maximum x, minimum
    // y and maximum z.
    for (int i = 0; i < 8; ++i)
        corners.push_back(
            {i & 1 ? box.max.x : box.min.x, i & 2 ? box.max.y : box.min.y, i & 4 ? box.max.z : box.min.z});
    return corners;
}

std::optional<ViewRect> screenBounds(const Editor& editor, const std::vector<Vec3>& points) {
    std::optional<ViewRect> box;
    for (const Vec3& point : points) {
        const auto p = editor.camera->project(point, editor.viewSize);
        // Points the camera cannot project are skipped, so the box covers the rest, and the result
        // is none when no point projects.
        if (!p) continue;
        if (!box) {
            box = ViewRect{*p, {}};
            continue;
        }
        const Vec2 lo{std::min(box->left(), p->x), std::min(box->top(), p->y)};
        const Vec2 hi{std::max(box->right(), p->x), std::max(box->bottom(), p->y)};
        box = ViewRect{lo, hi - lo};
    }
    return box;
}

std::vector<ViewRect> canvasObstacles(const Editor& editor) {
    const auto& open = editor.command.get();
    if (!open) return {};
    std::vector<std::vector<Vec3>> lists;
    if (const auto bodies = editedBodies(*open))
        if (const auto box = unionBounds(editor, *bodies)) lists.push_back(boxCorners(*box));
    if (auto corners = editedSketchCorners(editor, *open)) lists.push_back(std::move(*corners));
    std::vector<ViewRect> obstacles;
    for (const auto& points : lists)
        if (const auto box = screenBounds(editor, points)) obstacles.push_back(*box);
    return obstacles;
}

std::optional<ViewRect> placedCanvasField(const Editor& editor, const CanvasField& field) {
    const auto own = labelFrame(editor, field);
    if (!own) return std::nullopt;
    const ViewRect area = usableArea(editor);
    // A label that fits is returned before handles and obstacles are looked at, so these matter
    // only for labels that have to move.
    if (area.contains(*own)) return own;

    const Vec2 o = field.offset;
    std::vector<Vec2> offsets{o};
    offsets.insert(offsets.end(), field.alternatives.begin(), field.alternatives.end());
    // The offset mirrored sideways, then vertically, then both ways: (12, -20) adds (-12, -20),
    // (12, 20) and (-12, 20). The list order is the order of preference, so the field's own
    // alternatives come before these.
    offsets.insert(offsets.end(), {{-o.x, o.y}, {o.x, -o.y}, {-o.x, -o.y}});
    std::vector<ViewRect> candidates;
    const Vec2 shift = own->origin - o; // the frame's corner for a zero offset
    for (const Vec2 offset : offsets) candidates.push_back(pushedIn({shift + offset, labelSize}, area));

    const std::vector<ViewRect> obstacles = canvasObstacles(editor);
    if (!obstacles.empty()) {
        double left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
        for (const ViewRect& r : obstacles) {
            left = std::min(left, r.left());
            top = std::min(top, r.top());
            right = std::max(right, r.right());
            bottom = std::max(bottom, r.bottom());
        }
        // Spots above, below, left and right of one box around all obstacles. With its top at 200
        // and a label 24 high, the label above starts at 166. Pushing a spot into the area can
        // move it back over an obstacle, so these are tested like the others.
        for (const Vec2 corner :
             {Vec2{own->left(), top - obstacleGap - labelSize.y}, Vec2{own->left(), bottom + obstacleGap},
              Vec2{left - obstacleGap - labelSize.x, own->top()}, Vec2{right + obstacleGap, own->top()}})
            candidates.push_back(pushedIn({corner, labelSize}, area));
    }

    std::vector<std::pair<Vec2, Vec2>> handles;
    for (const Gizmo& g : gizmos(editor))
        if (const auto handle = gizmoHandle(editor, g)) handles.push_back(*handle);
    const auto touchesObstacle = [&](const ViewRect& c) {
        return std::ranges::any_of(obstacles, [&](const ViewRect& r) { return c.intersects(r); });
    };
    // The first pass wants a box clear of both handles and obstacles. The second accepts covering
    // a shape, since keeping the handles free matters more.
    for (const ViewRect& c : candidates)
        if (!touchesHandle(c, handles) && !touchesObstacle(c)) return c;
    for (const ViewRect& c : candidates)
        if (!touchesHandle(c, handles)) return c;
    // The list is never empty, as it starts with the field's own offset. The last resort is
    // therefore the label's own place pushed into the area.
    return candidates.front();
}

} // namespace Quarvel
