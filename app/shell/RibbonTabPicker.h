#pragma once
// The picker of the ribbon's tab: one checkable button per tab, exactly one checked, following
// the editor's tab both ways.
#include <QWidget>

#include <memory>

#include "app/shell/EditorWatch.h"

class QAbstractButton;
class QButtonGroup;

namespace Quarvel {

class Editor;

class RibbonTabPicker final : public QWidget {
public:
    explicit RibbonTabPicker(std::shared_ptr<Editor> editor, QWidget* parent = nullptr);

    /// The segment of a tab's title.
    QAbstractButton* segment(const QString& title) const;

private:
    void showTab();

    std::shared_ptr<Editor> editor_;
    QButtonGroup* group_ = nullptr;
    EditorWatch watch_;
};

} // namespace Quarvel
