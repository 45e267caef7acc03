#pragma once
// Names of steps, bodies and objects as the window shows them. Laying out a name of megabytes, as
// a damaged or hostile file may hold, would stall the window, so every label, row, menu entry and
// message that shows a name shows it cut short; the name itself stays whole.
#include <string>

namespace Quarvel {

/// A name as it is shown: past 24 characters, its first 23 and "…", as the panels are narrow.
std::string shownName(const std::string& name);

/// A name as a field that edits it shows it: whole, so that an edit changes the name itself, up
/// to 1000 characters; a longer one, which nobody typed, as `shownName`.
std::string editedName(const std::string& name);

} // namespace Quarvel
