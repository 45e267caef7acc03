#pragma once
// The rows of a split along sketch curves: the curves, the kind and size of the printed locks, the
// gap between the parts, how the locks are spaced, the pieces shown apart, and the selected lock
// or a summary of the locks the last build placed.
#include <string>
#include <vector>

#include "app/panels/PanelRows.h"
#include "core/document/Split.h"
#include "core/print/SplitLayout.h"

namespace Quarvel {

class Editor;
struct Command;

std::vector<PanelRow> splitFields(Editor& editor, const Command& command, const TolvaCore::Split& split);

/// "3 curves of Sketch 1", or the sketch's name alone for a whole sketch.
std::string curvesText(const Editor& editor, const TolvaCore::Split& split);
/// Locks per edge: rounded half away from zero and bounded to 0...20.
void setLocksPerEdge(TolvaCore::Split& split, double typed);
/// "5 locks, 2 left out (red). Click a head to flip it, …", or that there is no room for locks.
std::string locksSummary(const TolvaCore::SplitLayout& preview);
/// "Show apart": the pieces drawn apart, which only regenerates.
PanelRow showApartRow(Editor& editor, const Command& command);

} // namespace Quarvel
