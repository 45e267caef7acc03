/*
 * Builds two dialogs that keep what the user enters in a sheet object held by value and leave the
 * work on the editor to that sheet. RunScriptDialog reads what it shows back from its sheet in
 * refresh(), which runs after each change, when a run starts and when one ends without closing the
 * dialog. SmartObjectDialog fills its fields once and from then on copies edits into its sheet, up
 * to Save or Delete. Both close when the sheet reports success and otherwise stay open with the
 * error shown.
 */
#include "app/shell/ScriptSheetViews.h"

#include <QButtonGroup>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/editor/Editor.h"
#include "app/icons/Symbol.h"
#include "app/icons/ToolIcons.h"
#include "app/panelviews/ScriptValuesView.h"
#include "app/scripts/ScriptEditor.h"

namespace Quarvel {

namespace {

constexpr int inset = 20;
constexpr int minScriptHeight = 260;
const QString errorStyle = QStringLiteral("color: #D73A31;");

QString qt(const std::string& text) { return QString::fromStdString(text); }

// Starts hidden. A layout gives a hidden label no room, so there is no gap until showErrorText()
// has something to show.
QLabel* errorLine(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setWordWrap(true);
    label->setStyleSheet(errorStyle);
    label->hide();
    return label;
}

// An empty optional hides the label and leaves its old text in place, while an empty string would
// still show the mark.
void showErrorText(QLabel* label, const std::optional<std::string>& text) {
    label->setVisible(text.has_value());
    if (text) label->setText(QStringLiteral("\u2716 ") + qt(*text));
}

} // namespace

// `editor` and `sheet` are moved from in the initialiser list, so the body has to use editor_ and
// sheet_.
RunScriptDialog::RunScriptDialog(std::shared_ptr<Editor> editor, RunSheet sheet, std::function<void(std::string)> edit,
                                 QWidget* parent)
    : QDialog(parent), editor_(std::move(editor)), sheet_(std::move(sheet)) {
    setObjectName(QStringLiteral("RunScriptSheet"));
    setWindowTitle(qt(sheet_.name));
    setFixedWidth(sheetWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(inset, inset, inset, inset);
    column->setSpacing(14);

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    auto* glyph = new QLabel(this);
    glyph->setPixmap(toolIcon(ToolGlyph::script).pixmap(24, 24));
    // The label is rich text, so the name is escaped: in a script called a<b the rest could
    // otherwise be read as a tag. The window title takes the name as it is.
    auto* title = new QLabel(QStringLiteral("<b>%1</b>").arg(qt(sheet_.name).toHtmlEscaped()), this);
    QFont big = title->font();
    big.setPointSizeF(big.pointSizeF() * 1.25);
    title->setFont(big);
    titleRow->addWidget(glyph);
    titleRow->addWidget(title, 1);
    column->addLayout(titleRow);

    description_ = new QLabel(this);
    description_->setWordWrap(true);
    description_->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(description_);

    valuesArea_ = new QScrollArea(this);
    valuesArea_->setWidgetResizable(true);
    valuesArea_->setFrameShape(QFrame::NoFrame);
    // Both callbacks change the sheet first and then call refresh(), which parses the parameters
    // again from sheet_.source and hands them to this view while its callback is still running.
    values_ = new ScriptValuesView(
        [this](const std::string& n, double v) {
            sheet_.setValue(n, v);
            refresh();
        },
        [this](const std::string& n, const std::string& t) {
            sheet_.setText(n, t);
            refresh();
        },
        valuesArea_);
    values_->setContentsMargins(0, 2, 0, 2);
    valuesArea_->setWidget(values_);
    column->addWidget(valuesArea_);
    noValues_ = new QLabel(tr("This script has no values to set."), this);
    noValues_->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(noValues_);

    steps_ = new QWidget(this);
    auto* stepsColumn = new QVBoxLayout(steps_);
    stepsColumn->setContentsMargins(0, 0, 0, 0);
    auto* choice = new QHBoxLayout;
    add_ = new QRadioButton(tr("Add to this project"), steps_);
    auto* replace = new QRadioButton(tr("Replace the project"), steps_);
    auto* group = new QButtonGroup(steps_);
    group->addButton(add_);
    group->addButton(replace);
    // Checked before `toggled` is connected, since refresh() must not run while note_, error_ and
    // running_ are still null.
    add_->setChecked(sheet_.adding);
    replace->setChecked(!sheet_.adding);
    // The buttons exclude each other, so choosing Replace unchecks add_ and arrives here with `on`
    // false. One connection covers both choices.
    connect(add_, &QRadioButton::toggled, this, [this](bool on) {
        sheet_.adding = on;
        refresh();
    });
    choice->addWidget(add_);
    choice->addWidget(replace);
    choice->addStretch(1);
    stepsColumn->addLayout(choice);
    note_ = new QLabel(steps_);
    note_->setWordWrap(true);
    note_->setForegroundRole(QPalette::PlaceholderText);
    stepsColumn->addWidget(note_);
    column->addWidget(steps_);
    // Only the choice is hidden here; sheet_.adding keeps the value the sheet came with.
    steps_->setVisible(RunSheet::offersAdding(*editor_));

    error_ = errorLine(this);
    column->addWidget(error_);
    running_ = new QLabel(qt(std::string(ScriptPanel::runningText)), this);
    running_->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(running_);

    auto* buttons = new QHBoxLayout;
    auto* editScript = new QPushButton(tr("Edit Script"), this);
    editScript->setToolTip(tr("Open the script in the script panel"));
    connect(editScript, &QPushButton::clicked, this, [this, edit = std::move(edit)] {
        // Copied first, so edit() needs nothing from the sheet once reject() has closed it.
        // reject() also ends a run under way, through the `rejected` handler below.
        const std::string source = sheet_.source;
        reject();
        edit(source);
    });
    buttons->addWidget(editScript);
    buttons->addStretch(1);
    auto* cancel = new QPushButton(tr("Cancel"), this);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    run_ = new QPushButton(tr("Run"), this);
    run_->setDefault(true);
    connect(run_, &QPushButton::clicked, this, [this] {
        // The editor is shared and may outlive the dialog, so a run can end after the dialog is
        // gone. The QPointer is null by then and the result is dropped.
        sheet_.run(*editor_, [sheet = QPointer(this)](ScriptRunEnd end) {
            if (!sheet) return;
            // True means the dialog is done. Otherwise it stays open, and refresh() shows the
            // error and running state the sheet now holds.
            if (sheet->sheet_.runEnded(std::move(end))) {
                sheet->accept();
            } else {
                sheet->refresh();
            }
        });
        refresh();
    });
    buttons->addWidget(run_);
    column->addLayout(buttons);
    // Cancel, Escape and Edit Script drop the sheet's run under way.
    connect(this, &QDialog::rejected, this, [this] {
        // stopScriptRun() acts on the editor, not on this sheet, so it is called only while the
        // sheet has a run of its own. accept() does not emit `rejected`, so a finished run does
        // not come through here.
        if (sheet_.running) editor_->stopScriptRun();
    });
    // Comes last because refresh() uses the member widgets without testing them for null.
    refresh();
}

void RunScriptDialog::refresh() {
    const std::string description = TolvaCore::ScriptParameters::description(sheet_.source);
    description_->setVisible(!description.empty());
    description_->setText(qt(description));
    const auto parameters = TolvaCore::ScriptParameters::parse(sheet_.source);
    valuesArea_->setVisible(!parameters.empty());
    noValues_->setVisible(parameters.empty());
    // Without parameters the view is not updated, only hidden with its area.
    if (!parameters.empty()) {
        values_->setParameters(parameters);
        const int content = values_->sizeHint().height() + 4;
        // From valuesFillFrom parameters on, the area takes the full valuesMaxHeight. Below that
        // it fits its content up to the same limit: a size hint of 100 gives 104, and anything
        // taller scrolls.
        valuesArea_->setFixedHeight(parameters.size() >= RunSheet::valuesFillFrom
                                        ? RunSheet::valuesMaxHeight
                                        : std::min(content, RunSheet::valuesMaxHeight));
    }
    note_->setText(qt(sheet_.addingNote()));
    showErrorText(error_, sheet_.error ? std::optional(sheet_.error->errorDescription()) : std::nullopt);
    running_->setVisible(sheet_.running);
    // The width is fixed, so only the height follows the parts just shown or hidden.
    adjustSize();
}

// sheet_ is loaded through editor_, which works because editor_ is declared first in the class and
// so is initialised first. Swapping the two members would dereference an empty pointer.
SmartObjectDialog::SmartObjectDialog(std::shared_ptr<Editor> editor, const TolvaCore::UUID& object, QWidget* parent)
    : QDialog(parent), editor_(std::move(editor)), sheet_(SmartObjectSheet::load(*editor_, object)) {
    setObjectName(QStringLiteral("SmartObjectSheet"));
    setWindowTitle(tr("Smart Object"));
    setFixedWidth(sheetWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(inset, inset, inset, inset);
    column->setSpacing(12);

    auto* header = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setPixmap(symbolIcon("square.on.square.dashed").pixmap(22, 22));
    auto* title = new QLabel(tr("<b>Smart Object</b>"), this);
    auto* count = new QLabel(qt(sheet_.placementsText(*editor_)), this);
    count->setObjectName(QStringLiteral("Placements"));
    count->setForegroundRole(QPalette::PlaceholderText);
    header->addWidget(icon);
    header->addWidget(title);
    header->addStretch(1);
    header->addWidget(count);
    column->addLayout(header);

    name_ = new QLineEdit(qt(sheet_.name), this);
    name_->setPlaceholderText(tr("Name"));
    // Edits reach only sheet_, so Cancel has nothing to undo in the editor.
    connect(name_, &QLineEdit::textEdited, this, [this](const QString& text) { sheet_.name = text.toStdString(); });
    column->addWidget(name_);
    auto* help = new QLabel(
        tr("Its script: the values at the top can be set for each placement and worked out from each copy's place."),
        this);
    help->setWordWrap(true);
    help->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(help);
    source_ = new QPlainTextEdit(qt(sheet_.source), this);
    source_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    source_->setMinimumHeight(minScriptHeight);
    connect(source_, &QPlainTextEdit::textChanged, this,
            [this] { sheet_.source = source_->toPlainText().toStdString(); });
    column->addWidget(source_, 1);
    error_ = errorLine(this);
    column->addWidget(error_);

    auto* buttons = new QHBoxLayout;
    auto* remove = new QPushButton(tr("Delete"), this);
    // A failed remove() keeps the dialog open with the edits intact, as a failed save() does
    // below.
    connect(remove, &QPushButton::clicked, this, [this] {
        if (sheet_.remove(*editor_)) {
            accept();
        } else {
            showError();
        }
    });
    buttons->addWidget(remove);
    buttons->addStretch(1);
    auto* cancel = new QPushButton(tr("Cancel"), this);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    auto* save = new QPushButton(tr("Save"), this);
    // Return in the name field presses Save, while in the script it starts a new line.
    save->setDefault(true);
    connect(save, &QPushButton::clicked, this, [this] {
        if (sheet_.save(*editor_)) {
            accept();
        } else {
            showError();
        }
    });
    buttons->addWidget(save);
    column->addLayout(buttons);
}

// Call it after a failed save() or remove(). The error here is passed on as it is, where the run
// sheet's has to be turned into text by errorDescription().
void SmartObjectDialog::showError() { showErrorText(error_, sheet_.error); }

} // namespace Quarvel
