/*
 * Applies single field edits from the shape panels to the open draft of a primitive, a gear system
 * or flow lines. Number setters drop values that are not finite, then bound what has a range
 * inside a callback that changes the draft. Primitives go through updateDraft, gears through the
 * command hooks and flow lines through changeFlowLines, so each kind keeps its own way of applying
 * a change.
 */
#include "app/panels/ShapeFieldEdits.h"

#include <algorithm>
#include <cmath>

#include "app/commands/CommandHooks.h"
#include "app/commands/CommandsInternal.h"
#include "app/editor/Editor.h"
#include "app/features/FlowLinesCommand.h"

namespace Quarvel {

using namespace TolvaCore;
using Kind = Primitive::Kind;

namespace {

// The smallest radius, height or section a primitive keeps, mm.
constexpr double minSize = 0.01;
constexpr double minCoilTurns = 0.25;
// Pin and rod diameters, mm.
constexpr double minAxle = 1, maxAxle = 20;
// The input teeth "Set" gives without a layout to read them from.
constexpr int defaultInputTeeth = 20;
constexpr double minLineWidth = 0.4, minThickness = 0.2, maxWidthOrThickness = 50;
constexpr double maxRim = 1000;
constexpr double minDetail = 0.2, maxDetail = 5;

// The solid with one row's value written; a row of another solid leaves it as it is.
Kind withRow(Kind kind, PrimitiveRow row, double v) {
    // The solid came in by value, so these point into the local copy that is returned. At most one
    // is non-null, and the check in each case turns a row of another solid into no change.
    auto* cylinder = std::get_if<Kind::Cylinder>(&kind.value);
    auto* sphere = std::get_if<Kind::Sphere>(&kind.value);
    auto* torus = std::get_if<Kind::Torus>(&kind.value);
    auto* coil = std::get_if<Kind::Coil>(&kind.value);
    // Diameter rows and the coil's section show twice what is stored: a typed 10 gives 5. The
    // floor applies to the half, so the smallest diameter is 0.02 mm.
    const double half = std::max(v / 2, minSize);
    switch (row) {
    case PrimitiveRow::cylinderDiameter:
        if (cylinder) cylinder->radius = half;
        break;
    case PrimitiveRow::cylinderHeight:
        if (cylinder) cylinder->height = std::max(v, minSize);
        break;
    case PrimitiveRow::sphereDiameter:
        if (sphere) sphere->radius = half;
        break;
    case PrimitiveRow::ringDiameter:
        if (torus) torus->major = half;
        break;
    case PrimitiveRow::tubeDiameter:
        if (torus) torus->minor = half;
        break;
    case PrimitiveRow::coilDiameter:
        if (coil) coil->radius = half;
        break;
    case PrimitiveRow::coilTurns:
        if (coil) coil->turns = std::max(v, minCoilTurns);
        break;
    case PrimitiveRow::coilPitch:
        // The pitch is stored as typed, with no lower bound, unlike the other coil rows.
        if (coil) coil->pitch = v;
        break;
    case PrimitiveRow::coilSection:
        if (coil) coil->section = half;
        break;
    }
    return kind;
}

} // namespace

void setPrimitive(Editor& editor, const Kind& kind) {
    updateDraft<Primitive>(editor, [&](Primitive& primitive) { primitive.kind = kind; });
}

// Rejecting a value that is not finite here matters because std::max in withRow does not reliably
// filter out NaN.
void setPrimitiveValue(Editor& editor, PrimitiveRow row, double value) {
    if (!std::isfinite(value)) return;
    updateDraft<Primitive>(editor, [&](Primitive& primitive) { primitive.kind = withRow(primitive.kind, row, value); });
}

void setGearValue(Editor& editor, GearRow row, double value) {
    if (!std::isfinite(value)) return;
    commandHooks().changeGearSystem(editor, true, [&](GearSystem& gears) {
        switch (row) {
        case GearRow::module:
            gears.module = std::clamp(value, GearSystem::moduleRange.first, GearSystem::moduleRange.second);
            break;
        case GearRow::width:
            gears.width = std::clamp(value, GearSystem::widthRange.first, GearSystem::widthRange.second);
            break;
        // Writing a diameter also picks the kind of axle: this row makes it a pin, and the rod row
        // below makes it a hole, whichever it was before. Both are held to 1 to 20 mm, so 25
        // becomes 20.
        case GearRow::pinDiameter: gears.axle = {GearSystem::Axle::Pin{std::clamp(value, minAxle, maxAxle)}}; break;
        case GearRow::rodDiameter: gears.axle = {GearSystem::Axle::Hole{std::clamp(value, minAxle, maxAxle)}}; break;
        }
    });
}

void setGearFit(Editor& editor, Fit fit) {
    commandHooks().changeGearSystem(editor, true, [&](GearSystem& gears) { gears.fit = fit; });
}

// Switches the input teeth between a fixed number and none. Fixing them starts from the first gear
// of the layout, so a layout whose first gear has 32 teeth gives 32; without a layout, or with one
// that has no gears, it gives 20.
void setGearTeethSet(Editor& editor, bool set) {
    const auto& open = editor.command.get();
    const auto* draft = open ? draftAs<GearSystem>(*open) : nullptr;
    if (!draft) return;
    std::optional<int> teeth;
    if (set) {
        // The layout the user sees: the hand-edited one, else the one last solved.
        const auto layout = draft->layout ? draft->layout : commandHooks().gearLayout(editor);
        teeth = layout && !layout->gears.empty() ? layout->gears.front().teeth : defaultInputTeeth;
    }
    // The count was worked out before this call and is empty when switching off, which clears the
    // stored teeth. The shaft selection is dropped afterwards in both cases.
    commandHooks().changeGearSystem(editor, false, [&](GearSystem& gears) { gears.input.teeth = teeth; });
    editor.selectedShaft = std::nullopt;
}

// The phase and the axis position take any finite number, negative ones included. The other rows
// are clamped: a rim of -3 becomes 0 and a line width of 0.1 becomes 0.4.
void setFlowLinesValue(Editor& editor, FlowLinesRow row, double value) {
    if (!std::isfinite(value)) return;
    changeFlowLines(editor, [&](FlowLines& lines) {
        switch (row) {
        case FlowLinesRow::phase: lines.phase = value; break;
        case FlowLinesRow::lineWidth: lines.lineWidth = std::clamp(value, minLineWidth, maxWidthOrThickness); break;
        case FlowLinesRow::thickness: lines.thickness = std::clamp(value, minThickness, maxWidthOrThickness); break;
        case FlowLinesRow::rimBottom: lines.rimBottom = std::clamp(value, 0.0, maxRim); break;
        case FlowLinesRow::rimTop: lines.rimTop = std::clamp(value, 0.0, maxRim); break;
        case FlowLinesRow::detail: lines.detail = std::clamp(value, minDetail, maxDetail); break;
        case FlowLinesRow::axisX: lines.position.x = value; break;
        case FlowLinesRow::axisY: lines.position.y = value; break;
        }
    });
}

void setFlowLinesProfile(Editor& editor, std::string formula) {
    // The formula is moved into the draft and not copied, so this callback may run only once per
    // call; a second run would store whatever the move left behind. The path setter below follows
    // the same rule.
    changeFlowLines(editor, [&](FlowLines& lines) { lines.profile = std::move(formula); });
}

void setFlowLinesPath(Editor& editor, std::string formula) {
    changeFlowLines(editor, [&](FlowLines& lines) { lines.path = std::move(formula); });
}

void setFlowLinesCrossing(Editor& editor, bool crossing) {
    changeFlowLines(editor, [&](FlowLines& lines) { lines.crossing = crossing; });
}

void setFlowLinesSide(Editor& editor, ThicknessSide side) {
    changeFlowLines(editor, [&](FlowLines& lines) { lines.side = side; });
}

} // namespace Quarvel
