/*
 * Runs a modal warning box and tells whether its action button was the one pressed.
 */
#include "app/shell/Questions.h"

#include <QMessageBox>
#include <QPushButton>

namespace Quarvel {

bool confirmedBeforeLoss(QWidget* parent, const QString& title, const QString& text, const QString& action) {
    QMessageBox question(QMessageBox::Warning, title, text, QMessageBox::Cancel, parent);
    const QPushButton* confirm = question.addButton(action, QMessageBox::DestructiveRole);
    question.setDefaultButton(QMessageBox::Cancel);
    question.exec();
    // Closing the box with Escape counts as Cancel and gives false.
    return question.clickedButton() == confirm;
}

} // namespace Quarvel
