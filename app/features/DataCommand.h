#pragma once
// Data to 3D: a table file becomes a data body draft, kept with the project as an attachment,
// with a first cell size fitted to the table; the settings its panel rows change; and the
// warning shown when the body would be slow to build.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/formula/DataBodies.h"
#include "core/formula/DataBody.h"
#include "core/formula/DataTable.h"

namespace Quarvel {

class Editor;

/// Opens the command on a table file, given its name and bytes; bytes that are not UTF-8 are
/// repaired. Throws `DataTable::Failure` before anything changes.
void startDataBody(Editor& editor, const std::string& file, const std::vector<uint8_t>& bytes);
/// What startDataBody reads, read on any thread under its cancellation, and the change that
/// opens the command on it, to be made on the main thread.
std::function<void()> readDataBody(Editor& editor, const std::vector<uint8_t>& bytes, const std::string& file);
/// The table of the open data draft, from the command's file or the project's, read once and
/// shared; none when it cannot be read.
std::shared_ptr<const TolvaCore::DataTable> draftDataTable(const Editor& editor);
std::optional<TolvaCore::DataBodies::Estimate> dataBodyEstimate(const Editor& editor);
/// "A big model: about 123 000 faces. Each change takes about 2 min to build. " and the hint.
std::string bigModelEstimate(int64_t faces, const std::string& hint, double seconds);
/// The warning for a body estimated to take two seconds or more, with the hint for its kind.
std::optional<std::string> bigModelWarning(const TolvaCore::DataBody& body,
                                           const TolvaCore::DataBodies::Estimate& estimate);

void setDataBodyKind(Editor& editor, TolvaCore::DataBody::Kind kind);
/// 0.1…100 mm.
void setDataBodyCell(Editor& editor, double value);
/// At least 0 mm.
void setDataBodyGap(Editor& editor, double value);
/// At least 0.2 mm.
void setDataBodyDiameter(Editor& editor, double value);
/// At least 0.1 mm.
void setDataBodyHeight(Editor& editor, double value);
/// At least 0 mm.
void setDataBodyBase(Editor& editor, double value);
void setDataBodyLogScale(Editor& editor, bool on);
void setDataBodyMissing(Editor& editor, TolvaCore::DataBody::Missing missing);
/// Back on the xy plane at the origin as a body of its own.
void resetDataBodyPlacement(Editor& editor);
void setDataBodyX(Editor& editor, double value);
void setDataBodyY(Editor& editor, double value);

} // namespace Quarvel
