#pragma once
// The open command's panel over the viewport's right side: header, instruction, the rows of the
// command's kind, failures and Cancel / OK. Made from `PanelModel` after every change of the
// command or the result; rows keep their widgets by key, so a field being typed in keeps its text.
#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/panels/PanelModel.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace Quarvel {

class CommandLayer;
class PanelRowWidget;
class PhotoOutlineFieldsView;

class CommandPanel final : public QWidget {
    Q_OBJECT
public:
    /// A child of the viewport, placed in its top right corner and hidden while no command is open.
    CommandPanel(std::shared_ptr<Editor> editor, const CommandLayer& commands, QWidget* viewport);
    ~CommandPanel() override;

    /// The panel's width: the rows' 272 and 14 of padding on each side.
    static constexpr int rowWidth = 272, padding = 14, panelWidth = rowWidth + 2 * padding;
    /// From the viewport's right and top edges; below the top the viewport's labels keep away.
    static constexpr int rightInset = 12, topInset = 186, bottomInset = 12;

    /// The model shown, none while no command is open.
    const std::optional<PanelModel>& model() const { return model_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    /// Coalesces the changes of one turn of the event loop into one rebuild after it, so that no
    /// widget is replaced inside its own signal.
    void scheduleRebuild();
    void rebuild();
    void updateRows(const std::vector<PanelRow>& rows);
    void dropRows();
    /// Shows the rows of open groups and hides those of closed ones.
    void showGroups();
    /// The photo outline command shows its own fields under the rows.
    void updatePhotoFields();
    void updateFailures(const std::vector<std::string>& failures);
    void place();

    std::shared_ptr<Editor> editor_;
    const CommandLayer& commands_;
    std::optional<PanelModel> model_;
    /// The command the rows belong to: another command gets rows of its own, and text typed for
    /// the last one is dropped.
    std::optional<TolvaCore::UUID> shownCommand_;
    bool rebuildQueued_ = false;

    QLabel* icon_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* prompt_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QVBoxLayout* rowsLayout_ = nullptr;
    QVBoxLayout* failuresLayout_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* ok_ = nullptr;
    std::vector<std::pair<std::string, PanelRowWidget*>> rows_;
    /// The group of each row in `rows_`, or empty.
    std::vector<std::string> groups_;
    PhotoOutlineFieldsView* photoFields_ = nullptr;
    std::vector<std::string> failures_;
    std::vector<std::pair<const void*, uint64_t>> subscriptions_;
};

} // namespace Quarvel
