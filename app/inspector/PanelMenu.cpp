#include "app/inspector/PanelMenu.h"

#include <QMenu>

#include "app/icons/Symbol.h"

namespace Quarvel {

void fillMenu(QMenu& menu, const std::vector<MenuEntry>& entries) {
    for (const MenuEntry& entry : entries) {
        if (entry.role == MenuEntry::Role::divider) {
            menu.addSeparator();
            continue;
        }
        if (!entry.act) {
            menu.addSection(QString::fromStdString(entry.title));
            continue;
        }
        QAction* action = menu.addAction(QString::fromStdString(entry.title));
        if (!entry.symbol.empty()) action->setIcon(symbolIcon(entry.symbol));
        // The menu closes before the action runs, so an entry may rebuild the panel it came from.
        QObject::connect(action, &QAction::triggered, &menu, [act = entry.act] { act(); });
    }
}

} // namespace Quarvel
