#pragma once
// The menus that act on one window's editor: the script, library, import and export items of the
// File menu, and the Generate, Inspect and Help menus. Each window builds its own, so every item
// reaches the editor of the window it was chosen in.
#include <QUrl>

#include <functional>

class QMenu;
class QMenuBar;

namespace Quarvel {

class Editor;

/// Opens a web address in the user's browser; false when nothing took it. Replaceable in tests.
std::function<bool(const QUrl&)>& urlOpener();
/// The product's support page and its feature-request form, as set when the program was built.
const QUrl& supportAddress();
const QUrl& featureRequestAddress();

/// Adds the script, library, import and export items to `file`.
void addFileItems(QMenu& file, Editor& editor);
/// Adds the Generate, Inspect and Help menus to `bar`.
void addEditorMenus(QMenuBar& bar, Editor& editor);

} // namespace Quarvel
