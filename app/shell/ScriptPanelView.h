#pragma once
// The script panel beside the viewport: the draft as text with its values as a form above it, the
// command reference, and a footer with the state of the draft and Run. Made when the panel opens
// and dropped when it closes; the draft lives on in the editor.
#include <QWidget>

#include <memory>

#include "app/shell/EditorWatch.h"

class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QToolButton;

namespace Quarvel {

class Editor;
class ScriptPanel;
class ScriptStatusLine;
class ScriptValuesView;

class ScriptPanelView final : public QWidget {
    Q_OBJECT
public:
    ScriptPanelView(std::shared_ptr<Editor> editor, QWidget* parent = nullptr);
    ~ScriptPanelView() override;

    ScriptPanel& panel() { return *panel_; }
    QPlainTextEdit* text() const { return text_; }
    QPushButton* runButton() const { return run_; }
    ScriptValuesView* values() const { return values_; }
    QScrollArea* valuesArea() const { return valuesArea_; }
    /// The footer's state line.
    QString statusText() const;

    static constexpr int panelWidth = 480;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void showDraft();
    void showSelection();
    void showReference();
    void run();
    void saveToFile();

    std::shared_ptr<Editor> editor_;
    std::unique_ptr<ScriptPanel> panel_;
    EditorWatch watch_;
    QPlainTextEdit* text_ = nullptr;
    QPushButton* run_ = nullptr;
    ScriptStatusLine* status_ = nullptr;
    QToolButton* valuesToggle_ = nullptr;
    QScrollArea* valuesArea_ = nullptr;
    ScriptValuesView* values_ = nullptr;
    QFrame* valuesDivider_ = nullptr;
    QLabel* title_ = nullptr;
    QWidget* reference_ = nullptr;
};

} // namespace Quarvel
