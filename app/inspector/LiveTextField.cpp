/*
 * Passes each edit by the user to the write callback with the current focus's merge key; setText()
 * from code emits no textEdited and writes nothing.
 */
#include "app/inspector/LiveTextField.h"

namespace Quarvel {

LiveTextField::LiveTextField(const QString& text, std::function<void(const QString&, MergeKey)> write, QWidget* parent)
    : QLineEdit(text, parent) {
    connect(this, &QLineEdit::textEdited, this,
            [this, write = std::move(write)](const QString& typed) { write(typed, merge_); });
}

void LiveTextField::focusInEvent(QFocusEvent* event) {
    merge_ = Editor::newMergeKey();
    QLineEdit::focusInEvent(event);
}

} // namespace Quarvel
