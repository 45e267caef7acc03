#pragma once
// The edits behind the split field views and the placement rows of the Place Copies field view.
// Each bounds the value a control delivers and hands a change of one field to the operation that
// owns the record; a number that is not finite changes nothing.
#include <cstdint>
#include <optional>
#include <vector>

#include "core/document/Split.h"

namespace Quarvel {

class Editor;

enum class SplitRow { clearance, every, minWall, cornerRound };
/// Clearance 0 to 1 mm (a clearance preset is typed the same way), a lock every twice the lock
/// size or more, minimum wall 1 to 10 mm, corner round 0 to 2 mm.
void setSplitValue(Editor& editor, SplitRow row, double value);
void setSplitLock(Editor& editor, TolvaCore::Split::Lock lock);
/// None is "Custom": the typed clearance.
void setSplitFit(Editor& editor, std::optional<TolvaCore::Fit> fit);
/// On leaves the gap along the whole cut, off around the locks only.
void setSplitGapAlongWholeCut(Editor& editor, bool on);
/// "Count" (true) gives one lock, "Spacing" one every 40 mm, whatever was set before.
void setSplitPlacementCount(Editor& editor, bool count);
void setSplitTabSide(Editor& editor, TolvaCore::Split::TabSide side);
void setSplitExtendOpenEnds(Editor& editor, bool on);

/// The typed numbers of a grid or surface placement. Each makes the placement that case from the
/// values it keeps: columns and rows are rounded into 1 to 2000, grid spacings at least 0.1 mm,
/// a surface spacing at least 0.5 mm, the inset from the edges at least 0.
enum class PlacementRow { columns, rows, spacingX, spacingY, surfaceSpacing, edgeMargin };
void setPlacementValue(Editor& editor, PlacementRow row, double value);
/// A surface placement on the same body, spacing and inset with these faces.
void setPlacementFaces(Editor& editor, std::vector<int64_t> faces);

} // namespace Quarvel
