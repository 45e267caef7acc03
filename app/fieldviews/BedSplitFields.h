#pragma once
// The rows of a split into pieces that each fit the printer: the printer, the largest piece, the
// pieces per axis, the connectors lining the pieces up, labels, the pieces shown apart, and what
// the last build made of it.
#include <optional>
#include <string>
#include <vector>

#include "app/panels/PanelRows.h"
#include "core/document/Project.h"
#include "core/document/Split.h"

namespace Quarvel {

class Editor;
struct Command;

std::vector<PanelRow> bedSplitFields(Editor& editor, const Command& command, const TolvaCore::Split& split);
/// Pins or magnets; a connector's size, depth, fit and count.
std::vector<PanelRow> connectorFields(Editor& editor, const TolvaCore::Project& project,
                                      const std::optional<TolvaCore::SplitConnector>& connector);

/// "6 pieces, each up to 240 × 198 × 250 mm, 14 pins."
std::string piecesCaption(const TolvaCore::BedLayout& layout, TolvaCore::SplitConnector::Kind kind);
/// "0.2 mm all round: a Ø 2.15 mm hole. Slides and turns by hand."
std::string fitCaption(const TolvaCore::SplitConnector& connector, const TolvaCore::FitSettings& fits);

} // namespace Quarvel
