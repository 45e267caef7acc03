#pragma once
// The two small sheets of the script views: running a script file into the project with its
// values set first, and editing one smart object's name and script.
#include <QDialog>

#include <functional>
#include <memory>
#include <string>

#include "app/scripts/ScriptSheets.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QWidget;

namespace Quarvel {

class Editor;
class ScriptValuesView;

class RunScriptDialog final : public QDialog {
    Q_OBJECT
public:
    /// `edit` takes the script to the script panel (the sheet has closed by then).
    RunScriptDialog(std::shared_ptr<Editor> editor, RunSheet sheet, std::function<void(std::string)> edit,
                    QWidget* parent = nullptr);
    const RunSheet& sheet() const { return sheet_; }
    QPushButton* runButton() const { return run_; }
    ScriptValuesView* values() const { return values_; }

    static constexpr int sheetWidth = 440;

private:
    void refresh();

    std::shared_ptr<Editor> editor_;
    RunSheet sheet_;
    QLabel* description_ = nullptr;
    QScrollArea* valuesArea_ = nullptr;
    ScriptValuesView* values_ = nullptr;
    QLabel* noValues_ = nullptr;
    QWidget* steps_ = nullptr;
    QRadioButton* add_ = nullptr;
    QLabel* note_ = nullptr;
    QLabel* error_ = nullptr;
    QLabel* running_ = nullptr;
    QPushButton* run_ = nullptr;
};

class SmartObjectDialog final : public QDialog {
    Q_OBJECT
public:
    SmartObjectDialog(std::shared_ptr<Editor> editor, const TolvaCore::UUID& object, QWidget* parent = nullptr);
    QLineEdit* nameField() const { return name_; }
    QPlainTextEdit* scriptField() const { return source_; }
    QLabel* errorLabel() const { return error_; }

    static constexpr int sheetWidth = 520;

private:
    void showError();

    std::shared_ptr<Editor> editor_;
    SmartObjectSheet sheet_;
    QLineEdit* name_ = nullptr;
    QPlainTextEdit* source_ = nullptr;
    QLabel* error_ = nullptr;
};

} // namespace Quarvel
