#include "app/fieldviews/PrimitiveFields.h"

#include "app/commands/Commands.h"
#include "app/fieldviews/FieldValues.h"

namespace Quarvel {

using namespace TolvaCore;
using Kind = Primitive::Kind;

namespace {

// The smallest size a primitive takes, mm, and the fewest turns of a coil.
constexpr double smallestSize = 0.01, fewestTurns = 0.25;

double size(double typed) { return atLeast(typed, smallestSize); }
double radius(double typedDiameter) { return atLeast(typedDiameter / 2, smallestSize); }

void editPrimitive(Editor& editor, const std::function<void(Primitive&)>& edit) {
    modifyDraftOperation(editor, [&](FeatureOperation& operation) {
        if (auto* primitive = std::get_if<Primitive>(&operation.value)) edit(*primitive);
    });
}

// A size row: the typed value written by `write` into the kind shown.
template <class Shape>
PanelRow sizeRow(Editor& editor, const std::string& title, double shown, const std::string& unit, Shape current,
                 void (*write)(Shape&, double)) {
    return value({title, shown, unit, true, [&editor, current, write](double typed) {
                      Shape next = current;
                      write(next, typed);
                      setPrimitive(editor, Kind{next});
                  }});
}

std::vector<PanelRow> kindRows(Editor& editor, const Kind& kind) {
    using Box = Kind::Box;
    using Cylinder = Kind::Cylinder;
    using Sphere = Kind::Sphere;
    using Torus = Kind::Torus;
    using Coil = Kind::Coil;
    return std::visit(
        [&](const auto& k) -> std::vector<PanelRow> {
            using T = std::decay_t<decltype(k)>;
            if constexpr (std::is_same_v<T, Box>)
                return {
                    sizeRow<Box>(editor, "Width", k.size.x, "mm", k, [](Box& b, double v) { b.size.x = size(v); }),
                    sizeRow<Box>(editor, "Depth", k.size.y, "mm", k, [](Box& b, double v) { b.size.y = size(v); }),
                    sizeRow<Box>(editor, "Height", k.size.z, "mm", k, [](Box& b, double v) { b.size.z = size(v); })};
            if constexpr (std::is_same_v<T, Cylinder>)
                return {sizeRow<Cylinder>(editor, "Diameter", 2 * k.radius, "mm", k,
                                          [](Cylinder& c, double v) { c.radius = radius(v); }),
                        sizeRow<Cylinder>(editor, "Height", k.height, "mm", k,
                                          [](Cylinder& c, double v) { c.height = size(v); })};
            if constexpr (std::is_same_v<T, Sphere>)
                return {sizeRow<Sphere>(editor, "Diameter", 2 * k.radius, "mm", k,
                                        [](Sphere& s, double v) { s.radius = radius(v); })};
            if constexpr (std::is_same_v<T, Torus>)
                return {sizeRow<Torus>(editor, "Ring Ø", 2 * k.major, "mm", k,
                                       [](Torus& t, double v) { t.major = radius(v); }),
                        sizeRow<Torus>(editor, "Tube Ø", 2 * k.minor, "mm", k,
                                       [](Torus& t, double v) { t.minor = radius(v); })};
            if constexpr (std::is_same_v<T, Coil>)
                return {sizeRow<Coil>(editor, "Diameter", 2 * k.radius, "mm", k,
                                      [](Coil& c, double v) { c.radius = radius(v); }),
                        sizeRow<Coil>(editor, "Turns", k.turns, "", k,
                                      [](Coil& c, double v) { c.turns = atLeast(v, fewestTurns); }),
                        // A negative pitch winds the other way.
                        sizeRow<Coil>(editor, "Pitch", k.pitch, "mm", k, [](Coil& c, double v) { c.pitch = v; }),
                        sizeRow<Coil>(editor, "Section Ø", 2 * k.section, "mm", k,
                                      [](Coil& c, double v) { c.section = radius(v); })};
        },
        kind.value);
}

} // namespace

void setPrimitive(Editor& editor, const Kind& kind) {
    editPrimitive(editor, [&](Primitive& primitive) { primitive.kind = kind; });
}

void setPosition(Editor& editor, TolvaKernel::Vec2 position) {
    editPrimitive(editor, [&](Primitive& primitive) { primitive.position = position; });
}

std::vector<PanelRow> primitiveFields(Editor& editor, const Primitive& primitive) {
    std::vector<PanelRow> rows = kindRows(editor, primitive.kind);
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
