/*
 * Fills a given File menu and adds the Generate, Inspect and Help menus to a menu bar. Items that
 * need a file, a panel or a sheet only set a request on the editor; WindowFiles watches several of
 * these requests, clears them and opens the matching panel. Other items start a command directly,
 * and the checkable ones both show and change an editor field. The handlers keep a plain pointer
 * to the editor, so it must outlive the menus.
 */
#include "app/shell/WindowMenus.h"

#include <QDesktopServices>
#include <QMenu>
#include <QMenuBar>

#include "app/commands/CommandHooks.h"
#include "app/commands/GeneratedCommands.h"
#include "app/commands/Measure.h"
#include "app/editor/Editor.h"
#include "core/formula/FlowLines.h"
#include "core/formula/FunctionBody.h"

namespace Quarvel {

namespace {

/// A checkable item showing an editor field; `set` stores the user's choice.
template <class T>
QAction* toggle(QMenu& menu, const QString& title, const Observable<T>& field, std::function<bool()> shown,
                std::function<void(bool)> set) {
    QAction* action = menu.addAction(title);
    action->setCheckable(true);
    action->setChecked(shown());
    // Connected to triggered, which Qt emits for the user's choice but not for setChecked. A field
    // change that updates the check mark therefore does not call `set` again.
    QObject::connect(action, &QAction::triggered, action, std::move(set));
    // The item follows the field, also when something else changes it.
    field.subscribe([action, shown] { action->setChecked(shown()); });
    return action;
}

/// Stores a view aid's new value; the view redraws on every choice, changed or not.
template <class T>
void setViewAid(Editor& editor, Observable<T>& field, T value) {
    // The value is stored before the revision changes, so whatever reacts to the new revision
    // already reads the new value.
    field = std::move(value);
    editor.bumpSceneRevision();
}

} // namespace

// Returned by reference so that the opener can be replaced. The Help items ask for it at each
// click, so a replacement also reaches menus already built.
std::function<bool(const QUrl&)>& urlOpener() {
    static std::function<bool(const QUrl&)> opener = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    return opener;
}

const QUrl& supportAddress() {
    // The macro must be a string literal. Strict parsing leaves a malformed address invalid
    // instead of repairing it.
    static const QUrl url(QStringLiteral(QUARVEL_SUPPORT_URL), QUrl::StrictMode);
    return url;
}

const QUrl& featureRequestAddress() {
    static const QUrl url(QStringLiteral(QUARVEL_FEATURE_REQUEST_URL), QUrl::StrictMode);
    return url;
}

void addFileItems(QMenu& file, Editor& editor) {
    Editor* e = &editor;
    file.addSeparator();
    file.addAction(QObject::tr("R&un Script File…"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R), &file,
                   [e] { e->scriptRequest = ScriptRequest::runFile; });
    // WindowFiles passes over this value and leaves it set; it clears and handles only runFile.
    file.addAction(QObject::tr("Scrip&t Editor"), &file, [e] { e->scriptRequest = ScriptRequest::panel; });
    file.addSeparator();
    file.addAction(QObject::tr("Part &Library…"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L), &file,
                   [e] { e->libraryRequest = true; });
    file.addAction(QObject::tr("&Import STEP, STL or 3MF…"), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_I), &file,
                   [e] { e->importFileRequest = true; });
    file.addAction(QObject::tr("Import &Photo Outline…"), &file, [e] { e->photoFileRequest = true; });
    file.addAction(QObject::tr("&Export…"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E), &file, [e] {
        // WindowFiles opens the export sheet for this preset, unless one is already up or the
        // number being typed cannot be finished.
        e->exportRequest = TolvaCore::Exporter::Preset{TolvaCore::Exporter::Preset::Kind::visible, {}};
    });
}

void addEditorMenus(QMenuBar& bar, Editor& editor) {
    Editor* e = &editor;
    QMenu* generate = bar.addMenu(QObject::tr("&Generate"));
    generate->addAction(QObject::tr("&Data to 3D…"), generate, [e] { e->dataFileRequest = true; });
    // Starts from the first preset, so the list must never be empty; Flow Lines relies on the
    // same.
    generate->addAction(QObject::tr("&Function to Body"), generate,
                        [e] { beginFunctionBody(*e, TolvaCore::FunctionBody::presets().front()); });
    // Without a file the command starts on a generated landscape.
    generate->addAction(QObject::tr("&Map to Body"), generate, [e] { beginMapImport(*e, std::nullopt, {}); });
    generate->addAction(QObject::tr("&Import Map…"), generate, [e] { e->mapFileRequest = true; });
    generate->addAction(QObject::tr("Flow &Lines"), generate,
                        [e] { commandHooks().beginFlowLines(*e, TolvaCore::FlowLines::presets().front()); });
    generate->addSeparator();
    // The hooks are looked up at the click, not when the menu is built.
    generate->addAction(QObject::tr("&Texture"), generate, [e] { commandHooks().startTexture(*e); });
    generate->addAction(QObject::tr("Surface &Waves"), generate, [e] { commandHooks().startSurfaceWaves(*e); });

    QMenu* inspect = bar.addMenu(QObject::tr("&Inspect"));
    inspect->addAction(QObject::tr("&Measure"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I), inspect,
                       [e] { beginMeasure(*e); });
    inspect->addSeparator();
    QAction* printCheck = toggle(
        *inspect, QObject::tr("&Print Check"), e->printCheck, [e] { return e->printCheck.get(); },
        [e](bool on) { e->setPrintCheck(on); });
    // Set on the returned action because toggle takes no shortcut.
    printCheck->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_P));
    toggle(
        *inspect, QObject::tr("Show &Overhangs"), e->showOverhangs, [e] { return e->showOverhangs.get(); },
        [e](bool on) { setViewAid(*e, e->showOverhangs, on); });
    toggle(
        *inspect, QObject::tr("Show &Layers"), e->showLayers, [e] { return e->showLayers.get(); },
        [e](bool on) { setViewAid(*e, e->showLayers, on); });
    // A section always starts on the xz plane through the origin, whatever was used before.
    toggle(
        *inspect, QObject::tr("&Section View"), e->section, [e] { return e->section.get().has_value(); },
        [e](bool on) {
            // Unchecking stores no section, which drops its settings. The check mark tests only
            // whether a section exists, so changing its plane leaves the item checked.
            setViewAid(*e, e->section,
                       on ? std::optional(SectionView{TolvaCore::StandardPlane::xz, 0, false}) : std::nullopt);
        });

    QMenu* help = bar.addMenu(QObject::tr("&Help"));
    // Captures nothing: the Help items work without the editor.
    help->addAction(QObject::tr("Quarvel &Support"), help, [] { urlOpener()(supportAddress()); });
    help->addAction(QObject::tr("&Request a Feature…"), help, [] { urlOpener()(featureRequestAddress()); });
}

} // namespace Quarvel
