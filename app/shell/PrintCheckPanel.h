#pragma once
// The print check as the user sees it, inside the view options panel while the check is on: the
// settings it measures against, the print-aware findings with their fixes, the report's spots
// with theirs, and the thresholds in millimetres.
#include <QWidget>

#include <memory>

#include "app/editor/Editor.h"
#include "app/panels/PrintCheckModel.h"

class QComboBox;
class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace Quarvel {

class NumberField;
class Spinner;

class PrintCheckPanel final : public QWidget {
public:
    static constexpr int panelWidth = 360;
    /// The box the spot rows scroll in when there are too many to stand.
    static constexpr int spotsHeight = 170;

    PrintCheckPanel(std::shared_ptr<Editor> editor, QWidget* parent);
    /// Shows the editor's settings, findings and report again.
    void refresh();

    QToolButton* closeButton() const { return close_; }
    QComboBox* nozzlePicker() const { return nozzle_; }
    NumberField* layerField() const { return layer_; }
    NumberField* bridgeField() const { return bridge_; }
    Spinner* spinner() const { return spinner_; }
    /// The scroll area of the spot rows; none while they stand in the panel or there are none.
    QScrollArea* spotScroller() const { return scroller_; }
    QLabel* footnote() const { return footnote_; }

private:
    void rebuildFindings();
    void rebuildReport();
    QWidget* problemRow(const QString& text, QColor dot);

    std::shared_ptr<Editor> editor_;
    PrintCheckModel shown_;
    QToolButton* close_ = nullptr;
    Spinner* spinner_ = nullptr;
    QComboBox* nozzle_ = nullptr;
    NumberField* layer_ = nullptr;
    NumberField* bridge_ = nullptr;
    QWidget* findings_ = nullptr;
    QWidget* report_ = nullptr;
    QScrollArea* scroller_ = nullptr;
    QLabel* footnote_ = nullptr;
};

} // namespace Quarvel
