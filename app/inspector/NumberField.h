#pragma once
// The labelled number entry of the inspector and the fit panel: a title, a field that shows and
// takes a number in the user's locale, and a unit. It writes its binding only with what the user
// typed, on Return or on leaving the field; its owner limits the value.
#include <QWidget>

#include "app/panels/Binding.h"
#include "app/panels/FieldNumber.h"

class QLabel;
class QLineEdit;

namespace Quarvel {

/// The decimal, group and minus marks of the locale the application runs in.
NumberStyle localeNumberStyle();

class NumberField final : public QWidget {
    Q_OBJECT
public:
    NumberField(const QString& title, Binding<double> value, const QString& unit, QWidget* parent = nullptr);
    /// Shows the bound value again, unless the user is typing in the field.
    void refresh();
    QLineEdit* field() const { return field_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void commit();

    Binding<double> value_;
    QLineEdit* field_ = nullptr;
};

} // namespace Quarvel
