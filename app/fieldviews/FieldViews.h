#pragma once
// The field views of the larger tools, as the command panel embeds them: the rows for the open
// command, or none for a command whose rows the panel lays out itself.
#include <optional>
#include <vector>

#include "app/panels/PanelRows.h"

namespace Quarvel {

class Editor;
struct Command;

std::optional<std::vector<PanelRow>> fieldViewRows(Editor& editor, const Command& command);

} // namespace Quarvel
