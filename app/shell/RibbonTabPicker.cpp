/*
 * Builds one checkable button per ribbon tab and ties the row to the editor's ribbonTab, using the
 * tab's enum value as the button's id both ways. A click writes the tab to the editor, and the
 * watch on that value calls showTab(), so a tab changed elsewhere is shown by the same path.
 */
#include "app/shell/RibbonTabPicker.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QToolButton>

#include "app/editor/Editor.h"
#include "app/tools/RibbonTab.h"

namespace Quarvel {

RibbonTabPicker::RibbonTabPicker(std::shared_ptr<Editor> editor, QWidget* parent)
    : QWidget(parent), editor_(std::move(editor)) {
    setObjectName(QStringLiteral("RibbonTabPicker"));
    setAccessibleName(tr("Tools"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    group_ = new QButtonGroup(this);
    group_->setExclusive(true);
    for (RibbonTab tab : allRibbonTabs) {
        auto* segment = new QToolButton(this);
        const std::string_view name = title(tab);
        segment->setText(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
        segment->setCheckable(true);
        segment->setAutoRaise(true);
        segment->setFocusPolicy(Qt::NoFocus);
        group_->addButton(segment, static_cast<int>(tab));
        row->addWidget(segment);
    }
    // idClicked follows a click and not setChecked(), so showTab() does not write back to the
    // editor.
    connect(group_, &QButtonGroup::idClicked, this,
            [this](int id) { editor_->ribbonTab = static_cast<RibbonTab>(id); });
    watch_.watch(editor_->ribbonTab, [this] { showTab(); });
    showTab();
}

void RibbonTabPicker::showTab() { group_->button(static_cast<int>(editor_->ribbonTab.get()))->setChecked(true); }

// Compares the text on the buttons; a title that matches none gives null.
QAbstractButton* RibbonTabPicker::segment(const QString& title) const {
    for (QAbstractButton* b : group_->buttons())
        if (b->text() == title) return b;
    return nullptr;
}

} // namespace Quarvel
