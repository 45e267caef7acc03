#include "app/shell/ScriptViews.h"

#include <QSplitter>
#include <QVBoxLayout>

#include "app/commands/CommandHooks.h"
#include "app/editor/Editor.h"
#include "app/shell/LibraryThumbnails.h"
#include "app/shell/LibraryWindow.h"
#include "app/shell/ScriptPanelView.h"
#include "app/shell/ScriptSheetViews.h"

namespace Quarvel {

ScriptViews::ScriptViews(std::shared_ptr<Editor> editor, QSplitter* columns, QWidget* window)
    : QObject(window), editor_(std::move(editor)), window_(window) {
    column_ = new QWidget(columns);
    column_->setObjectName(QStringLiteral("ScriptColumn"));
    auto* layout = new QVBoxLayout(column_);
    layout->setContentsMargins(0, 0, 0, 0);
    column_->hide();
    columns->addWidget(column_);

    Editor& e = *editor_;
    watch_.watch(e.scriptPanelOpen, [this] { showPanel(); });
    // Requests are set back once taken, after the editor has finished announcing them.
    // Running a script file goes through the window's file panels.
    watch_.watch(e.scriptRequest, [this] {
        if (editor_->scriptRequest.get() != ScriptRequest::panel) return;
        editor_->scriptRequest = std::nullopt;
        commandHooks().openScriptPanel(*editor_, std::nullopt);
    });
    watch_.watch(e.scriptToOpen, [this] {
        const auto script = editor_->scriptToOpen.get();
        if (!script) return;
        editor_->scriptToOpen = std::nullopt;
        commandHooks().openScriptPanel(*editor_, script);
    });
    watch_.watch(e.libraryRequest, [this] {
        if (!editor_->libraryRequest.get()) return;
        editor_->libraryRequest = false;
        auto* library = new LibraryWindow(editor_, LibraryThumbnails::shared(), window_);
        library->setAttribute(Qt::WA_DeleteOnClose);
        library->open();
    });
    watch_.watch(e.objectToEdit, [this] {
        const auto object = editor_->objectToEdit.get();
        if (!object) return;
        auto* sheet = new SmartObjectDialog(editor_, *object, window_);
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        // The request stays set while the sheet is shown.
        connect(sheet, &QDialog::finished, this, [this] { editor_->objectToEdit = std::nullopt; });
        sheet->open();
    });
    showPanel();
}

ScriptViews::~ScriptViews() {
    // The panel's live run is a timer of the window's loop: it goes with the views.
    delete column_;
}

void ScriptViews::showPanel() {
    const bool open = editor_->scriptPanelOpen.get();
    if (open && !panel_) {
        panel_ = new ScriptPanelView(editor_, column_);
        column_->layout()->addWidget(panel_);
    } else if (!open && panel_) {
        delete panel_;
        panel_ = nullptr;
    }
    column_->setVisible(open);
}

} // namespace Quarvel
