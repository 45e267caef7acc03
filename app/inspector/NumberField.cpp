#include "app/inspector/NumberField.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>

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
    auto* row = new QHBoxLayout(this);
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
    // Return and leaving the field both end an edit.
    connect(field_, &QLineEdit::editingFinished, this, &NumberField::commit);
    refresh();
}

void NumberField::refresh() {
    if (field_->hasFocus() && field_->isModified()) return;
    field_->setText(QString::fromStdString(formatFieldNumber(value_.get(), localeNumberStyle())));
    field_->setModified(false);
}

void NumberField::commit() {
    // Leaving a field the user did not type in writes nothing: its text is the rounded display.
    if (field_->isModified()) {
        field_->setModified(false);
        if (const auto number = parseFieldNumber(field_->text().toStdString(), localeNumberStyle())) {
            // The write may rebuild the section that holds this field.
            const QPointer<NumberField> self(this);
            value_.set(*number);
            if (!self) return;
        }
    }
    refresh();
}

void NumberField::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LocaleChange) refresh();
}

} // namespace Quarvel
