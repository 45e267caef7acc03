/*
 * Lays out one row of label and control for each script value and reports the user's changes
 * through two handlers, one for numbers and one for texts. A new list is compared with the shown
 * one: while names, kinds and ranges match, the rows are refreshed in place, otherwise they are
 * all deleted and built again. A refresh must not look like a user's change, so it writes to the
 * controls with their signals blocked or uses setters whose connected signal fires on user edits
 * alone.
 */
#include "app/panelviews/ScriptValuesView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSlider>

#include <cmath>

#include "app/scripts/ScriptValues.h"

namespace Quarvel {

using TolvaCore::ScriptParameter;

namespace {

// A slider of a fractional value moves in hundredths.
constexpr double sliderStepsPerUnit = 100;
constexpr int columnSpacing = 10;
constexpr int rowSpacing = 8;
constexpr int controlSpacing = 8;

QString qt(const std::string& text) { return QString::fromStdString(text); }

// A slider counts in whole ticks, so tick 250 stands for 250 in a whole value and for 2.5 in a
// fractional one.
double unitsPerStep(const ScriptParameter& p) { return p.isWhole() ? 1 : 1 / sliderStepsPerUnit; }

// The inverse of unitsPerStep: 1.25 becomes tick 125. Rounding instead of truncating keeps a
// quotient that lands just below a whole number from losing a step.
int sliderTick(const ScriptParameter& p, double value) { return int(std::lround(value / unitsPerStep(p))); }

// A number field: commits on every keystroke that reads as a new number, and shows the stored form
// of the value when it loses focus.
class ValueFieldEdit final : public QLineEdit {
public:
    ValueFieldEdit(double value, std::function<void(double)> set, QWidget* parent)
        : QLineEdit(parent), text_(value), set_(std::move(set)) {
        setAlignment(Qt::AlignRight);
        setFixedWidth(ScriptValuesView::fieldWidth);
        setText(qt(text_.text()));
        // textEdited fires for typing but not for setText, so the text that show() writes does not
        // come back as a new value.
        connect(this, &QLineEdit::textEdited, this, [this](const QString& typed) {
            if (const auto number = text_.edit(typed.toStdString())) set_(*number);
        });
    }
    void valueChanged(double value) {
        text_.valueChanged(value);
        show(text_.text());
    }

protected:
    void focusInEvent(QFocusEvent* event) override {
        text_.focusIn();
        QLineEdit::focusInEvent(event);
    }
    void focusOutEvent(QFocusEvent* event) override {
        // text_ must learn of the lost focus first, because the next line shows the text it holds
        // after that.
        text_.focusOut();
        show(text_.text());
        QLineEdit::focusOutEvent(event);
    }

private:
    void show(const std::string& shown) {
        // Setting the same text again would move the cursor to the end and drop the selection and
        // undo history.
        if (text() != qt(shown)) setText(qt(shown));
    }
    NumberFieldText text_;
    std::function<void(double)> set_;
};

} // namespace

// The widgets of one value. Which pointers are set depends on the value's kind, and update() skips
// the null ones; slider and field can both be set for a number.
struct ScriptValuesView::Row {
    ScriptParameter parameter;
    QLabel* label = nullptr;
    QWidget* control = nullptr;
    QSlider* slider = nullptr;
    ValueFieldEdit* field = nullptr;
    QCheckBox* toggle = nullptr;
    QComboBox* choices = nullptr;
    QLineEdit* text = nullptr;

    // Slider, field and toggle are children of the control's box, while choices and text are the
    // control itself, so deleting these two frees every widget of the row. A deleted child leaves
    // its Qt parent, which therefore does not delete it a second time.
    ~Row() {
        delete label;
        delete control;
    }

    // Takes new values of the same name and kind.
    void update(const ScriptParameter& p) {
        // The slider's handler reads this copy, so it has to be current before the user moves the
        // slider again.
        parameter = p;
        label->setText(qt(p.label));
        if (slider) {
            // Whole values step by one, others by hundredths: the steps follow the value.
            const QSignalBlocker block(slider);
            // A narrower range can clamp the slider and emit valueChanged, which the blocker holds
            // back. A fractional range of 0 to 2.5 becomes ticks 0 to 250. The range can be read
            // unchecked because a slider is made for values with a range.
            slider->setRange(sliderTick(p, p.range->lower), sliderTick(p, p.range->upper));
            slider->setValue(sliderTick(p, sliderPosition(p)));
        }
        if (field) field->valueChanged(p.value);
        if (toggle) {
            const QSignalBlocker block(toggle);
            toggle->setChecked(p.value != 0);
        }
        if (choices) {
            const QSignalBlocker block(choices);
            const auto& options = p.kind.get<ScriptParameter::Kind::Choice>().options;
            const auto found = std::ranges::find(options, p.text);
            // Index -1 leaves the box without a choice when the script's text is not among the
            // options.
            choices->setCurrentIndex(found == options.end() ? -1 : int(found - options.begin()));
        }
        if (text && text->text() != qt(p.text)) text->setText(qt(p.text));
    }
};

ScriptValuesView::ScriptValuesView(SetNumber set, SetText setText, QWidget* parent)
    : QWidget(parent), set_(std::move(set)), setText_(std::move(setText)) {
    grid_ = new QGridLayout(this);
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setHorizontalSpacing(columnSpacing);
    grid_->setVerticalSpacing(rowSpacing);
    grid_->setAlignment(Qt::AlignTop | Qt::AlignLeading);
}

// Defined here, where Row is complete, as the unique pointers need to delete it. The rows go
// before the QWidget base deletes the children that remain.
ScriptValuesView::~ScriptValuesView() = default;

void ScriptValuesView::setParameters(const std::vector<ScriptParameter>& parameters) {
    // Label and value are left out because update() can change them in place. The range counts
    // because it decides whether the row has a slider at all.
    const bool sameRows = std::ranges::equal(parameters, shown_, [](const auto& a, const auto& b) {
        return a.name == b.name && a.kind == b.kind && a.range == b.range;
    });
    shown_ = parameters;
    if (sameRows) {
        for (size_t i = 0; i < parameters.size(); ++i) rows_[i]->update(parameters[i]);
        return;
    }
    // Deleted widgets also leave the grid, so its cells are free for the new rows.
    rows_.clear();
    int line = 0;
    for (const ScriptParameter& p : parameters) {
        auto row = std::make_unique<Row>();
        row->parameter = p;
        row->label = new QLabel(qt(p.label), this);
        row->label->setWordWrap(true);
        row->label->setToolTip(qt(p.name));
        // The handlers outlive this call, so they capture a copy of the name and not the caller's
        // parameter.
        const std::string name = p.name;
        if (p.kind.is<ScriptParameter::Kind::Number>()) {
            auto* box = new QWidget(this);
            auto* layout = new QHBoxLayout(box);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(controlSpacing);
            if (p.range) {
                row->slider = new QSlider(Qt::Horizontal, box);
                row->slider->setAccessibleName(qt(p.label));
                // The pointer stays valid when the unique pointer moves into rows_, since the Row
                // itself stays where it is and deletes the slider with it.
                Row* r = row.get();
                connect(row->slider, &QSlider::valueChanged, this, [this, r, name](int tick) {
                    set_(name, sliderValue(r->parameter, tick * unitsPerStep(r->parameter)));
                });
                layout->addWidget(row->slider, 1);
            } else {
                layout->addStretch(1);
            }
            row->field = new ValueFieldEdit(
                p.value, [this, name](double v) { set_(name, v); }, box);
            row->field->setAccessibleName(qt(p.label));
            layout->addWidget(row->field);
            row->control = box;
        } else if (p.kind.is<ScriptParameter::Kind::Toggle>()) {
            auto* box = new QWidget(this);
            auto* layout = new QHBoxLayout(box);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addStretch(1);
            row->toggle = new QCheckBox(box);
            row->toggle->setAccessibleName(qt(p.label));
            connect(row->toggle, &QCheckBox::toggled, this, [this, name](bool on) { set_(name, on ? 1 : 0); });
            layout->addWidget(row->toggle);
            row->control = box;
        } else if (p.kind.is<ScriptParameter::Kind::Choice>()) {
            row->choices = new QComboBox(this);
            row->choices->setAccessibleName(qt(p.label));
            const auto options = p.kind.get<ScriptParameter::Kind::Choice>().options;
            for (const std::string& option : options) row->choices->addItem(qt(choiceTitle(option)));
            // The handler maps the index back to the script's own option, not to the title shown.
            // activated fires for the user's choice and not for setCurrentIndex.
            connect(row->choices, &QComboBox::activated, this, [this, name, options](int index) {
                if (index >= 0 && size_t(index) < options.size()) setText_(name, options[size_t(index)]);
            });
            row->control = row->choices;
        } else {
            row->text = new QLineEdit(qt(p.text), this);
            row->text->setAccessibleName(qt(p.label));
            connect(row->text, &QLineEdit::textEdited, this,
                    [this, name](const QString& typed) { setText_(name, typed.toStdString()); });
            row->control = row->text;
        }
        grid_->addWidget(row->label, line, 0, Qt::AlignLeading | Qt::AlignVCenter);
        grid_->addWidget(row->control, line, 1);
        // Added to a form already on screen, the layout would show them only on a later turn of the
        // event loop, and until then they count for nothing in the size the owner reads right after.
        row->label->show();
        row->control->show();
        // Sets what construction left open, such as the slider's range, the check mark and the
        // current choice, without calling the handlers.
        row->update(p);
        rows_.push_back(std::move(row));
        ++line;
    }
    grid_->setColumnStretch(1, 1);
}

} // namespace Quarvel
