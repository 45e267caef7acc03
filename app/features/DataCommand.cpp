#include "app/features/DataCommand.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "app/commands/Commands.h"
#include "app/editor/Editor.h"
#include "app/features/FeaturesInternal.h"

namespace Quarvel {

using namespace TolvaCore;

namespace {

// The first cell is this many millimetres over the table's longer side, to a tenth, kept within
// the range; cells this small stand without a gap.
constexpr double startWidth = 150;
constexpr RowRange startCell{0.5, 20};
constexpr double cellSteps = 10;
constexpr double gaplessBelow = 2;
constexpr double startHeight = 40;
// Positive values spanning this many powers of ten suggest a logarithmic scale.
constexpr double logOrders = 3;
// A body estimated to build this long or longer gets the warning, seconds.
constexpr double slowBuild = 2;
constexpr int64_t manyFaces = 10000;
constexpr double secondsPerMinute = 60;
// The attachment of a table file whose name is nothing but dots.
constexpr std::string_view unnamedTable = "table";

// The file's own name without any folder or leading dots, so that it can only name an
// attachment inside the project.
std::string plainFileName(const std::string& file) {
    const auto slash = file.find_last_of("/\\");
    const std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
    const auto first = name.find_first_not_of('.');
    return first == std::string::npos ? std::string(unnamedTable) : name.substr(first);
}

std::string stemOf(const std::string& name) {
    const auto dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

} // namespace

std::function<void()> readDataBody(Editor& editor, const std::vector<uint8_t>& bytes, const std::string& file) {
    const std::string name = plainFileName(file);
    // Read under the file's own name: the rebuilds find it read already unless another
    // attachment of the project has that name.
    auto table = DataBodies::table(name, bytes);
    DataBody body;
    body.name = stemOf(name);
    size_t n = std::max(table->rowCount(), table->columnCount());
    if (n < 2) n = 1;
    body.cell = startCell(std::round(startWidth / double(n) * cellSteps) / cellSteps);
    body.height = startHeight;
    if (body.cell < gaplessBelow) body.gap = 0;
    body.logScale = table->spansOrders(logOrders);
    // Shared, so that the change stays copyable without copying the file.
    SharedBytes data(bytes);
    return [&editor, name, body = std::move(body), data, table] {
        if (editor.command.get()) editor.cancelCommand();
        if (editor.mode->sketchID()) editor.leaveSketch();
        DataBody placed = body;
        placed.file = editor.project->attachmentName(name);
        Command command;
        command.kind = Command::Kind::data;
        // The click that places the body on a face or an origin plane is taken while the plane
        // is the active input.
        command.activeField = Command::Field::plane;
        command.attachment = CommandAttachment{placed.file, data};
        command.dataTable = table;
        command.draft =
            Feature{UUID::random(), editor.project->nextName(placed.name), false, std::move(placed), std::nullopt};
        begin(editor, std::move(command));
    };
}

void startDataBody(Editor& editor, const std::string& file, const std::vector<uint8_t>& bytes) {
    readDataBody(editor, bytes, file)();
}

std::shared_ptr<const DataTable> draftDataTable(const Editor& editor) {
    const auto& open = editor.command.get();
    const DataBody* body = open ? draftAs<DataBody>(*open) : nullptr;
    if (!body) return nullptr;
    if (open->attachment && open->attachment->name == body->file) return open->dataTable;
    const auto stored = editor.project->attachments.find(body->file);
    if (stored == editor.project->attachments.end()) return nullptr;
    try {
        return DataBodies::table(body->file, stored->second);
    } catch (const DataTable::Failure&) {
        return nullptr;
    }
}

std::optional<DataBodies::Estimate> dataBodyEstimate(const Editor& editor) {
    const auto table = draftDataTable(editor);
    if (!table) return std::nullopt;
    return DataBodies::estimate(*draftAs<DataBody>(*editor.command.get()), *table);
}

std::string bigModelEstimate(int64_t faces, const std::string& hint, double seconds) {
    const std::string facesPart =
        faces < manyFaces ? std::to_string(faces) : std::to_string(int64_t(std::round(double(faces) / 1000))) + " 000";
    const std::string timePart = seconds < secondsPerMinute
                                     ? std::to_string(int64_t(std::round(seconds))) + " s"
                                     : std::to_string(int64_t(std::round(seconds / secondsPerMinute))) + " min";
    return "A big model: about " + facesPart + " faces. Each change takes about " + timePart + " to build. " + hint;
}

std::optional<std::string> bigModelWarning(const DataBody& body, const DataBodies::Estimate& estimate) {
    if (!(estimate.seconds >= slowBuild)) return std::nullopt;
    const std::string hint = body.kind == DataBody::Kind::bars ? "Bigger cells, or Surface, build faster."
                                                               : "A smaller table builds faster.";
    return bigModelEstimate(estimate.faces, hint, estimate.seconds);
}

void setDataBodyKind(Editor& editor, DataBody::Kind kind) { setDraftField(editor, &DataBody::kind, kind); }
void setDataBodyCell(Editor& editor, double value) { setDraftNumber(editor, &DataBody::cell, value, {0.1, 100}); }
void setDataBodyGap(Editor& editor, double value) { setDraftNumber(editor, &DataBody::gap, value, {.lo = 0}); }
void setDataBodyDiameter(Editor& editor, double value) {
    setDraftNumber(editor, &DataBody::diameter, value, {.lo = 0.2});
}
void setDataBodyHeight(Editor& editor, double value) { setDraftNumber(editor, &DataBody::height, value, {.lo = 0.1}); }
void setDataBodyBase(Editor& editor, double value) { setDraftNumber(editor, &DataBody::base, value, {.lo = 0}); }
void setDataBodyLogScale(Editor& editor, bool on) { setDraftField(editor, &DataBody::logScale, on); }
void setDataBodyMissing(Editor& editor, DataBody::Missing missing) {
    setDraftField(editor, &DataBody::missing, missing);
}

void resetDataBodyPlacement(Editor& editor) {
    updateDraft<DataBody>(editor, [](DataBody& body) {
        body.plane = PlaneRef::standard(StandardPlane::xy);
        body.position = {0, 0};
        body.mode = ResultMode::newBody;
        body.target = std::nullopt;
    });
}

void setDataBodyX(Editor& editor, double value) {
    if (std::isfinite(value)) updateDraft<DataBody>(editor, [&](DataBody& body) { body.position.x = value; });
}

void setDataBodyY(Editor& editor, double value) {
    if (std::isfinite(value)) updateDraft<DataBody>(editor, [&](DataBody& body) { body.position.y = value; });
}

} // namespace Quarvel
