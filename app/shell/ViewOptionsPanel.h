#pragma once
// The panel in the viewport's bottom-left corner that gathers the view aids switched on, one row
// each, to tune or switch off where they show: the notice of a body too big for the bed, the fit
// panel, the print check, overhangs, layer lines and the section. Absent when none is on.
#include <QWidget>

#include <memory>

#include "app/editor/Editor.h"
#include "app/shell/EditorWatch.h"

class QAbstractButton;
class QButtonGroup;
class QLabel;
class QPushButton;
class QToolButton;

namespace Quarvel {

class NumberField;
class PrintCheckPanel;

class ViewOptionsPanel final : public QWidget {
public:
    /// From the viewport's left and bottom edges.
    static constexpr int margin = 12;

    ViewOptionsPanel(std::shared_ptr<Editor> editor, QWidget* viewport);
    /// Follows the editor: which rows show and what they hold. Changes of the editor ask for it
    /// once the event loop is back.
    void refresh();
    /// Moves to the viewport's bottom-left corner.
    void place();

    QWidget* noticeRow() const { return notice_; }
    QLabel* noticeText() const { return noticeText_; }
    QPushButton* splitButton() const { return split_; }
    /// The fit panel, which shows itself while it is open.
    QWidget* fitPanel() const { return fitPanel_; }
    PrintCheckPanel* printCheckPanel() const { return printCheck_; }
    QWidget* overhangRow() const { return overhang_; }
    NumberField* overhangField() const { return overhangField_; }
    QWidget* layerRow() const { return layer_; }
    NumberField* layerField() const { return layerField_; }
    QWidget* sectionRow() const { return section_; }
    /// "XY", "XZ", "YZ", left to right.
    QAbstractButton* planeButton(int index) const;
    NumberField* offsetField() const { return offsetField_; }
    QToolButton* flipButton() const { return flip_; }
    /// The "Hide" buttons of the overhang, layer and section rows.
    QToolButton* hideOverhangs() const { return hideOverhangs_; }
    QToolButton* hideLayers() const { return hideLayers_; }
    QToolButton* hideSection() const { return hideSection_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QPoint corner() const;
    void buildNotice();
    void buildOverhangs();
    void buildLayers();
    void buildSection();

    std::shared_ptr<Editor> editor_;
    std::optional<UUID> noticeBody_;
    QWidget *notice_ = nullptr, *fitPanel_ = nullptr, *overhang_ = nullptr, *layer_ = nullptr, *section_ = nullptr;
    QLabel* noticeText_ = nullptr;
    QPushButton* split_ = nullptr;
    PrintCheckPanel* printCheck_ = nullptr;
    NumberField *overhangField_ = nullptr, *layerField_ = nullptr, *offsetField_ = nullptr;
    QButtonGroup* planes_ = nullptr;
    QToolButton *flip_ = nullptr, *hideOverhangs_ = nullptr, *hideLayers_ = nullptr, *hideSection_ = nullptr;
    bool refreshPending_ = false;
    EditorWatch watch_;
};

} // namespace Quarvel
