#pragma once
// The "Result" and "Target" pickers of an in-place section: how the section's body combines with
// the others, and with which body.
#include <QWidget>

#include <optional>

#include "app/panels/Binding.h"
#include "core/foundation/UUID.h"
#include "core/model/ResultMode.h"

class QComboBox;

namespace Quarvel {

class Editor;

class ResultModePicker final : public QWidget {
    Q_OBJECT
public:
    ResultModePicker(const Editor& editor, Binding<TolvaCore::ResultMode> mode,
                     Binding<std::optional<TolvaCore::UUID>> target, QWidget* parent = nullptr);
    QComboBox* modePicker() const { return mode_; }
    /// None while the body is a new body.
    QComboBox* targetPicker() const { return target_; }

private:
    QComboBox* mode_ = nullptr;
    QComboBox* target_ = nullptr;
};

} // namespace Quarvel
