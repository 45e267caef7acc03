#pragma once
// Context menus and menu buttons of the panels, filled from their toolkit-free entries.
#include <vector>

#include "app/panels/MenuEntry.h"

class QMenu;

namespace Quarvel {

/// Adds the entries to `menu`: an entry without an action heads a section, a named symbol shows
/// as the entry's icon. Qt menus have no destructive role: "Delete" reads as itself.
void fillMenu(QMenu& menu, const std::vector<MenuEntry>& entries);

} // namespace Quarvel
