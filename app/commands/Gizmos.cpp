/*
 * Gives the open command its drag arrows, finds the arrow under the pointer and turns pointer
 * movement into a new value. The arrows are not stored: gizmos builds them from the current
 * command on each call, so dragging has to find its arrow again by key. A press leaves its key,
 * point and value in the editor's dragStart, dragGizmo works from that state and writes through
 * setValue, and endDrag clears it. Lock and gear drags share the same entry point but are passed
 * on to the command hooks.
 */
#include "app/commands/Gizmos.h"

#include <algorithm>
#include <cmath>

#include "app/commands/CommandHooks.h"
#include "app/commands/CommandStarts.h"
#include "app/commands/CommandsInternal.h"
#include "app/commands/DraftSetters.h"
#include "app/commands/PlaneResolution.h"
#include "app/commands/TypedValues.h"
#include "app/editor/Editor.h"

namespace Quarvel {

using namespace TolvaCore;
using TolvaKernel::Plane;
using TolvaKernel::Vec2;
using TolvaKernel::Vec3;
using K = ValueKey;

namespace {

using Arrows = std::vector<Gizmo>;

// Arrow handles reach this far on screen beyond the tip, and are hit within this distance.
constexpr double handleLength = 56;
constexpr double handleReach = 14;
// The probe along an arrow that gives its screen direction, mm.
constexpr double probeLength = 10;
// A handle shorter than this on screen is a point.
constexpr double pointHandle = 1e-6;
// An arrow drawn at less than this share of its length at the camera target's scale points at
// the viewer: drags then follow the pointer up the view at that scale. A share, not points per mm,
// so that the arrows of a large part seen from afar still follow the pointer along them.
constexpr double endOnShare = 0.3;
// A solid on a base keeps at least this much below the surface, mm.
constexpr double minimumBase = 0.01;

// An index outside 0 to 2 is taken to the nearest axis, so 5 gives z. axisColor limits it in the
// same way, which keeps an arrow's colour matched to its direction.
Vec3 worldAxis(int index) {
    Vec3 axis;
    axis[std::clamp(index, 0, 2)] = 1;
    return axis;
}

const std::array<float, 4>& axisColor(int index) {
    static const std::array<float, 4> colors[] = {xAxisColor, yAxisColor, zAxisColor};
    return colors[std::clamp(index, 0, 2)];
}

// Looks in the last result, so a sketch that it does not hold has no plane and its arrows are left
// out.
std::optional<Plane> sketchPlane(const Editor& editor, const UUID& sketch) {
    const auto plane = editor.result->sketchPlanes.find(sketch);
    if (plane == editor.result->sketchPlanes.end()) return std::nullopt;
    return plane->second;
}

// How far above its plane a generated surface starts, so its height arrow stands on the surface.
double baseOffset(const SurfaceBodyMode& mode) {
    // A solid with a base of 0 still lifts its arrow by 0.01.
    if (mode.is<SurfaceBodyMode::Solid>()) return std::max(mode.get<SurfaceBodyMode::Solid>().base, minimumBase);
    if (mode.is<SurfaceBodyMode::Thickness>()) {
        const auto& wall = mode.get<SurfaceBodyMode::Thickness>();
        // The lift is the part of the wall that lies under the surface. For a wall of 3 mm that is
        // 3 for below, 0 for above and 1.5 for both.
        switch (wall.side) {
        case ThicknessSide::below: return wall.thickness;
        case ThicknessSide::above: return 0;
        case ThicknessSide::both: return wall.thickness / 2;
        }
    }
    return 0;
}

Arrows extrudeArrows(const Editor& editor, const Extrude& extrude) {
    // A symmetric extrusion grows to both sides, so its arrow reaches just half the distance: 20
    // shows as 10. dragGizmo doubles the value again when it stores it.
    const double value = extrude.symmetric ? extrude.distance / 2 : extrude.distance;
    if (!extrude.profiles.empty())
        if (const auto plane = sketchPlane(editor, extrude.sketch)) {
            // The arrow stands at the average of the profile points, so it lies between the
            // profiles when there are several. If the sketch has no plane, the code goes on to try
            // the faces.
            Vec2 mean;
            for (Vec2 p : extrude.profiles) mean = mean + p;
            mean = mean / double(extrude.profiles.size());
            return {{K::extrudeDistance, plane->point(mean), plane->normal, value, {}}};
        }
    if (extrude.faces.empty()) return {};
    // With several faces, the first alone carries the arrow, since one distance serves them all.
    const FaceRef& face = extrude.faces.front();
    const BodyResult* body = editor.baseResult->body(face.body);
    if (!body || !body->shape) return {};
    const auto plane = body->shape->plane(int(face.face));
    if (!plane) return {};
    return {{K::extrudeDistance, plane->origin, plane->normal, value, {}}};
}

Arrows primitiveArrows(const Editor& editor, const Primitive& primitive) {
    const auto plane = Quarvel::plane(editor, primitive.plane);
    if (!plane) return {};
    // The same axes with the origin moved to the primitive's position, so the arrows below can be
    // given in local coordinates.
    const Plane placed = Plane::make(plane->point(primitive.position), plane->normal, plane->xDir);
    using Kind = Primitive::Kind;
    // The arrow stands half the size away from the position along x and y: for a box 40 by 20 that
    // is (20, 10). The other primitives here carry theirs at the position itself.
    if (const auto* box = std::get_if<Kind::Box>(&primitive.kind.value))
        return {{K::boxHeight, placed.point({box->size.x / 2, box->size.y / 2}), placed.normal, box->size.z, {}}};
    if (const auto* cylinder = std::get_if<Kind::Cylinder>(&primitive.kind.value))
        return {{K::height, placed.origin, placed.normal, cylinder->height, {}}};
    // A coil stores no height, so it is worked out: a pitch of 4 over 5 turns gives 20.
    if (const auto* coil = std::get_if<Kind::Coil>(&primitive.kind.value))
        return {{K::coilHeight, placed.origin, placed.normal, coil->pitch * coil->turns, {}}};
    return {};
}

Arrows moveArrows(const Move& move) {
    if (move.bodies.empty()) return {};
    const Vec3 tip = move.pivot + move.translation;
    Arrows arrows;
    const K keys[] = {K::moveX, K::moveY, K::moveZ};
    for (int axis = 0; axis < 3; ++axis) {
        const Vec3 unit = worldAxis(axis);
        // Each arrow starts at the common tip less its own share of the movement, so all three
        // meet at the moved pivot. With the pivot at zero and a translation of (5, 0, 2), the x
        // arrow runs from (0, 0, 2) to (5, 0, 2).
        arrows.push_back(
            {keys[axis], tip - unit * move.translation[axis], unit, move.translation[axis], axisColor(axis)});
    }
    return arrows;
}

Arrows patternArrows(const Editor& editor, const BodyPattern& pattern) {
    if (pattern.kind != BodyPattern::Kind::rectangular) return {};
    // Both arrows start at the middle of the box around all the pattern's bodies; without such a
    // box there is nowhere to put them.
    const auto box = unionBounds(editor, pattern.bodies);
    if (!box) return {};
    const Vec3 centre = (box->min + box->max) / 2;
    Arrows arrows{
        {K::bodySpacing1, centre, worldAxis(pattern.direction1), pattern.spacing1, axisColor(pattern.direction1)}};
    // A second count below 2 leaves the second spacing without effect, and a second arrow in the
    // same direction would lie on top of the first.
    if (pattern.count2 >= 2 && pattern.direction2 != pattern.direction1)
        arrows.push_back(
            {K::bodySpacing2, centre, worldAxis(pattern.direction2), pattern.spacing2, axisColor(pattern.direction2)});
    return arrows;
}

Arrows splitArrows(const Editor& editor, const Split& split) {
    if (split.mode == Split::Mode::plane || split.mode == Split::Mode::bed || split.lock == Split::Lock::none)
        return {};
    const auto layout = commandHooks().splitPreview(editor);
    if (!layout) return {};
    // All locks share one size, so the first valid one in the preview is enough to carry the
    // arrow.
    const auto lock = std::ranges::find_if(layout->locks, [](const SplitLock& l) { return l.valid(); });
    if (lock == layout->locks.end()) return {};
    return {{K::lockSize, lock->centre, lock->into, split.size, {}}};
}

Arrows holeArrows(const Editor& editor, const Hole& hole) {
    const auto plane = holePlane(editor);
    if (!plane || hole.points.empty() || hole.throughAll) return {};
    // The arrow runs against the plane's normal, the way the hole goes, so a larger depth moves
    // the tip further in. It stands at the first point; a hole through everything has no depth to
    // drag.
    return {{K::holeDepth, plane->point(hole.points.front()), -plane->normal, hole.depth, {}}};
}

Arrows ribArrows(const Editor& editor, const Rib& rib) {
    if (!rib.path) return {};
    const auto middle = curvesMidpoint(editor, *rib.path);
    const auto plane = sketchPlane(editor, rib.path->sketch);
    if (!middle || !plane) return {};
    return {{K::ribDepth, *middle, plane->normal, rib.depth, {}}};
}

Arrows embossArrows(const Editor& editor, const Emboss& emboss) {
    if (emboss.profiles.empty()) return {};
    // The depth is common to all profiles, and the first one's own point carries the arrow.
    const ProfileRef& first = emboss.profiles.front();
    const auto plane = sketchPlane(editor, first.sketch);
    if (!plane) return {};
    return {{K::embossDepth, plane->point(first.point), plane->normal, emboss.depth, {}}};
}

// A height arrow standing on a generated surface placed at `position` of `reference`.
Arrows surfaceHeightArrow(const Editor& editor, K key, const PlaneRef& reference, Vec2 position, double lift,
                          double height) {
    const auto plane = Quarvel::plane(editor, reference);
    if (!plane) return {};
    // The lift moves the foot of the arrow and not its value, so the height is still counted from
    // the surface's start.
    return {{key, plane->point(position) + plane->normal * lift, plane->normal, height, {}}};
}

Arrows functionArrows(const Editor& editor, const FunctionBody& function) {
    if (function.kind != FunctionBody::Kind::graph) return {};
    return surfaceHeightArrow(editor, K::functionHeight, function.plane, function.position, baseOffset(function.body),
                              function.height);
}

Arrows mapArrows(const Editor& editor, const MapImport& map) {
    // An exaggeration is a factor, not a length along the arrow, and a globe has no single height
    // direction. The std::get below also relies on this check, as it throws for any other kind of
    // height.
    if (!map.height.is<MapImport::Height::Range>() || map.body.is<SurfaceBodyMode::Globe>()) return {};
    return surfaceHeightArrow(editor, K::mapHeight, map.plane, map.position, baseOffset(map.body),
                              std::get<MapImport::Height::Range>(map.height.value).millimetres);
}

Arrows offsetFacesArrows(const Editor& editor, const OffsetFaces& offset) {
    if (!offset.body || offset.faces.empty()) return {};
    const BodyResult* body = editor.baseResult->body(*offset.body);
    if (!body || !body->shape) return {};
    const auto props = body->shape->propsOfFace(offset.faces.front());
    if (!props) return {};
    // The normal is brought to unit length so that the distance along the arrow is in millimetres.
    return {{K::faceOffset, props->centre, TolvaKernel::normalize(props->normal), offset.distance, {}}};
}

// The arrows of a sketch curve edit: the move's two offsets meeting at the moved centre, or a
// rectangular pattern's spacings.
Arrows sketchPatternArrows(const Editor& editor, const Command& command) {
    // The edited sketch is dereferenced just below, so this test has to come first.
    if (!command.pattern || command.curves.empty() || !command.editing) return {};
    const auto plane = sketchPlane(editor, *command.editing);
    const auto centre = pickedCurvesCenter(editor);
    if (!plane || !centre) return {};
    const SketchPattern& pattern = *command.pattern;
    const Vec2 c = *centre;
    switch (pattern.kind) {
    case SketchPattern::Kind::move: {
        const Vec2 o = pattern.offset;
        // Each arrow starts where the other offset has already been applied. With the centre at
        // zero and an offset of (6, 2), the x arrow runs from (0, 2) and the y arrow from (6, 0),
        // and both end at (6, 2).
        return {{K::curvesX, plane->point(c + Vec2{0, o.y}), plane->xDir, o.x, xAxisColor},
                {K::curvesY, plane->point(c + Vec2{o.x, 0}), plane->yDir(), o.y, yAxisColor}};
    }
    case SketchPattern::Kind::rectangular: {
        Arrows arrows{{K::spacingX, plane->point(c), plane->xDir, pattern.spacing.x, xAxisColor}};
        // With fewer than two rows there is no spacing in y to drag.
        if (pattern.countY >= 2)
            arrows.push_back({K::spacingY, plane->point(c), plane->yDir(), pattern.spacing.y, yAxisColor});
        return arrows;
    }
    default: return {};
    }
}

// The arrows of commands whose draft has no arrows of its own, by the command's kind.
Arrows kindArrows(const Editor& editor, const Command& command) {
    // A draft whose record type gizmos knows does not get here, even when that record yields no
    // arrows.
    switch (command.kind) {
    case Command::Kind::sketch: {
        if (!command.plane) return {};
        const auto plane = Quarvel::plane(editor, *command.plane);
        if (!plane) return {};
        return {{K::sketchOffset, plane->origin, plane->normal, command.offset, {}}};
    }
    case Command::Kind::sketchModify: return sketchPatternArrows(editor, command);
    default: return {};
    }
}

std::optional<Vec2> project(const Editor& editor, const Vec3& point) {
    return editor.camera->project(point, editor.viewSize);
}

} // namespace

std::vector<Gizmo> gizmos(const Editor& editor) {
    const auto& open = editor.command.get();
    if (!open) return {};
    // The first matching record type decides, and its answer is final also when it is empty. A new
    // record with arrows needs a line of its own here.
    if (open->draft) {
        const auto& value = open->draft->operation.value;
        if (const auto* r = std::get_if<Extrude>(&value)) return extrudeArrows(editor, *r);
        if (const auto* r = std::get_if<Primitive>(&value)) return primitiveArrows(editor, *r);
        if (const auto* r = std::get_if<Move>(&value)) return moveArrows(*r);
        if (const auto* r = std::get_if<BodyPattern>(&value)) return patternArrows(editor, *r);
        if (const auto* r = std::get_if<Split>(&value)) return splitArrows(editor, *r);
        if (const auto* r = std::get_if<Hole>(&value)) return holeArrows(editor, *r);
        if (const auto* r = std::get_if<Rib>(&value)) return ribArrows(editor, *r);
        if (const auto* r = std::get_if<Emboss>(&value)) return embossArrows(editor, *r);
        if (const auto* r = std::get_if<FunctionBody>(&value)) return functionArrows(editor, *r);
        if (const auto* r = std::get_if<MapImport>(&value)) return mapArrows(editor, *r);
        if (const auto* r = std::get_if<FlowLines>(&value))
            return surfaceHeightArrow(editor, K::flowHeight, r->plane, r->position, 0, r->height);
        if (const auto* r = std::get_if<OffsetFaces>(&value)) return offsetFacesArrows(editor, *r);
    }
    return kindArrows(editor, *open);
}

// Gives the screen segment that can be grabbed, from the arrow's tip outwards. There is none when
// the tip or the probe point cannot be projected.
std::optional<std::pair<Vec2, Vec2>> gizmoHandle(const Editor& editor, const Gizmo& gizmo) {
    const Vec3 tip = gizmo.tip();
    const auto a = project(editor, tip);
    if (!a) return std::nullopt;
    const auto b = project(editor, tip + gizmo.arrowDirection() * probeLength);
    if (!b) return std::nullopt;
    const Vec2 d = *b - *a;
    const double length = TolvaKernel::length(d);
    // An arrow seen exactly end on has no direction on screen, so its handle shrinks to the tip.
    // This also keeps the division below away from zero.
    if (!(length > pointHandle)) return std::pair{*a, *a};
    // The probe gives just the direction; the length is fixed at 56 on screen, so handles stay
    // equally easy to grab at any zoom.
    return std::pair{*a, *a + d / length * handleLength};
}

std::optional<Gizmo> gizmo(const Editor& editor, Vec2 at) {
    std::optional<Gizmo> nearest;
    // Starting at the reach makes one variable serve as both limit and best distance so far. The
    // comparison is strict, so of two equally near arrows the earlier one in the list wins.
    double nearestDistance = handleReach;
    for (const Gizmo& g : gizmos(editor)) {
        const auto handle = gizmoHandle(editor, g);
        if (!handle) continue;
        const double d = distanceToSegment(at, handle->first, handle->second);
        if (d < nearestDistance) {
            nearest = g;
            nearestDistance = d;
        }
    }
    return nearest;
}

// Handles the drags in a fixed order: a lock drag first, then a gear drag, then an arrow.
// Whichever is found first takes the movement alone.
void dragGizmo(Editor& editor, Vec2 to) {
    if (const auto& lock = editor.lockDrag.get()) {
        // Copied so that the values stay usable while the hooks change the editor.
        const LockDrag drag = *lock;
        if (const auto place = commandHooks().dragSplit(editor, to, drag.edge, false))
            commandHooks().dragSplitLockOverride(editor, drag.override, *place);
        return;
    }
    if (editor.gearDrag.get()) {
        commandHooks().dragGear(editor, to);
        return;
    }
    const auto& start = editor.dragStart.get();
    if (!start) return;
    const DragStart press = *start;
    const Arrows arrows = gizmos(editor);
    // The arrow moves as its value changes, so the key and not the position identifies it. If the
    // command no longer offers that arrow, the movement is ignored.
    const auto arrow = std::ranges::find_if(arrows, [&](const Gizmo& g) { return g.key == press.key; });
    if (arrow == arrows.end()) return;
    const Vec3 tip = arrow->tip();
    const auto a = project(editor, tip);
    // The probe follows the direction in which the value grows, so that a drag that way raises the
    // value also when it is negative.
    const auto b = project(editor, tip + arrow->direction * probeLength);
    if (!a || !b) return;
    const Vec2 d = *b - *a;
    const double scale = editor.viewScale();
    // A probe of 10 mm that covers 25 points on screen gives 2.5 points per millimetre.
    double pointsPerMM = TolvaKernel::length(d) / probeLength;
    // Screen y grows downwards, so -1 points up the view.
    Vec2 up{0, -1};
    // The product is the share of full length at which the arrow is seen. At a scale of 0.4 mm per
    // point, 2.5 gives 1 and is used as it is; 0.5 gives 0.2, below the limit, so the drag goes up
    // the view at 1 / 0.4 = 2.5 points per millimetre. Without this, a nearly end-on arrow would
    // turn tiny movements into huge values.
    if (pointsPerMM * scale < endOnShare) {
        pointsPerMM = 1 / scale;
    } else {
        // The length cannot be zero here, since such an arrow has already taken the other branch.
        up = d / TolvaKernel::length(d);
    }
    // Just the movement along the arrow counts. From a value of 12, 50 points along it at 2.5 per
    // millimetre give 12 + 20 = 32. It is measured from the press and not from the previous
    // movement, so snapping errors do not add up.
    const double raw = press.value + TolvaKernel::dot(to - press.point, up) / pointsPerMM;
    const double value = snappedToGrid(raw, scale);
    const auto* extrude = draftAs<Extrude>(*editor.command.get());
    // The arrow of a symmetric extrusion shows half the distance, so dragging it to 12 stores 24.
    // The snapping was applied to the half, so the distance changes in steps twice as large.
    if (press.key == K::extrudeDistance && extrude && extrude->symmetric)
        setValue(editor, value * 2, press.key);
    else
        setValue(editor, value, press.key);
}

// Clears the state of each kind of drag, whichever was running. A lock drag left behind would take
// over the next drag, because dragGizmo tests it first.
void endDrag(Editor& editor) {
    editor.dragStart = std::nullopt;
    editor.lockDrag = std::nullopt;
    if (editor.gearDrag.get()) editor.gearDrag = std::nullopt;
}

} // namespace Quarvel
