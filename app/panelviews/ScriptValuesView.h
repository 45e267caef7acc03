#pragma once
// The form of a script's values: a label and a control per value (a slider and number field, a
// switch, a pop-up of choices or a text field). It never touches the script: every accepted
// keystroke and slider movement goes to its owner's handlers, and the owner sends the values it
// read back from the rewritten script. Rows are kept by value name, so a field keeps what the user
// is typing while the script is rewritten around it.
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/script/ScriptParameters.h"

class QGridLayout;

namespace Quarvel {

class ScriptValuesView final : public QWidget {
    Q_OBJECT
public:
    using SetNumber = std::function<void(const std::string& name, double value)>;
    using SetText = std::function<void(const std::string& name, const std::string& text)>;

    ScriptValuesView(SetNumber set, SetText setText, QWidget* parent = nullptr);
    ~ScriptValuesView() override;
    /// Shows these values; rows of the same name and kind keep their fields.
    void setParameters(const std::vector<TolvaCore::ScriptParameter>& parameters);

    /// The number field's width, points.
    static constexpr int fieldWidth = 70;

private:
    struct Row;
    SetNumber set_;
    SetText setText_;
    QGridLayout* grid_ = nullptr;
    std::vector<TolvaCore::ScriptParameter> shown_;
    std::vector<std::unique_ptr<Row>> rows_;
};

} // namespace Quarvel
