/*
 * Shows the measurements of a primitive and its position, and writes typed numbers back to the
 * open draft. The rows depend on the kind of primitive held. Most sizes pass through
 * setPrimitiveValue with a tag for the field, while a box side replaces the whole box. Position
 * edits go through editPrimitive, which acts only if the draft's operation is a primitive.
 */
#include "app/fieldviews/PrimitiveFields.h"

#include "app/commands/Commands.h"
#include "app/fieldviews/FieldValues.h"
#include "app/panels/ShapeFieldEdits.h"

namespace Quarvel {

using namespace TolvaCore;
using Kind = Primitive::Kind;

namespace {

// The smallest box side, mm.
constexpr double smallestSide = 0.01;

// get_if yields null for another kind of operation, and the edit is then skipped.
void editPrimitive(Editor& editor, const std::function<void(Primitive&)>& edit) {
    modifyDraftOperation(editor, [&](FeatureOperation& operation) {
        if (auto* primitive = std::get_if<Primitive>(&operation.value)) edit(*primitive);
    });
}

// `shown` is already in the form the user reads, such as a doubled radius. The typed number is
// passed on in that same form, with `row` telling which size it belongs to.
PanelRow sizeRow(Editor& editor, const std::string& title, double shown, const std::string& unit, PrimitiveRow row) {
    return value({title, shown, unit, true, [&editor, row](double v) { setPrimitiveValue(editor, row, v); }});
}

// A box's side: the box shown with one side typed.
PanelRow sideRow(Editor& editor, const std::string& title, const Kind::Box& box, int axis) {
    // The box is captured by value, so the two sides not typed keep the lengths they had when the
    // row was built.
    return value({title, box.size[axis], "mm", true, [&editor, box, axis](double v) {
                      Kind::Box next = box;
                      // A typed 0 or a negative number becomes 0.01 mm, so the box keeps some
                      // thickness.
                      next.size[axis] = atLeast(v, smallestSide);
                      setPrimitive(editor, {next});
                  }});
}

std::vector<PanelRow> kindRows(Editor& editor, const Kind& kind) {
    using R = PrimitiveRow;
    // Exactly one branch is compiled in for each kind. A new kind needs its own, because nothing
    // is returned after the last one.
    return std::visit(
        [&](const auto& k) -> std::vector<PanelRow> {
            using T = std::decay_t<decltype(k)>;
            if constexpr (std::is_same_v<T, Kind::Box>)
                return {sideRow(editor, "Width", k, 0), sideRow(editor, "Depth", k, 1),
                        sideRow(editor, "Height", k, 2)};
            // A radius of 5 is shown as a diameter of 10; the same doubling applies to the sphere,
            // torus and coil below.
            if constexpr (std::is_same_v<T, Kind::Cylinder>)
                return {sizeRow(editor, "Diameter", 2 * k.radius, "mm", R::cylinderDiameter),
                        sizeRow(editor, "Height", k.height, "mm", R::cylinderHeight)};
            if constexpr (std::is_same_v<T, Kind::Sphere>)
                return {sizeRow(editor, "Diameter", 2 * k.radius, "mm", R::sphereDiameter)};
            if constexpr (std::is_same_v<T, Kind::Torus>)
                return {sizeRow(editor, "Ring Ø", 2 * k.major, "mm", R::ringDiameter),
                        sizeRow(editor, "Tube Ø", 2 * k.minor, "mm", R::tubeDiameter)};
            if constexpr (std::is_same_v<T, Kind::Coil>)
                return {sizeRow(editor, "Diameter", 2 * k.radius, "mm", R::coilDiameter),
                        sizeRow(editor, "Turns", k.turns, "", R::coilTurns),
                        sizeRow(editor, "Pitch", k.pitch, "mm", R::coilPitch),
                        sizeRow(editor, "Section Ø", 2 * k.section, "mm", R::coilSection)};
        },
        kind.value);
}

} // namespace

void setPosition(Editor& editor, TolvaKernel::Vec2 position) {
    editPrimitive(editor, [&](Primitive& primitive) { primitive.position = position; });
}

std::vector<PanelRow> primitiveFields(Editor& editor, const Primitive& primitive) {
    std::vector<PanelRow> rows = kindRows(editor, primitive.kind);
    // Each callback stores a whole position, so it carries the other coordinate along from this
    // copy: typing x = 12 at (3, 4) stores (12, 4).
    const TolvaKernel::Vec2 at = primitive.position;
    rows.push_back(value({"Position X", at.x, "mm", true, [&editor, at](double x) {
                              setPosition(editor, {x, at.y});
                          }}));
    rows.push_back(value({"Position Y", at.y, "mm", true, [&editor, at](double y) {
                              setPosition(editor, {at.x, y});
                          }}));
    return rows;
}

} // namespace Quarvel
