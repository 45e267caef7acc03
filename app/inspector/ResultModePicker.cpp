/*
 * Fills one or two combo boxes from resultModeChoices() and turns a chosen index back into a
 * binding write. The choices are read once, in the constructor, so a changed mode or target needs
 * a new picker. Indices are resolved by position, so the mode titles must keep the order of
 * allResultModes.
 */
#include "app/inspector/ResultModePicker.h"

#include <QComboBox>
#include <QFormLayout>

#include "app/panels/ResultModeChoices.h"

namespace Quarvel {

ResultModePicker::ResultModePicker(const Editor& editor, Binding<TolvaCore::ResultMode> mode,
                                   Binding<std::optional<TolvaCore::UUID>> target, QWidget* parent)
    : QWidget(parent) {
    auto* form = new QFormLayout(this);
    form->setContentsMargins(0, 0, 0, 0);
    const ResultModeChoices choices = resultModeChoices(editor, mode.get(), target.get());
    mode_ = new QComboBox(this);
    mode_->setAccessibleName(tr("Result"));
    for (const std::string& title : choices.modes) mode_->addItem(QString::fromStdString(title));
    mode_->setCurrentIndex(choices.selectedMode);
    form->addRow(tr("Result"), mode_);
    // The owner rebuilds the picker after each write, so the signals come after the filling.
    connect(mode_, &QComboBox::activated, this,
            [set = mode.set](int index) { set(TolvaCore::allResultModes.at(size_t(index))); });
    if (choices.targets.empty()) return;
    target_ = new QComboBox(this);
    target_->setAccessibleName(tr("Target"));
    for (const TargetChoice& choice : choices.targets) target_->addItem(QString::fromStdString(choice.title));
    // No selected target gives index -1, which leaves the combo box blank.
    target_->setCurrentIndex(choices.selectedTarget.value_or(-1));
    form->addRow(tr("Target"), target_);
    // The list is copied into the handler, so indices keep matching the titles shown.
    connect(target_, &QComboBox::activated, this,
            [set = target.set, bodies = choices.targets](int index) { set(bodies.at(size_t(index)).body); });
}

} // namespace Quarvel
