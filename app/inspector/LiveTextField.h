#pragma once
// A text field that writes every keystroke at once, as the step's name does. All the writes of
// one focus carry one merge key, so that they make one undo step.
#include <QLineEdit>

#include <functional>

#include "app/editor/Editor.h"

namespace Quarvel {

class LiveTextField final : public QLineEdit {
    Q_OBJECT
public:
    /// `write` receives the text after each change by the user and the key of this focus.
    LiveTextField(const QString& text, std::function<void(const QString&, MergeKey)> write, QWidget* parent);

protected:
    void focusInEvent(QFocusEvent* event) override;

private:
    MergeKey merge_ = Editor::newMergeKey();
};

} // namespace Quarvel
