/*
 * Turns the editor's current state into the line segments drawn over the model as guides, handles
 * and previews. With no command open these are just the selected or hovered standard planes;
 * otherwise a chain of helpers adds what the open command has to show. The helpers append to one
 * shared list, so the order of the calls is the order of the segments. Sizes given in view points
 * are multiplied by the view scale to become model lengths and so keep their size on screen, while
 * line widths are passed on in points.
 */
#include <numbers>

#include "app/commands/CommandHooks.h"
#include "app/commands/CommandModel.h"
#include "app/commands/CommandPreviews.h"
#include "app/commands/Gizmos.h"
#include "app/commands/PlaneResolution.h"
#include "app/viewport/Scene.h"
#include "app/viewport/SceneInternal.h"

namespace Quarvel::Scene {

using TolvaCore::StandardPlane;
using TolvaKernel::Vec3;
using TolvaKernel::Vec3f;

namespace {

constexpr Float4 handleOrange{0.95f, 0.55f, 0.2f, 1};
constexpr Float4 problemRed{0.9f, 0.2f, 0.2f, 1};
// Indexed by the same number that is given to Axis::world, so the order of the colours must follow
// the order of the axes.
constexpr std::array<Float4, 3> worldAxisColors{
    {{0.9f, 0.25f, 0.25f, 0.7f}, {0.25f, 0.7f, 0.3f, 0.7f}, {0.25f, 0.45f, 0.95f, 0.7f}}};

constexpr float planeWidth = 2, offeredPlaneWidth = 1.5f, offeredPlaneAlpha = 0.8f;
// 24 steps make each piece of a gear ring span 15 degrees; 20 steps make 18 degrees for a lock.
constexpr int ringSegments = 24, lockRingSegments = 20;
// Gear handles: rings in view points, lifted off the gear plane so that they are not hidden in it.
constexpr double gearLift = 0.2, gearRing = 5, gearRingDragged = 7, gearDot = 1.5;
constexpr float gearRingWidth = 2, gearRingDraggedWidth = 3, shaftRingWidth = 2.5f;
// The clearance and the radius for a shaft without gears are model lengths; only the margin is
// scaled by the view.
constexpr double shaftRingClearance = 0.3, shaftRingMargin = 1.5, shaftWithoutGears = 5;
constexpr float axisWidth = 2, chosenAxisWidth = 4;
constexpr double measureArm = 5, copyArm = 6;
constexpr float measureWidth = 2.5f, copyWidth = 3;
constexpr float pickedEdgeWidth = 3.5f, hoveredEdgeWidth = 3;
constexpr float lockWidth = 2, selectedLockWidth = 3.5f, outlineWidth = 2;
constexpr double lockRadius = 6;
// An arrow: a faint stem up to the value, a bar across it and a handle with a head beyond it.
constexpr float stemWidth = 1.5f, stemAlpha = 0.6f, arrowWidth = 4, draggedArrowWidth = 5;
constexpr float handleLength = 56, headLength = 14, barHalf = 6, headSpread = 1.3f;
// Below this length a vector counts as zero: it is neither drawn as a stem nor used as a direction
// to normalize.
constexpr double shortest = 1e-4;

using Out = std::vector<LineSegment>;

// `h` is half the side, measured from the plane's origin; the index modulo 4 joins the last corner
// back to the first.
void appendSquare(const TolvaKernel::Plane& plane, double h, float width, const Float4& color, Out& out) {
    const std::array<Vec3, 4> c{plane.point({-h, -h}), plane.point({h, -h}), plane.point({h, h}), plane.point({-h, h})};
    for (size_t i = 0; i < 4; ++i) out.push_back(segment(c[i], c[(i + 1) % 4], width, color));
}

// The plane lends only its two directions. The centre is given apart, so a ring may float above
// the plane, and `r` is a model length that callers have already scaled.
void appendRing(const TolvaKernel::Plane& plane, const Vec3& centre, double r, float width, const Float4& color,
                Out& out) {
    const Vec3 x = plane.xDir, y = plane.yDir();
    const auto at = [&](int k) {
        // k = 6 gives a quarter turn; k = ringSegments gives a full one, so the last piece ends
        // where the first began.
        const double a = 2 * std::numbers::pi * k / ringSegments;
        return centre + x * (r * std::cos(a)) + y * (r * std::sin(a));
    };
    for (int k = 0; k < ringSegments; ++k) out.push_back(segment(at(k), at(k + 1), width, color));
}

// The arms follow the world axes and not the screen, so an arm pointing at the eye shrinks to a
// dot while the other two still mark the place.
void appendCross(const Vec3& p, double s, float width, const Float4& color, Out& out) {
    for (const Vec3& axis : {Vec3{s, 0, 0}, Vec3{0, s, 0}, Vec3{0, 0, s}})
        out.push_back(segment(p - axis, p + axis, width, color));
}

void appendBodyEdge(const Editor& editor, const UUID& body, int edge, float width, const Float4& color, Out& out) {
    const TolvaCore::BodyResult* found = editor.result->body(body);
    // The index comes from a draft or a hover and is checked against the mesh at hand; a missing
    // body, a missing mesh or an index out of range draws nothing.
    if (!found || !found->mesh || edge < 0 || edge >= found->mesh->edgeCount()) return;
    const std::vector<Vec3f> points = found->mesh->edgePolyline(edge);
    // Starting at 1 pairs each point with the one before it, so an empty or one-point polyline
    // adds nothing.
    for (size_t i = 1; i < points.size(); ++i)
        out.push_back(segment(point(points[i - 1], 0), point(points[i], 0), width, color));
}

void appendAxis(const Editor& editor, const TolvaCore::Revolve::Axis& axis, float width, const Float4& color,
                Out& out) {
    if (const auto line = axisPreview(editor, axis)) out.push_back(segment(line->first, line->second, width, color));
}

// The draft's operation as a Record, or null without a draft or when it holds another type. The
// pointer leads into the command's own draft, so it must not be kept once the draft changes.
template <class Record>
const Record* draftRecord(const Command& command) {
    if (!command.draft || !command.draft->operation.is<Record>()) return nullptr;
    return &command.draft->operation.get<Record>();
}

// Rings every gear centre the hooks report, then the selected shaft. Leaves early when the draft
// is no gear system or its plane can't be resolved, since all positions depend on that plane.
void appendGearHandles(const Editor& editor, const Command& command, double px, const Palette& palette, Out& out) {
    const auto* gears = draftRecord<TolvaCore::GearSystem>(command);
    if (command.kind != Command::Kind::gearSystem || !gears) return;
    const std::optional<TolvaKernel::Plane> plane = Quarvel::plane(editor, gears->plane);
    if (!plane) return;
    const Vec3 lift = plane->normal * gearLift;
    for (const auto& [handle, at] : commandHooks().gearCenters(editor)) {
        // Input handles take the accent colour, the other kinds orange, so the two can be told
        // apart while dragging.
        const Float4& color = std::holds_alternative<GearDrag::Input>(handle.value) ? palette.accent : handleOrange;
        const bool dragged = editor.gearDrag.get() == handle;
        appendRing(*plane, at + lift, (dragged ? gearRingDragged : gearRing) * px,
                   dragged ? gearRingDraggedWidth : gearRingWidth, color, out);
        appendRing(*plane, at + lift, gearDot * px, gearRingWidth, color, out);
    }
    const std::optional<int> shaft = editor.selectedShaft.get();
    const std::optional<TolvaCore::GearLayout> layout = commandHooks().gearLayout(editor);
    // The selected shaft is only a number, so it is checked against the layout computed just now
    // before it is used as an index.
    if (!shaft || !layout || *shaft < 0 || *shaft >= int(layout->shafts.size())) return;
    const auto span = layout->layerSpan(*shaft);
    // Height of the uppermost gear's top face, with layers counted from 1: a last layer of 3, a
    // pitch of 6 and a width of 5 give 2 * 6 + 5 = 17. Without a span, one gear width is taken.
    const double top = span ? (span->second - 1) * gears->layerPitch() + gears->width : gears->width;
    const std::vector<int> onShaft = layout->gearsOn(*shaft);
    double radius = onShaft.empty() ? shaftWithoutGears : 0;
    // The largest gear decides, as pitch radius plus one module: module 2 with 20 teeth gives 2 +
    // 2 * 20 / 2 = 22.
    for (const int g : onShaft)
        radius = std::max(radius, gears->module + gears->module * layout->gears[size_t(g)].teeth / 2);
    const Vec3 centre =
        plane->point(layout->shafts[size_t(*shaft)].position) + plane->normal * (top + shaftRingClearance);
    // Only the margin is scaled, so the ring follows the gear's real size yet keeps the same gap
    // to it on screen at any zoom.
    appendRing(*plane, centre, radius + shaftRingMargin * px, shaftRingWidth, palette.accent, out);
}

// Adds the world axes on offer while the axis field is active, then the hovered axis, then the
// chosen one, so the chosen axis comes last in the list.
void appendAxes(const Editor& editor, const Command& command, const Palette& palette, Out& out) {
    if (command.activeField == Command::Field::axis)
        for (int i = 0; i < 3; ++i)
            appendAxis(editor, TolvaCore::Revolve::Axis::world(i), axisWidth, worldAxisColors[size_t(i)], out);
    if (const auto& hover = editor.hover.get(); hover && hover->is<Pick::Axis>())
        appendAxis(editor, hover->get<Pick::Axis>().axis, chosenAxisWidth, palette.hover, out);
    std::optional<TolvaCore::Revolve::Axis> chosen;
    // A revolve's axis is shown only once it has been picked; before that the record's value is
    // not drawn as a choice. A circular pattern shows its axis without such a condition.
    if (const auto* revolve = draftRecord<TolvaCore::Revolve>(command); revolve && command.axisPicked)
        chosen = revolve->axis;
    if (const auto* pattern = draftRecord<TolvaCore::BodyPattern>(command);
        pattern && pattern->kind == TolvaCore::BodyPattern::Kind::circular)
        chosen = pattern->axis;
    if (chosen) appendAxis(editor, *chosen, chosenAxisWidth, palette.accent, out);
}

// Adds what is particular to one kind of command; kinds not listed add nothing here. `half` is
// half the side of the standard planes' squares, so an offset sketch plane appears at the same
// size.
void appendKindPreview(const Editor& editor, const Command& command, double px, double half, const Palette& palette,
                       Out& out) {
    switch (command.kind) {
    case Command::Kind::sketch:
        if (const auto reference = offsetPlane(command))
            if (const auto plane = Quarvel::plane(editor, *reference))
                appendSquare(*plane, half, planeWidth, palette.accent, out);
        break;
    case Command::Kind::revolve:
    case Command::Kind::pattern: appendAxes(editor, command, palette, out); break;
    case Command::Kind::measure:
        for (const MeasurePick& pick : command.measured)
            appendCross(pick.point, measureArm * px, measureWidth, palette.accent, out);
        // The connecting line needs exactly two picks; with one there are only the crosses.
        if (command.measured.size() == 2)
            out.push_back(segment(command.measured[0].point, command.measured[1].point, measureWidth, palette.accent));
        break;
    case Command::Kind::placeCopies:
        if (const auto* copies = draftRecord<TolvaCore::PlaceCopies>(command);
            copies && copies->placement.is<TolvaCore::PlaceCopies::Placement::Points>())
            for (const Vec3& p : copies->placement.get<TolvaCore::PlaceCopies::Placement::Points>().points)
                appendCross(p, copyArm * px, copyWidth, palette.accent, out);
        break;
    case Command::Kind::waves:
        if (const auto* waves = draftRecord<TolvaCore::SurfaceWaves>(command))
            for (const Vec3& p : waves->drops) appendCross(p, copyArm * px, copyWidth, palette.accent, out);
        break;
    default: break;
    }
}

// Fillet and chamfer share the base record EdgeTreatment, so whichever the draft holds is read
// through one pointer. The hovered edge is added even when the draft is neither.
void appendEdgePreview(const Editor& editor, const Command& command, const Palette& palette, Out& out) {
    const TolvaCore::EdgeTreatment* treatment = draftRecord<TolvaCore::Fillet>(command);
    if (!treatment) treatment = draftRecord<TolvaCore::Chamfer>(command);
    if (treatment)
        for (const int edge : treatment->edges)
            appendBodyEdge(editor, treatment->body, edge, pickedEdgeWidth, palette.accent, out);
    if (const auto& hover = editor.hover.get(); hover && hover->is<Pick::Edge>())
        appendBodyEdge(editor, hover->get<Pick::Edge>().body, hover->get<Pick::Edge>().index, hoveredEdgeWidth,
                       palette.hover, out);
}

void appendSplitLocks(const Editor& editor, const Command& command, float px, const Palette& palette, Out& out) {
    const std::optional<TolvaCore::SplitLayout> layout = commandHooks().splitPreview(editor);
    if (!layout) return;
    const Vec3f normal = toFloat(layout->plane.normal);
    for (const TolvaCore::SplitLock& lock : layout->locks) {
        const bool selected = command.selectedLock == lock.number;
        // A problem outranks selection in colour, but the width below still tells whether a faulty
        // lock is the selected one.
        const Float4& color = lock.problem ? problemRed : selected ? palette.accent : palette.hover;
        const float width = selected ? selectedLockWidth : lockWidth;
        // `u` runs along the lock and `v` is square to it and to the split normal. The ring is a
        // true circle as long as `along` lies in the split plane.
        const Vec3f u = normalize(toFloat(lock.along)), v = cross(normal, u), head = toFloat(lock.head);
        const float r = float(lockRadius) * px;
        // One point more than there are pieces: the last repeats the angle of the first and closes
        // the ring.
        std::array<Vec3f, lockRingSegments + 1> ring;
        for (int i = 0; i <= lockRingSegments; ++i) {
            const float a = float(i) / lockRingSegments * 2 * std::numbers::pi_v<float>;
            ring[size_t(i)] = head + (u * std::cos(a) + v * std::sin(a)) * r;
        }
        for (size_t i = 1; i < ring.size(); ++i)
            out.push_back(segment(point(ring[i - 1], 0), point(ring[i], 0), width, color));
        const Vec3f centre = toFloat(lock.centre);
        // A bar as long as the ring is wide, 12 view points, laid along the lock through its
        // centre rather than its head.
        out.push_back(segment(point(centre - u * r, 0), point(centre + u * r, 0), width + 1, color));
        // The outline appears only for a lock with a problem. Its points are joined in order, with
        // no piece from the last back to the first.
        if (lock.problem)
            for (size_t i = 1; i < lock.outline.size(); ++i)
                out.push_back(segment(lock.outline[i - 1], lock.outline[i], outlineWidth, problemRed));
    }
}

void appendArrows(const Editor& editor, float px, const Palette& palette, Out& out) {
    const Camera& camera = editor.camera.get();
    const std::optional<DragStart>& drag = editor.dragStart.get();
    for (const Gizmo& gizmo : gizmos(editor)) {
        const Vec3f origin = toFloat(gizmo.origin), tip = toFloat(gizmo.tip()), d = toFloat(gizmo.arrowDirection());
        // Square to both the arrow and the line of sight, so that the bar and the head are spread
        // out flat to the viewer whatever the camera's rotation.
        Vec3f side = cross(d, toFloat(camera.rotation.rotate({0, 0, -1})));
        // An arrow pointing along the line of sight gives a cross product near zero, which has no
        // direction to normalize; the camera's right stands in for it.
        if (length(side) < shortest) side = toFloat(camera.rotation.rotate({1, 0, 0}));
        side = normalize(side);
        const Float4 color = gizmo.color ? *gizmo.color : palette.accent;
        const float width = drag && drag->key == gizmo.key ? draggedArrowWidth : arrowWidth;
        // With the value at or near zero, origin and tip coincide and the stem is left out; the
        // handle beyond the tip is still drawn, so there is something to grab.
        if (length(tip - origin) > shortest)
            out.push_back(segment(point(origin, 0), point(tip, 0), stemWidth, withAlpha(color, color[3] * stemAlpha)));
        // The handle starts at the tip, not the origin, so its length doesn't depend on the value:
        // at a scale of 0.1 it is 5.6 model units for a unit direction.
        const Vec3f end = tip + d * (handleLength * px);
        out.push_back(segment(point(tip, 0), point(end, 0), width, color));
        const Vec3f base = end - d * (headLength * px), spread = side * (barHalf * px * headSpread);
        out.push_back(segment(point(end, 0), point(base + spread, 0), width, color));
        out.push_back(segment(point(end, 0), point(base - spread, 0), width, color));
        out.push_back(
            segment(point(tip - side * (barHalf * px), 0), point(tip + side * (barHalf * px), 0), width, color));
    }
}

} // namespace

// The entry point: collects the guides for the current state, in the order they are appended.
std::vector<LineSegment> overlaySegments(const Editor& editor, const Palette& palette) {
    Out out;
    // Model length of one view point; a size in points times this is a length in the model.
    const float px = float(editor.viewScale());
    const double half = planeSquareSide(editor.camera.get()) / 2;
    const std::optional<Command>& command = editor.command.get();
    const std::optional<Pick>& hover = editor.hover.get();
    // Idle, a plane shows only while selected or hovered, and selection wins if it is both.
    // Returning here is also what lets the code below dereference the command.
    if (!command) {
        for (const StandardPlane standard : TolvaCore::allStandardPlanes) {
            const Pick pick = Pick::originPlane(standard);
            if (editor.selection->contains(pick))
                appendSquare(TolvaCore::plane(standard), half, planeWidth, palette.accent, out);
            else if (hover == pick)
                appendSquare(TolvaCore::plane(standard), half, planeWidth, palette.plane, out);
        }
        return out;
    }
    appendGearHandles(editor, *command, px, palette, out);
    const PickMode mode = pickMode(*command);
    // While a plane is being asked for, all standard planes are offered, thin and slightly faded,
    // with the hovered one in the accent colour.
    if (mode == PickMode::plane)
        for (const StandardPlane standard : TolvaCore::allStandardPlanes)
            appendSquare(TolvaCore::plane(standard), half, offeredPlaneWidth,
                         hover == Pick::originPlane(standard) ? palette.accent
                                                              : withAlpha(palette.plane, offeredPlaneAlpha),
                         out);
    appendKindPreview(editor, *command, px, half, palette, out);
    // Picked edges show only while the command is asking for edges. The two calls after this run
    // for every command and add nothing when there are no locks or arrows.
    if (mode == PickMode::edge) appendEdgePreview(editor, *command, palette, out);
    appendSplitLocks(editor, *command, px, palette, out);
    appendArrows(editor, px, palette, out);
    return out;
}

} // namespace Quarvel::Scene
