#pragma once
// The script views of one project window: the script panel column beside the viewport, and the
// sheets the editor's requests open (the Part Library, a smart object).
#include <QObject>

#include <memory>
#include <optional>
#include <string>

#include "app/shell/EditorWatch.h"

class QSplitter;
class QWidget;

namespace Quarvel {

class Editor;
class ScriptPanelView;

class ScriptViews final : public QObject {
    Q_OBJECT
public:
    /// Adds the panel's column to `columns` and takes over the editor's script, library and smart
    /// object requests.
    ScriptViews(std::shared_ptr<Editor> editor, QSplitter* columns, QWidget* window);
    ~ScriptViews() override;

    /// The open panel, or null.
    ScriptPanelView* panel() const { return panel_; }

private:
    void showPanel();

    std::shared_ptr<Editor> editor_;
    QWidget* window_ = nullptr;
    QWidget* column_ = nullptr;
    ScriptPanelView* panel_ = nullptr;
    EditorWatch watch_;
};

} // namespace Quarvel
