#pragma once
// The tool search palette: a field that filters and ranks every tool the window can start, the
// results below it. Arrows move the highlight, Return or a click runs an entry after closing.
#include <QDialog>

#include <functional>
#include <memory>
#include <vector>

#include "app/tools/ToolSearch.h"

class QLabel;
class QLineEdit;
class QVBoxLayout;
class QScrollArea;

namespace Quarvel {

class Editor;

class CommandSearchView final : public QDialog {
    // The window finds its open searches by type among its dialogs.
    Q_OBJECT
public:
    /// The palette over `window`, modal to it; it closes before the chosen entry runs.
    CommandSearchView(std::shared_ptr<Editor> editor, QWidget* window);

    QLineEdit* field() const { return field_; }
    int highlighted() const { return highlighted_; }
    /// The titles listed now, in order.
    QStringList results() const;
    /// The row of one result; none while it is not listed.
    QWidget* row(int index) const;
    /// The sentence shown when nothing matches, empty otherwise.
    QString emptyText() const;

    static constexpr int paletteWidth = 420, maxListHeight = 320;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showResults();
    void moveHighlight(int step);
    void choose(int index, bool cancelCamera);

    std::shared_ptr<Editor> editor_;
    QLineEdit* field_ = nullptr;
    QScrollArea* list_ = nullptr;
    QWidget* rows_ = nullptr;
    QLabel* empty_ = nullptr;
    std::vector<ToolCommand> shown_;
    std::vector<QWidget*> rowWidgets_;
    int highlighted_ = 0;
};

} // namespace Quarvel
