/*
 * Puts a labelled combo box above a caption and fills both from the row handed to showRow. The row
 * is kept, since its callback carries the user's choice back out.
 */
#include "app/inspector/FitRowWidget.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/inspector/FormParts.h"

namespace Quarvel {

FitRowWidget::FitRowWidget(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* line = new QHBoxLayout;
    line->addWidget(secondaryLabel(tr("Fit"), this));
    line->addStretch(1);
    picker_ = new QComboBox(this);
    picker_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    picker_->setAccessibleName(tr("Fit"));
    line->addWidget(picker_);
    column->addLayout(line);
    caption_ = captionLabel(QString(), this);
    column->addWidget(caption_);
    // The row may be replaced by what the choice changes: it is read at the time of the choice.
    connect(picker_, &QComboBox::activated, this, [this](int index) {
        // The callback is copied out first: if the choice leads to another showRow, row_ is
        // overwritten, and a function called in place would be destroyed while it runs.
        const auto choose = row_.picker.choose;
        if (choose) choose(index);
    });
}

void FitRowWidget::showRow(FitRow row) {
    row_ = std::move(row);
    // Clearing and refilling changes the current index on the way; with signals blocked, nothing
    // connected through picker() hears those steps.
    const QSignalBlocker blocker(picker_);
    picker_->clear();
    for (const std::string& option : row_.picker.options) picker_->addItem(QString::fromStdString(option));
    picker_->setCurrentIndex(row_.picker.selected);
    caption_->setVisible(row_.caption.has_value());
    caption_->setText(QString::fromStdString(row_.caption.value_or("")));
}

} // namespace Quarvel
