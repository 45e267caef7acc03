#pragma once
// Data to 3D: a table file becomes a data body draft, kept with the project as an attachment,
// with a first cell size fitted to the table; the settings its panel rows change; and the
// warning shown when the body would be slow to build.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/formula/DataBodies.h"
#include "core/formula/DataBody.h"
#include "core/formula/DataTable.h"

namespace Quarvel {

class Editor;

/// Opens the command on a table file, given its name and bytes; bytes that are not UTF-8 are
/// read as they come. Throws `DataTable::Failure` before anything changes.
void startDataBody(Editor& editor, const std::string& file, const std::vector<uint8_t>& bytes);
/// The table of the open data draft, from the command's file or the project's; none when it
/// cannot be read.
std::optional<TolvaCore::DataTable> draftDataTable(const Editor& editor);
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
