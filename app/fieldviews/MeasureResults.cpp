/*
 * Turns the picks of the measure command into result rows. Exactly two picks put the distance rows
 * first, and the last pick then supplies the rows of its body. The figures are worked out afresh
 * from the editor's current result, so a pick whose body is no longer in it adds no body rows.
 * Volume is converted to cm³ once, and both the weight and the filament length follow from that
 * number. The material picker writes to the open command, which is where the choice lives.
 */
#include "app/fieldviews/MeasureResults.h"

#include <cmath>
#include <numbers>

#include "app/commands/CommandModel.h"
#include "app/commands/NumberText.h"
#include "app/editor/Editor.h"

namespace Quarvel {

using namespace TolvaCore;
using TolvaKernel::Vec3;

namespace {

struct Material {
    PrintMaterial material;
    /// g/cm³.
    double density;
};
// The picker's entries come in this order and its index goes straight into this table, so the
// names and densities cannot drift apart.
constexpr Material materials[] = {{PrintMaterial::pla, 1.24}, {PrintMaterial::petg, 1.27},
                                  {PrintMaterial::abs, 1.04}, {PrintMaterial::asa, 1.07},
                                  {PrintMaterial::tpu, 1.21}, {PrintMaterial::nylon, 1.14}};
// One metre of 1.75 mm filament, cm³.
const double filamentPerMetre = std::numbers::pi * 0.875 * 0.875;
// Two face normals this close to parallel (|n1 · n2| against 1) count as parallel faces.
constexpr double parallelTolerance = 1e-6;
// Less overhang than this, mm², reads as none.
constexpr double noOverhang = 1;
constexpr double mm3PerCm3 = 1000;

std::string mm(double value) { return formatNumber(value) + " mm"; }

// The gap between two parallel flat faces, or none.
std::optional<double> faceGap(const Editor& editor, const MeasurePick& a, const MeasurePick& b) {
    const BodyResult* bodyA = editor.result->body(a.body);
    const BodyResult* bodyB = editor.result->body(b.body);
    if (!bodyA || !bodyB) return std::nullopt;
    const auto planeA = bodyA->shape->plane(a.face);
    const auto planeB = bodyB->shape->plane(b.face);
    if (!planeA || !planeB) return std::nullopt;
    const double along = dot(planeA->normal, planeB->normal);
    // The inner abs accepts faces that look the same way as well as faces that look at each other.
    // The test needs normals of length one, and its negated form also turns away a NaN.
    if (!(std::abs(std::abs(along) - 1) < parallelTolerance)) return std::nullopt;
    // Projecting onto the normal drops any sideways offset: origins (0, 0, 0) and (5, 7, 10) with
    // a normal along z give 10.
    return std::abs(dot(planeA->normal, planeB->origin - planeA->origin));
}

std::vector<PanelRow> distanceRows(const Editor& editor, const MeasurePick& a, const MeasurePick& b) {
    const Vec3 d = b.point - a.point;
    std::vector<PanelRow> rows{
        result({"Distance", mm(length(d)), true}),
        result({"ΔX, ΔY, ΔZ",
                formatNumber(std::abs(d.x)) + ", " + formatNumber(std::abs(d.y)) + ", " + mm(std::abs(d.z))}),
    };
    if (const auto gap = faceGap(editor, a, b)) rows.push_back(result({"Between the faces", mm(*gap)}));
    return rows;
}

std::vector<PanelRow> bodyRows(Editor& editor, const Command& command, const MeasurePick& pick) {
    const BodyResult* body = editor.result->body(pick.body);
    if (!body) return {};
    const TolvaKernel::Shape& shape = *body->shape;
    std::vector<PanelRow> rows;
    // A cylindrical face shows its diameter in place of an area. For other faces the index is
    // checked first, as it is used to look into the face list.
    if (const auto cylinder = shape.cylinder(pick.face))
        rows.push_back(result({"Round face", "Ø " + mm(2 * cylinder->radius)}));
    else if (pick.face >= 0 && pick.face < shape.faceCount())
        rows.push_back(result({"Face area", formatNumber(shape.faces()[size_t(pick.face)]->area()) + " mm²"}));
    const auto bounds = shape.bounds();
    const Vec3 extent = bounds.max - bounds.min;
    rows.push_back(result(
        {editor.bodyName(pick.body), formatNumber(extent.x) + " × " + formatNumber(extent.y) + " × " + mm(extent.z)}));
    const double volume = shape.volume() / mm3PerCm3;
    rows.push_back(result({"Volume", formatNumber(volume) + " cm³"}));

    std::vector<std::string> names;
    // A material missing from the table leaves this at 0, so the first entry is shown and its
    // density used.
    int chosen = 0;
    for (const Material& m : materials) {
        if (m.material == command.material) chosen = int(names.size());
        names.emplace_back(rawValue(m.material));
    }
    rows.push_back(picker({"Material", std::move(names), chosen, false, [&editor](int index) {
                               // The callback runs later, when the command may have closed, and
                               // the edit below dereferences it.
                               if (!editor.command.get()) return;
                               editor.command.modify(
                                   [&](std::optional<Command>& c) { c->material = materials[size_t(index)].material; });
                           }}));
    // A 20 mm cube is 8 cm³: in PLA 8 × 1.24 = 9.92 g, and at about 2.405 cm³ per metre some 3.33
    // m of filament.
    const double grams = volume * materials[size_t(chosen)].density;
    const double metres = volume / filamentPerMetre;
    rows.push_back(result({"Solid weight", formatNumber(grams) + " g · " + formatNumber(metres) + " m of 1.75 mm"}));

    rows.push_back(result({"Overhangs", overhangText(editor.overhangArea(*body), editor.overhangLimit.get())}));
    rows.push_back(note("weight", {"Slicers print with infill, so the real weight is lower than solid."}));
    return rows;
}

} // namespace

std::string overhangText(double area, double limit) {
    // The cast cuts the fraction off, so a limit of 45.9 reads as 45°.
    const std::string past = " past " + std::to_string(int64_t(limit)) + "°";
    return area < noOverhang ? "None" + past : formatNumber(area) + " mm²" + past;
}

std::vector<PanelRow> measureResults(Editor& editor, const Command& command) {
    const std::vector<MeasurePick>& picks = command.measured;
    if (picks.empty()) return {};
    std::vector<PanelRow> rows;
    if (picks.size() == 2) rows = distanceRows(editor, picks[0], picks[1]);
    std::ranges::move(bodyRows(editor, command, picks.back()), std::back_inserter(rows));
    return rows;
}

} // namespace Quarvel
