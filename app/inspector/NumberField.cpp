/*
 * Builds a number entry around a Binding and moves values between the two. refresh() formats the
 * bound value into the field, and commit() parses typed text, writes it through the binding and
 * refreshes again. The line edit's modified flag is the shared state: set by typing and cleared by
 * both methods, it tells a pending edit from a displayed value.
 */
#include "app/inspector/NumberField.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QVBoxLayout>

#include "app/inspector/FormParts.h"

namespace Quarvel {

namespace {
constexpr int fieldSpacing = 4;
}

NumberStyle localeNumberStyle() {
    const QLocale locale;
    return {locale.decimalPoint().toStdString(), locale.groupSeparator().toStdString(),
            locale.negativeSign().toStdString()};
}

NumberField::NumberField(const QString& title, Binding<double> value, const QString& unit, QWidget* parent)
    : QWidget(parent), value_(std::move(value)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(fieldSpacing);
    auto* row = new QHBoxLayout;
    column->addLayout(row);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(fieldSpacing);
    auto* label = new QLabel(title, this);
    row->addWidget(label);
    row->addStretch(1);
    field_ = new QLineEdit(this);
    field_->setAlignment(Qt::AlignRight);
    field_->setAccessibleName(title);
    label->setBuddy(field_);
    row->addWidget(field_);
    if (!unit.isEmpty()) {
        auto* unitLabel = new QLabel(unit, this);
        unitLabel->setForegroundRole(QPalette::PlaceholderText);
        row->addWidget(unitLabel);
    }
    refusal_ = new QLabel(this);
    refusal_->setWordWrap(true);
    refusal_->setTextFormat(Qt::PlainText);
    QPalette palette = refusal_->palette();
    palette.setColor(QPalette::WindowText, FormColors::failure);
    refusal_->setPalette(palette);
    refusal_->hide();
    column->addWidget(refusal_);
    // Return and leaving the field both end an edit; typing again takes back what was refused.
    connect(field_, &QLineEdit::editingFinished, this, &NumberField::commit);
    connect(field_, &QLineEdit::textEdited, refusal_, &QWidget::hide);
    refresh();
}

bool NumberField::finishFocusedEdit(const QWidget& window) {
    QWidget* focus = QApplication::focusWidget();
    // Focus in another window, or nowhere, leaves nothing to finish here, which counts as success.
    if (!focus || focus->window() != window.window()) return true;
    // The focus sits on the inner line edit, so the search climbs its parents to the NumberField
    // around it.
    for (QWidget* w = focus; w; w = w->parentWidget())
        if (auto* number = qobject_cast<NumberField*>(w)) return number->commit();
    return true;
}

void NumberField::refresh() {
    if (field_->hasFocus() && field_->isModified()) return;
    field_->setText(QString::fromStdString(formatFieldNumber(value_.get(), localeNumberStyle())));
    field_->setModified(false);
}

bool NumberField::commit() {
    // Leaving a field the user did not type in writes nothing: its text is the rounded display.
    bool taken = true;
    if (field_->isModified()) {
        // Cleared before the write, so that refresh() gets past its focus check and a second
        // editingFinished does not write the same text again.
        field_->setModified(false);
        const QString typed = field_->text();
        if (const auto number = parseFieldNumber(typed.toStdString(), localeNumberStyle())) {
            refusal_->hide();
            // The write may rebuild the section that holds this field.
            const QPointer<NumberField> self(this);
            value_.set(*number);
            // The field is gone at this point, so no member may be touched; the number was still
            // taken.
            if (!self) return true;
        } else {
            taken = false;
            refusal_->setText(tr("“%1” is not a number.").arg(typed.trimmed()));
            refusal_->show();
        }
    }
    // After a refusal the old value comes back. After a write the owner's version shows: 500 typed
    // where the owner stops at 100 reads 100.
    refresh();
    return taken;
}

void NumberField::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LocaleChange) refresh();
}

} // namespace Quarvel
