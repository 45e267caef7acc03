#pragma once
// The labelled number entry of the inspector and the fit panel: a title, a field that shows and
// takes a number in the user's locale, and a unit. It writes its binding only with what the user
// typed, on Return or on leaving the field; its owner limits the value. Text that is no number
// shows the value again, with a sentence under the field saying what was refused.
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
    /// The sentence under the field, hidden until a text is refused.
    QLabel* refusal() const { return refusal_; }
    /// Finishes the edit in progress in the focused number field of `window` as Return does, so
    /// that saving, closing or a run takes what was typed; false when the field refused the text.
    static bool finishFocusedEdit(const QWidget& window);

protected:
    void changeEvent(QEvent* event) override;

private:
    /// False when the typed text is no number.
    bool commit();

    Binding<double> value_;
    QLineEdit* field_ = nullptr;
    QLabel* refusal_ = nullptr;
};

} // namespace Quarvel
