// Rows of Data to 3D: what the table holds, a warning when the body would be slow to build, and
// how the numbers become bars, a surface or columns and where the body stands.
#include "app/commands/CommandHooks.h"
#include "app/commands/NumberText.h"
#include "app/features/DataCommand.h"
#include "app/panels/PanelKindsInternal.h"
#include "app/scripts/SmartObjectCommands.h"

namespace Quarvel {

using namespace TolvaCore;
using Field = Command::Field;

namespace {

constexpr auto logHelp = "Heights from the logarithm of the values, for data spanning many orders of size";

// "12 rows × 3 columns, values 0.5 to 20".
std::string tableSummary(const DataTable& table) {
    const auto range = table.range();
    return std::to_string(table.rowCount()) + " rows × " + std::to_string(table.columnCount()) + " columns, values " +
           (range ? formatNumber(range->first) + " to " + formatNumber(range->second) : "no numbers");
}

} // namespace

// Each row pairs a value read now from the draft with a closure that writes through a setter. The
// closures hold only the editor, not `data`, so they don't depend on this record staying in place
// until the user edits. A draft that is no data body gives no rows.
std::vector<PanelRow> dataRows(Editor& editor, const Command& command) {
    const auto* data = draftRecord<DataBody>(command);
    if (!data) return {};
    std::vector<PanelRow> rows;
    if (const auto table = commandHooks().draftDataTable(editor)) rows.push_back(note("table", {tableSummary(*table)}));
    // Two answers can each be missing: the hook may have no estimate, and `bigModelWarning` may
    // find nothing to warn of. Only when both are there does the warning appear, under the table's
    // line.
    if (const auto estimate = commandHooks().dataBodyEstimate(editor))
        if (auto warning = bigModelWarning(*data, *estimate))
            rows.push_back(note("estimate", {std::move(*warning), NoteRow::Style::warning, "hourglass"}));
    const bool columns = data->kind == DataBody::Kind::columns;
    // The picker shows the kind by its enum number but sets it through the array, so
    // `allDataBodyKinds` must list the kinds in enum order from 0. Otherwise it would show one
    // kind and store another.
    rows.push_back(picker({"As", titles(allDataBodyKinds), int(data->kind), false,
                           [&editor](int chosen) { setDataBodyKind(editor, allDataBodyKinds[size_t(chosen)]); }}));
    // The same stored `cell` under both labels: for columns it is read as millimetres for each
    // unit of the data, for the other kinds as the size of a cell.
    rows.push_back(value({columns ? "mm per unit" : "Cell", data->cell, "mm", true,
                          [&editor](double v) { setDataBodyCell(editor, v); }}));
    if (data->kind == DataBody::Kind::bars)
        rows.push_back(value({"Gap", data->gap, "mm", true, [&editor](double v) { setDataBodyGap(editor, v); }}));
    if (columns)
        rows.push_back(
            value({"Diameter", data->diameter, "mm", true, [&editor](double v) { setDataBodyDiameter(editor, v); }}));
    rows.push_back(value({"Tallest", data->height, "mm", true, [&editor](double v) { setDataBodyHeight(editor, v); }}));
    rows.push_back(value({"Base", data->base, "mm", true, [&editor](double v) { setDataBodyBase(editor, v); }}));
    rows.push_back(
        toggle({"Log scale", data->logScale, logHelp, [&editor](bool on) { setDataBodyLogScale(editor, on); }}));
    // The rule of the "As" picker holds here too: `allDataMissings` must follow the enum's order
    // from 0.
    rows.push_back(picker({"Missing values", titles(allDataMissings), int(data->missing), false,
                           [&editor](int chosen) { setDataBodyMissing(editor, allDataMissings[size_t(chosen)]); }}));
    // Never cleared: clearing stands the body back on the XY plane.
    rows.push_back(
        selection({"Stand on", describePlacement(editor, data->plane), false, command.activeField == Field::plane,
                   activator(editor, Field::plane), [&editor] { resetDataBodyPlacement(editor); }}));
    rows.push_back(
        value({"Place at X", data->position.x, "mm", true, [&editor](double v) { setDataBodyX(editor, v); }}));
    rows.push_back(
        value({"Place at Y", data->position.y, "mm", true, [&editor](double v) { setDataBodyY(editor, v); }}));
    rows.push_back(operationRow(editor, data->mode));
    rows.push_back(note("order", {"First row at the back, first column on the left."}));
    return rows;
}

} // namespace Quarvel
