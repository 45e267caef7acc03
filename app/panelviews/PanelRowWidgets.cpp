/*
 * Builds the widgets for the command panel's rows and keeps them up to date. makeRowWidget() picks
 * the class from the kind of content in the row; later showRow() brings the same widget up to
 * date, or returns false for a row it cannot show, and the caller then has to replace it. Most
 * interactive widgets copy the row into row_ and call the closures found there, so an input acts
 * on the row shown last. Showing a row must not set off those closures, or a mere update would
 * edit the model again; hence the signal blockers and the choice of signals that only the user
 * causes.
 */
#include "app/panelviews/PanelRowWidgets.h"

#include <QButtonGroup>
#include <QFontDatabase>
#include <QMenu>
#include <QMouseEvent>
#include <QPainterPath>
#include <QSlider>
#include <QVBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

#include <cmath>

#include "app/fieldviews/FormulaDraft.h"
#include "app/icons/Symbol.h"
#include "app/icons/ToolIcons.h"
#include "app/inspector/PanelMenu.h"
#include "app/panelviews/RgbaImage.h"
#include "app/panelviews/ScriptValuesView.h"
#include "kernel/core/Basics.h"
#include "app/panels/ValueField.h"

namespace Quarvel {

namespace {

// Sizes in points.
constexpr int fieldWidth = 90, unitWidth = 26, segmentsWidth = 120, symbolSize = 16, busyWidth = 120;
// Range fields replace the width NumberEdit gives itself: two of them take 2 * 64 = 128, where two
// of the usual 90 would take 180 and leave little room for title and unit.
constexpr int entryWidth = 80, rangeFieldWidth = 64, rangeSpacing = 6, bindingSpacing = 6, sliderTitleWidth = 34,
              sliderValueWidth = 44;
constexpr double pictureRadius = 6, lineWidth = 3, lineShadowOpacity = 0.33;
// The whole steps a slider moves over.
constexpr int sliderSteps = 1000;
// For selection rows: the extra height of a clickable one, and the outline of the active one.
constexpr int activeInsetY = 6, activeRadius = 8;
constexpr double activeStroke = 1.5;
// Captions and small buttons against the panel's font.
constexpr double captionScale = 0.9, smallScale = 0.85;
// The pill behind a pick's value: its colour at this opacity.
constexpr int pillAlpha = 46;

QString text(const std::string& s) { return QString::fromStdString(s); }

// HexArgb keeps the opacity in the style sheet: black at 60 % has alpha 153 and becomes
// "#99000000". The plain name would make it opaque.
QString colorName(const QColor& color) { return color.name(QColor::HexArgb); }

// Style sheets are costly to apply, and rows are updated on every drag step: only changes are set.
void setSheet(QWidget& widget, const QString& sheet) {
    if (widget.styleSheet() != sheet) widget.setStyleSheet(sheet);
}

// Replaces the label's whole style sheet, so a label that needs other rules as well, such as the
// pill of a selection row, has to set its sheet itself.
void setTextColor(QLabel& label, const QColor& color) {
    setSheet(label, QStringLiteral("color: %1;").arg(colorName(color)));
}

void setBold(QWidget& widget, bool bold) {
    if (widget.font().bold() == bold) return;
    // Changes a copy of the widget's own font, so that its size and family stay as they are.
    QFont font = widget.font();
    font.setBold(bold);
    widget.setFont(font);
}

// Starts from the application's default font and not from a widget's, so repeated use does not
// shrink the text further: 10 points give 8.5 each time.
QFont smallFont() {
    QFont font;
    font.setPointSizeF(font.pointSizeF() * smallScale);
    return font;
}

// A row's content keeps `rowInset` from its sides; inner groups pass 0.
QHBoxLayout* rowLayout(QWidget* widget, int inset = rowInset) {
    // The layout installs itself on the widget, which then owns it. A widget can therefore be
    // passed here only once.
    auto* layout = new QHBoxLayout(widget);
    layout->setContentsMargins(inset, 0, inset, 0);
    return layout;
}

// A pick of the command: title, value in a coloured pill and a cross to clear it. The row as a
// whole is the click target that makes the pick active.
class SelectionRowWidget final : public PanelRowWidget {
public:
    explicit SelectionRowWidget(QWidget* parent) : PanelRowWidget(parent) {
        layout_ = rowLayout(this);
        title_ = new QLabel(this);
        value_ = new QLabel(this);
        clear_ = new QToolButton(this);
        clear_->setAutoRaise(true);
        clear_->setIcon(symbolIcon("xmark.circle.fill"));
        clear_->setToolTip(tr("Clear"));
        layout_->addWidget(title_);
        layout_->addStretch(1);
        layout_->addWidget(value_);
        layout_->addWidget(clear_);
        connect(clear_, &QToolButton::clicked, this, [this] {
            // The closure runs while it is stored in row_. That works because CommandPanel queues
            // its rebuild, so showRow() does not overwrite row_ in the middle of the call.
            if (row_.clear) row_.clear();
        });
    }

    bool showRow(const PanelRow& row) override {
        const auto* r = std::get_if<SelectionRow>(&row.content);
        if (!r) return false;
        row_ = *r;
        title_->setText(text(r->title));
        setBold(*title_, r->active);
        setTextColor(*title_, r->active ? palette().color(QPalette::WindowText) : PanelColors::secondary(*this));
        value_->setText(text(r->value));
        // The warning colour marks a pick that is cleared, the highlight colour one that is set.
        // The alpha of 46 out of 255 leaves about 18 % of it, so the text on top stays readable.
        QColor pill = r->cleared ? PanelColors::warning : palette().color(QPalette::Highlight);
        pill.setAlpha(pillAlpha);
        setSheet(
            *value_,
            QStringLiteral("QLabel { background: %1; border-radius: 9px; padding: 3px 8px; }").arg(colorName(pill)));
        value_->setAccessibleName(text(r->title + ": " + r->value));
        // The cross needs both something to clear and a closure that does it.
        clear_->setVisible(!r->cleared && r->clear);
        clear_->setAccessibleName(tr("Clear %1").arg(text(r->title)));
        const bool clickable = bool(r->activate);
        // A clickable row is 12 points taller than its content, which keeps the outline clear of
        // the title and the pill. The margins are set at each update because the same widget can
        // change between the two.
        const int insetY = clickable ? activeInsetY : 0;
        layout_->setContentsMargins(rowInset, insetY, rowInset, insetY);
        setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
        setAccessibleName(text(r->title));
        // The outline depends on row_.active and belongs to no child widget, so the row itself has
        // to be repainted.
        update();
        return true;
    }

protected:
    // Presses on the title and the value arrive here too, as plain text labels pass them on to
    // their parent. The clear button keeps its own, so clearing does not also activate the row.
    void mousePressEvent(QMouseEvent*) override {
        if (row_.activate) row_.activate();
    }
    void paintEvent(QPaintEvent*) override {
        if (!row_.active) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(palette().color(QPalette::Highlight), activeStroke));
        // The stroke is centred on its path: moved in by 0.75, its full 1.5 points lie inside the
        // widget and are not cut off.
        const qreal inset = activeStroke / 2;
        painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), activeRadius, activeRadius);
    }

private:
    SelectionRow row_;
    QHBoxLayout* layout_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* value_ = nullptr;
    QToolButton* clear_ = nullptr;
};

// Return commits the field and goes no further: OK is the panel's Return, not the field's.
class FieldEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        // Goes first, because it emits returnPressed, from which the fields commit. The event is
        // accepted only afterwards, since the base class may leave it ignored, and then
        // CommandPanel would click OK.
        QLineEdit::keyPressEvent(event);
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) event->accept();
    }
};

// One number field: what is typed stays while the field has the focus, and is handed on at
// Return and when the field is left (a field hidden with its row drops it).
class NumberEdit final : public FieldEdit {
public:
    explicit NumberEdit(QWidget* parent) : FieldEdit(parent) {
        setFixedWidth(fieldWidth);
        setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // textEdited comes from typing and not from setText(), so showing a value does not count
        // as an edit.
        connect(this, &QLineEdit::textEdited, this, [this](const QString& typed) { field_.edit(typed.toStdString()); });
        connect(this, &QLineEdit::returnPressed, this, [this] { apply(field_.commit()); });
    }

    // Takes the new closure together with the value, so a later commit goes to the row shown last.
    // The text goes through field_, which decides whether the value or the text being typed is
    // shown.
    void showValue(double value, std::function<void(double)> set) {
        set_ = std::move(set);
        field_.show(value);
        showFieldText();
    }

protected:
    void focusInEvent(QFocusEvent* event) override {
        field_.focusIn();
        FieldEdit::focusInEvent(event);
    }
    void focusOutEvent(QFocusEvent* event) override {
        // Called for a hidden field as well, so that field_ learns that the focus is gone; only
        // its number is dropped then. Otherwise removing the rows of a closed command would still
        // write into the model.
        const auto number = field_.focusOut();
        apply(isVisible() ? number : std::nullopt);
        FieldEdit::focusOutEvent(event);
    }

private:
    void showFieldText() {
        const QString shown = QString::fromStdString(field_.text());
        // setText() moves the cursor to the end and clears the undo history, so equal text is left
        // alone.
        if (QLineEdit::text() != shown) setText(shown);
    }
    // Without a number, the field just goes back to the text field_ holds. The text is updated
    // before set_ runs, so the field is already settled when the model changes.
    void apply(std::optional<double> number) {
        showFieldText();
        if (number && set_) set_(*number);
    }

    ValueField field_;
    std::function<void(double)> set_;
};

// Takes the colour from the parent's palette at the time of the call; a row that needs to follow
// later changes sets the colour again in showRow().
QLabel* secondaryLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    setTextColor(*label, PanelColors::secondary(*parent));
    return label;
}

// Keeps no row_ of its own: the value and its closure are held by edit_, which calls the closure
// itself.
class ValueRowWidget final : public PanelRowWidget {
public:
    explicit ValueRowWidget(QWidget* parent) : PanelRowWidget(parent) {
        auto* layout = rowLayout(this);
        title_ = secondaryLabel(this);
        edit_ = new NumberEdit(this);
        unit_ = secondaryLabel(this);
        // The same width for every unit, also an empty one, so that the number fields of
        // neighbouring rows line up.
        unit_->setFixedWidth(unitWidth);
        unit_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        layout->addWidget(title_);
        layout->addStretch(1);
        layout->addWidget(edit_);
        layout->addWidget(unit_);
    }

    bool showRow(const PanelRow& row) override {
        const auto* r = std::get_if<ValueRow>(&row.content);
        if (!r) return false;
        title_->setText(text(r->title));
        unit_->setText(text(r->unit));
        edit_->setEnabled(r->enabled);
        edit_->setAccessibleName(text(r->title));
        edit_->showValue(r->value, r->set);
        return true;
    }

private:
    QLabel* title_ = nullptr;
    NumberEdit* edit_ = nullptr;
    QLabel* unit_ = nullptr;
};

// A choice from a list, in one of three forms: a button with a menu of sections, a combo box or a
// strip of segments. The form is fixed at construction, so exactly one of menuButton_, menu_ and
// group_ is set, and showRow() tells the form by testing them.
class PickerRowWidget final : public PanelRowWidget {
public:
    PickerRowWidget(const PickerRow& row, QWidget* parent)
        : PanelRowWidget(parent), segmented_(row.segmented), sectioned_(!row.sections.empty()) {
        auto* layout = rowLayout(this);
        title_ = new QLabel(this);
        layout->addWidget(title_);
        layout->addStretch(1);
        layout->addWidget(makeControl());
        button_ = new QPushButton(this);
        button_->setFont(smallFont());
        layout->addWidget(button_);
        connect(button_, &QPushButton::clicked, this, [this] {
            if (row_.press) row_.press();
        });
    }

    bool showRow(const PanelRow& row) override {
        const auto* r = std::get_if<PickerRow>(&row.content);
        // Refuses a row that needs another form, and the caller then makes a new widget. The last
        // test is true on a mismatch: with sectioned_ true it catches empty sections, with
        // sectioned_ false it catches sections that are present.
        if (!r || r->segmented != segmented_ || r->sections.empty() == sectioned_) return false;
        // Has to be compared before row_ is overwritten in the next step; afterwards the two would
        // be equal at all times.
        const bool sameOptions = row_.options == r->options && row_.sections == r->sections;
        row_ = *r;
        title_->setText(text(r->title));
        // A hidden title is still used below to name the control for accessibility.
        title_->setVisible(!r->title.empty() && !r->titleHidden);
        setTextColor(*title_, PanelColors::secondary(*this));
        button_->setVisible(bool(r->press));
        button_->setText(text(r->buttonTitle));
        button_->setAccessibleName(text(r->buttonTitle + " " + r->title));
        if (segmentsLayout_) {
            // The layout holds the title, a stretch, then the segments.
            auto* row = static_cast<QHBoxLayout*>(layout());
            // With the title hidden the segments take the whole free width; otherwise the empty
            // stretch takes it and pushes them to the right.
            row->setStretch(1, r->titleHidden ? 0 : 1);
            row->setStretch(2, r->titleHidden ? 1 : 0);
        }
        if (menuButton_) {
            // The entries are not touched here, as the menu fills itself from row_ when it opens.
            showSections();
            return true;
        }
        if (menu_) {
            const QSignalBlocker blocker(menu_);
            // Unchanged options keep their items. The count is tested too, because a new widget
            // starts with an empty row_ that can match an empty row.
            if (!sameOptions || menu_->count() == 0) {
                menu_->clear();
                for (const std::string& option : r->options) menu_->addItem(text(option));
            }
            menu_->setCurrentIndex(r->selected);
            menu_->setAccessibleName(text(r->title));
            return true;
        }
        if (!sameOptions || group_->buttons().isEmpty()) {
            // buttons() returns a copy, so deleting inside the loop is fine, and a deleted button
            // leaves both group and layout by itself. Deleting at once needs a call from outside
            // the segment's own click, which the queued rebuild provides.
            for (QAbstractButton* b : group_->buttons()) delete b;
            for (size_t i = 0; i < r->options.size(); ++i) {
                auto* segment = new QToolButton(segmentsLayout_->parentWidget());
                segment->setText(text(r->options[i]));
                segment->setCheckable(true);
                segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
                segment->setAccessibleName(text(r->title + " " + r->options[i]));
                // The option's index is the button's id: idClicked hands it to choose(), and the
                // loop below compares it with the selected index.
                group_->addButton(segment, int(i));
                segmentsLayout_->addWidget(segment);
            }
        }
        // The group is exclusive and does not let its checked button be switched off directly; the
        // old segment goes off when the selected one is switched on. setChecked() does not emit
        // idClicked, so choose() is not called.
        for (QAbstractButton* b : group_->buttons()) b->setChecked(group_->id(b) == r->selected);
        return true;
    }

private:
    // A menu with sections, a plain menu, or segments.
    QWidget* makeControl() {
        if (sectioned_) {
            // A combo box has no section headers: a button opening a menu of sections instead.
            menuButton_ = new QPushButton(this);
            auto* menu = new QMenu(menuButton_);
            menuButton_->setMenu(menu);
            // Made as the menu opens, from the row shown last.
            connect(menu, &QMenu::aboutToShow, this, [this, menu] {
                menu->clear();
                fillMenu(*menu, pickerMenu(row_));
            });
            return menuButton_;
        }
        if (!segmented_) {
            menu_ = new QComboBox(this);
            menu_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
            // activated comes only from the user's choice, unlike currentIndexChanged, which
            // setCurrentIndex() also causes. It comes as well when the current entry is picked
            // again.
            connect(menu_, &QComboBox::activated, this, [this](int index) { choose(index); });
            return menu_;
        }
        auto* segments = new QWidget(this);
        // Wider where the labels need it ("Jigsaw", "Dovetail").
        segments->setMinimumWidth(segmentsWidth);
        segmentsLayout_ = rowLayout(segments, 0);
        segmentsLayout_->setSpacing(0);
        group_ = new QButtonGroup(this);
        connect(group_, &QButtonGroup::idClicked, this, [this](int index) { choose(index); });
        return segments;
    }
    // Shared by the combo box and the segments. The index is checked against the options of the
    // row shown last, so the closure gets only an index that exists there.
    void choose(int index) {
        if (index >= 0 && index < int(row_.options.size()) && row_.choose) row_.choose(index);
    }
    void showSections() {
        // A selection outside the options, such as -1 for none, leaves the button without text.
        const bool shown = row_.selected >= 0 && row_.selected < int(row_.options.size());
        menuButton_->setText(shown ? text(row_.options[size_t(row_.selected)]) : QString());
        menuButton_->setAccessibleName(text(row_.title));
    }

    bool segmented_;
    bool sectioned_;
    PickerRow row_;
    QLabel* title_ = nullptr;
    QComboBox* menu_ = nullptr;
    QPushButton* menuButton_ = nullptr;
    QButtonGroup* group_ = nullptr;
    QHBoxLayout* segmentsLayout_ = nullptr;
    QPushButton* button_ = nullptr;
};

// A check box whose state belongs to the model: a click only reports the new state, and the next
// showRow() sets what the model made of it.
class ToggleRowWidget final : public PanelRowWidget {
public:
    explicit ToggleRowWidget(QWidget* parent) : PanelRowWidget(parent) {
        box_ = new QCheckBox(this);
        rowLayout(this)->addWidget(box_);
        // clicked comes from the user, while toggled would also come from the setChecked() in
        // showRow().
        connect(box_, &QCheckBox::clicked, this, [this](bool on) {
            if (row_.set) row_.set(on);
        });
    }
    bool showRow(const PanelRow& row) override {
        const auto* r = std::get_if<ToggleRow>(&row.content);
        if (!r) return false;
        row_ = *r;
        const QSignalBlocker blocker(box_);
        box_->setText(text(r->title));
        box_->setChecked(r->on);
        box_->setToolTip(text(r->help));
        box_->setAccessibleName(text(r->title));
        box_->setEnabled(r->enabled);
        return true;
    }

private:
    ToggleRow row_;
    QCheckBox* box_ = nullptr;
};

// A push button with an optional label in front. The layout holds label, button and stretch at the
// indices 0, 1 and 2, which showRow() relies on.
class ButtonRowWidget final : public PanelRowWidget {
public:
    explicit ButtonRowWidget(QWidget* parent) : PanelRowWidget(parent) {
        auto* layout = rowLayout(this);
        label_ = new QLabel(this);
        button_ = new QPushButton(this);
        layout->addWidget(label_);
        layout->addWidget(button_);
        layout->addStretch(1);
        connect(button_, &QPushButton::clicked, this, [this] {
            if (row_.press) row_.press();
        });
    }
    bool showRow(const PanelRow& row) override {
        const auto* r = std::get_if<ButtonRow>(&row.content);
        if (!r) return false;
        row_ = *r;
        button_->setText(text(r->title));
        button_->setIcon(r->symbol.empty() ? QIcon() : symbolIcon(r->symbol));
        button_->setToolTip(text(r->help));
        button_->setEnabled(r->enabled);
        // The button's title alone may say too little, so a label goes in front of it: "Axis" and
        // "Pick" are read as "Axis Pick".
        button_->setAccessibleName(text(r->label.empty() ? r->title : r->label + " " + r->title));
        // A labelled button sits at the row's end, across from its label.
        label_->setVisible(!r->label.empty());
        label_->setText(text(r->label));
        setTextColor(*label_, PanelColors::secondary(*this));
        auto* layout = static_cast<QHBoxLayout*>(this->layout());
        // Just one of the two stretches: with a label, the label takes the free width and moves
        // the button to the end; without one, the empty item behind the button takes it and the
        // button stays in front.
        layout->setStretch(0, r->label.empty() ? 0 : 1);
        layout->setStretch(2, r->label.empty() ? 1 : 0);
        const QFont font = r->small ? smallFont() : QFont();
        if (button_->font() != font) button_->setFont(font);
        return true;
    }

private:
    ButtonRow row_;
    QLabel* label_ = nullptr;
    QPushButton* button_ = nullptr;
};

// Text over one or more lines with an optional symbol, both in the colour of the note's style.
class NoteRowWidget final : public PanelRowWidget {
public:
    explicit NoteRowWidget(QWidget* parent) : PanelRowWidget(parent) {
        auto* layout = rowLayout(this);
        icon_ = new QLabel(this);
        icon_->setAlignment(Qt::AlignTop);
        label_ = new QLabel(this);
        label_->setWordWrap(true);
        layout->addWidget(icon_, 0, Qt::AlignTop);
        layout->addWidget(label_, 1);
    }
    bool showRow(const PanelRow& row) override {
        const auto* r = std::get_if<NoteRow>(&row.content);
        if (!r) return false;
        const bool warning = r->style == NoteRow::Style::warning;
        const bool heading = r->style == NoteRow::Style::heading;
        // Tested in this order, and a style that is none of these four gets the secondary colour.
        // The icon below is drawn in the same colour.
        const QColor color = warning                               ? PanelColors::warning
                             : r->style == NoteRow::Style::failure ? PanelColors::failure
                             : heading                             ? palette().color(QPalette::WindowText)
                             : r->style == NoteRow::Style::accent  ? palette().color(QPalette::Highlight)
                                                                   : PanelColors::secondary(*this);
        label_->setText(text(r->text));
        setTextColor(*label_, color);
        // A heading is at the panel's own size, bold; the other notes are captions.
        QFont font;
        if (heading)
            font.setBold(true);
        else
            font.setPointSizeF(font.pointSizeF() * captionScale);
        if (label_->font() != font) label_->setFont(font);
        // A warning without a symbol of its own shows the triangle.
        const std::string symbol = !r->symbol.empty() ? r->symbol : warning ? "exclamationmark.triangle" : "";
        icon_->setVisible(!symbol.empty());
        // Drawn for the screen's pixel ratio, so the symbol is sharp on dense displays: a ratio of
        // 2 asks for twice the pixels at the same 16 points.
        if (!symbol.empty()) icon_->setPixmap(symbolPixmap(symbol, color, symbolSize, devicePixelRatioF()));
        setAccessibleName(text(r->text));
        return true;
    }

private:
    QLabel* icon_ = nullptr;
    QLabel* label_ = nullptr;
};

// A formula or a short entry in a monospaced field, its unit after it and its failure in red
// under it while the text does not read.
class EntryRowWidget final : public PanelRowWidget {
public:
    explicit EntryRowWidget(QWidget* parent) : PanelRowWidget(parent) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(rowInset, 0, rowInset, 0);
        column->setSpacing(2);
        auto* line = new QHBoxLayout;
        title_ = secondaryLabel(this);
        edit_ = new FieldEdit(this);
        QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        edit_->setFont(mono);
        unit_ = secondaryLabel(this);
        line->addWidget(title_);
        line->addWidget(edit_, 1);
        line->addWidget(unit_);
        column->addLayout(line);
        message_ = new QLabel(this);
        message_->setWordWrap(true);
        QFont caption = message_->font();
        caption.setPointSizeF(caption.pointSizeF() * captionScale);
        message_->setFont(caption);
        setTextColor(*message_, PanelColors::failure);
        column->addWidget(message_);
        // The widget watches the focus of edit_ from outside, where NumberEdit overrides the
        // handlers; see eventFilter().
        edit_->installEventFilter(this);
        // Typing only updates the draft and its message. The model gets the text on Return or when
        // the field is left.
        connect(edit_, &QLineEdit::textEdited, this, [this](const QString& typed) {
            draft_.edit(typed.toStdString());
            showMessage();
        });
        connect(edit_, &QLineEdit::returnPressed, this, [this] { apply(draft_.returnPressed(row_.read)); });
    }

    bool showRow(const PanelRow& row) override {
        // A formula is turned into an entry whose reader comes from its variables. Both kinds then
        // run through show() and the same drafting, and a widget of this class accepts either.
        if (const auto* f = std::get_if<FormulaRow>(&row.content))
            return show({f->title, f->text, f->title, "", formulaReader(f->variables), f->set}, false);
        if (const auto* e = std::get_if<EntryRow>(&row.content)) return show(*e, true);
        return false;
    }

protected:
    // `editingFinished` comes on Return and on leaving alike; only leaving is taken here.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == edit_ && event->type() == QEvent::FocusIn) draft_.focusIn();
        if (watched == edit_ && event->type() == QEvent::FocusOut) {
            // The draft is told even when the edit is hidden, but what it read is dropped then, so
            // a row taken away does not write into the model.
            const auto read = draft_.focusOut(row_.read);
            apply(edit_->isVisible() ? read : std::nullopt);
        }
        // False lets the edit handle the event as well; it needs the focus events for its cursor
        // and selection.
        return false;
    }

private:
    bool show(EntryRow row, bool shortEntry) {
        // Replaced before the draft is shown, because showMessage() reads the text with the reader
        // of the new row.
        row_ = std::move(row);
        title_->setText(text(row_.title));
        unit_->setText(text(row_.unit));
        unit_->setVisible(!row_.unit.empty());
        // A short entry keeps to its width; a formula takes the row.
        if (shortEntry) edit_->setFixedWidth(entryWidth);
        edit_->setPlaceholderText(text(row_.placeholder));
        edit_->setAccessibleName(text(row_.title));
        draft_.show(row_.text);
        // The draft decides which text is visible, the row's or the one being typed. It is set
        // only on a difference, so the cursor stays where it is.
        const QString shown = text(draft_.draft());
        if (edit_->text() != shown) edit_->setText(shown);
        showMessage();
        return true;
    }
    void showMessage() {
        // Asked of the draft with the row's current reader, so the message can change with the row
        // as well as with the text. Hidden, the label takes no height.
        const auto message = draft_.message(row_.read);
        message_->setVisible(message.has_value());
        message_->setText(message ? text(*message) : QString());
    }
    // Nothing read means nothing to hand on, as with text that fails to read or a field that was
    // hidden.
    void apply(const std::optional<std::string>& read) {
        if (read && row_.set) row_.set(*read);
    }

    EntryRow row_;
    FormulaDraft draft_;
    QLabel* title_ = nullptr;
    FieldEdit* edit_ = nullptr;
    QLabel* unit_ = nullptr;
    QLabel* message_ = nullptr;
};

// "name  low to high unit": two bare number fields.
class RangeRowWidget final : public PanelRowWidget {
public:
    explicit RangeRowWidget(QWidget* parent) : PanelRowWidget(parent) {
        auto* layout = rowLayout(this);
        layout->setSpacing(rangeSpacing);
        title_ = secondaryLabel(this);
        low_ = new NumberEdit(this);
        high_ = new NumberEdit(this);
        // Overrides the width from NumberEdit's constructor, so it has to come after the field is
        // made.
        low_->setFixedWidth(rangeFieldWidth);
        high_->setFixedWidth(rangeFieldWidth);
        auto* to = secondaryLabel(this);
        to->setText(tr("to"));
        unit_ = secondaryLabel(this);
        layout->addWidget(title_);
        layout->addStretch(1);
        layout->addWidget(low_);
        layout->addWidget(to);
        layout->addWidget(high_);
        layout->addWidget(unit_);
    }

    bool showRow(const PanelRow& row) override {
        const auto* r = std::get_if<RangeRow>(&row.content);
        if (!r) return false;
        title_->setText(text(r->title));
        title_->setVisible(!r->title.empty());
        unit_->setText(text(r->unit));
        unit_->setVisible(!r->unit.empty());
        low_->setAccessibleName(tr("%1 from").arg(text(r->title)));
        high_->setAccessibleName(tr("%1 to").arg(text(r->title)));
        // Each end has its own closure and is committed by itself. This widget does not compare
        // the two, so the order of low and high is up to the model.
        low_->showValue(r->low, r->setLow);
        high_->showValue(r->high, r->setHigh);
        return true;
    }

private:
    QLabel* title_ = nullptr;
    NumberEdit* low_ = nullptr;
    NumberEdit* high_ = nullptr;
    QLabel* unit_ = nullptr;
};

// A slider over whole steps of its range, its value's text beside it.
class SliderRowWidget final : public PanelRowWidget {
public:
    explicit SliderRowWidget(QWidget* parent) : PanelRowWidget(parent) {
        auto* layout = rowLayout(this);
        title_ = secondaryLabel(this);
        title_->setMinimumWidth(sliderTitleWidth);
        slider_ = new QSlider(Qt::Horizontal, this);
        slider_->setRange(0, sliderSteps);
        shown_ = new QLabel(this);
        shown_->setFixedWidth(sliderValueWidth);
        shown_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        layout->addWidget(title_);
        layout->addWidget(slider_, 1);
        layout->addWidget(shown_);
        connect(slider_, &QSlider::valueChanged, this, [this](int step) {
            // Turns a step into a value: with a range of 0 to 50, step 250 gives 0 + 50 * 250 /
            // 1000 = 12.5. The range is a floating-point one, so the division keeps its fraction.
            if (row_.set) row_.set(row_.min + (row_.max - row_.min) * step / sliderSteps);
        });
    }

    bool showRow(const PanelRow& row) override {
        const auto* r = std::get_if<SliderRow>(&row.content);
        if (!r) return false;
        row_ = *r;
        title_->setText(text(r->title));
        shown_->setText(text(r->shown));
        slider_->setAccessibleName(text(r->title));
        // A range or value that is not a number puts the slider at its first step.
        const double at = (r->value - r->min) / (r->max - r->min) * sliderSteps;
        // valueChanged also comes from setValue(). Without the blocker, showing 1 in a range of 0
        // to 3 would set step 333 and write 0.999 back into the model.
        const QSignalBlocker blocker(slider_);
        slider_->setValue(
            int(TolvaKernel::boundedInt(at, 0, sliderSteps, TolvaKernel::RoundingRule::toNearestOrAwayFromZero)));
        return true;
    }

private:
    SliderRow row_;
    QLabel* title_ = nullptr;
    QSlider* slider_ = nullptr;
    QLabel* shown_ = nullptr;
};

// A computed value for reading only; it has no closure and keeps no row.
class ResultRowWidget final : public PanelRowWidget {
public:
    explicit ResultRowWidget(QWidget* parent) : PanelRowWidget(parent) {
        auto* layout = rowLayout(this);
        title_ = secondaryLabel(this);
        value_ = new QLabel(this);
        value_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Lets the user mark the value with the mouse and copy it.
        value_->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(title_);
        layout->addStretch(1);
        layout->addWidget(value_);
    }

    bool showRow(const PanelRow& row) override {
        const auto* r = std::get_if<ResultRow>(&row.content);
        if (!r) return false;
        title_->setText(text(r->title));
        value_->setText(text(r->value));
        setBold(*value_, r->strong);
        setAccessibleName(text(r->title + ": " + r->value));
        return true;
    }

private:
    QLabel* title_ = nullptr;
    QLabel* value_ = nullptr;
};

// The header of a group of rows. The widget holds the open state itself and starts closed;
// CommandPanel reads it through isOpen() and shows or hides the rows that carry this header's key
// as their group.
class GroupRowWidget final : public PanelRowWidget {
public:
    explicit GroupRowWidget(QWidget* parent) : PanelRowWidget(parent) {
        button_ = new QToolButton(this);
        button_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button_->setAutoRaise(true);
        button_->setCheckable(true);
        button_->setArrowType(Qt::RightArrow);
        auto* layout = rowLayout(this);
        layout->addWidget(button_);
        layout->addStretch(1);
        connect(button_, &QToolButton::toggled, this, [this](bool open) {
            button_->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
            // Set by CommandPanel after makeRowWidget() has returned, so it may still be empty
            // here.
            if (openChanged) openChanged();
        });
    }

    bool showRow(const PanelRow& row) override {
        const auto* r = std::get_if<GroupRow>(&row.content);
        if (!r) return false;
        // Only the title is updated. The model does not carry the open state, so a group stays
        // open across rebuilds for as long as its widget is kept.
        button_->setText(text(r->title));
        button_->setAccessibleName(text(r->title));
        return true;
    }
    bool isOpen() const override { return button_->isChecked(); }

private:
    QToolButton* button_ = nullptr;
};

// A button that opens a menu of the row's entries. InstantPopup opens it on the press, as the
// button has no action of its own.
class MenuRowWidget final : public PanelRowWidget {
public:
    explicit MenuRowWidget(QWidget* parent) : PanelRowWidget(parent) {
        auto* layout = rowLayout(this);
        button_ = new QToolButton(this);
        button_->setPopupMode(QToolButton::InstantPopup);
        button_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        menu_ = new QMenu(button_);
        button_->setMenu(menu_);
        layout->addWidget(button_);
        layout->addStretch(1);
        // Filling on opening also means that an update of the row leaves a menu that is already
        // open as it is.
        connect(menu_, &QMenu::aboutToShow, this, [this] { fill(); });
    }

    bool showRow(const PanelRow& row) override {
        const auto* r = std::get_if<MenuRow>(&row.content);
        if (!r) return false;
        row_ = *r;
        button_->setText(text(r->title));
        button_->setIcon(r->glyph ? toolIcon(*r->glyph) : QIcon());
        button_->setAccessibleName(text(r->title));
        return true;
    }

private:
    // Made as the menu opens, so each action runs the closure of the row shown last.
    void fill() {
        menu_->clear();
        fillMenu(*menu_, row_.entries);
    }

    MenuRow row_;
    QToolButton* button_ = nullptr;
    QMenu* menu_ = nullptr;
};

// A picture at its given size, centred, with rounded corners and an optional white line over it.
class PictureRowWidget final : public PanelRowWidget {
public:
    // The cross cursor marks the picture as a place to click a point.
    explicit PictureRowWidget(QWidget* parent) : PanelRowWidget(parent) { setCursor(Qt::CrossCursor); }

    bool showRow(const PanelRow& row) override {
        const auto* r = std::get_if<PictureRow>(&row.content);
        if (!r) return false;
        // Pixels are turned into an image only when they differ from the last ones, so moving the
        // line over the same picture costs just a repaint. The row must carry pixels, as they are
        // dereferenced here.
        if (!row_.rgba || row_.rgba != r->rgba) image_ = makeImage(*r->rgba, r->width, r->height);
        row_ = *r;
        // Rounded up, so that a picture 120.4 high gets 121 and its last part is not cut off.
        setFixedHeight(int(std::ceil(r->shownHeight)));
        update();
        return true;
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!image_) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF box = imageRect();
        QPainterPath rounded;
        rounded.addRoundedRect(box, pictureRadius, pictureRadius);
        painter.setClipPath(rounded);
        painter.drawImage(box, *image_);
        // The line is drawn without the clip, so its round ends stay whole even at the picture's
        // rounded corners.
        painter.setClipping(false);
        if (!row_.line) return;
        // The line's points are counted from the picture's top left corner in its shown size, the
        // same coordinates that click hands out.
        const QPointF from = box.topLeft() + QPointF(row_.line->first.x, row_.line->first.y);
        const QPointF to = box.topLeft() + QPointF(row_.line->second.x, row_.line->second.y);
        QColor shadow(Qt::black);
        shadow.setAlphaF(lineShadowOpacity);
        // Two points wider than the white line drawn on top, so a dark rim of one point shows on
        // both sides and the line stands out on bright pictures.
        painter.setPen(QPen(shadow, lineWidth + 2, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(from, to);
        painter.setPen(QPen(Qt::white, lineWidth, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(from, to);
    }
    void mousePressEvent(QMouseEvent* event) override {
        const QRectF box = imageRect();
        const QPointF at = event->position();
        // Clicks beside the picture do nothing; the row is usually wider than the picture in it.
        if (!box.contains(at) || !row_.click) return;
        // Moves the origin to the picture: with the picture's left edge at 50, a click at x 80 and
        // y 10 in the widget is handed on as 30, 10.
        row_.click({at.x() - box.left(), at.y() - box.top()});
    }

private:
    // Used for painting and for clicks alike, so the two agree. A picture 200 wide in a widget of
    // 300 starts at (300 - 200) / 2 = 50, and a wider one sticks out evenly on both sides.
    QRectF imageRect() const { return {(width() - row_.shownWidth) / 2, 0, row_.shownWidth, row_.shownHeight}; }

    PictureRow row_;
    std::optional<QImage> image_;
};

class DividerRowWidget final : public PanelRowWidget {
public:
    explicit DividerRowWidget(QWidget* parent) : PanelRowWidget(parent) {
        auto* line = new QFrame(this);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
        rowLayout(this)->addWidget(line);
    }
    // Nothing in a divider can change, so it is enough to tell whether the row is still one.
    bool showRow(const PanelRow& row) override { return std::holds_alternative<DividerRow>(row.content); }
};

class BusyRowWidget final : public PanelRowWidget {
public:
    explicit BusyRowWidget(QWidget* parent) : PanelRowWidget(parent) {
        auto* bar = new QProgressBar(this);
        // No range: the bar shows work going on without telling how far it is.
        bar->setRange(0, 0);
        bar->setTextVisible(false);
        bar->setFixedWidth(busyWidth);
        bar->setAccessibleName(tr("Working"));
        auto* layout = rowLayout(this);
        layout->addWidget(bar);
        layout->addStretch(1);
    }
    bool showRow(const PanelRow& row) override { return std::holds_alternative<BusyRow>(row.content); }
};

// A host for ScriptValuesView, which makes the fields for a script's parameters. Numbers and typed
// text come back by parameter name through two separate closures.
class ValuesRowWidget final : public PanelRowWidget {
public:
    explicit ValuesRowWidget(QWidget* parent) : PanelRowWidget(parent) {
        view_ = new ScriptValuesView(
            [this](const std::string& name, double v) {
                if (row_.set) row_.set(name, v);
            },
            [this](const std::string& name, const std::string& typed) {
                if (row_.setText) row_.setText(name, typed);
            },
            this);
        rowLayout(this)->addWidget(view_);
    }
    bool showRow(const PanelRow& row) override {
        const auto* r = std::get_if<ValuesRow>(&row.content);
        if (!r) return false;
        row_ = *r;
        view_->setParameters(r->parameters);
        return true;
    }

private:
    ValuesRow row_;
    ScriptValuesView* view_ = nullptr;
};

// "name = formula ⊖": the formula is handed on at every keystroke.
class BindingRowWidget final : public PanelRowWidget {
public:
    explicit BindingRowWidget(QWidget* parent) : PanelRowWidget(parent) {
        auto* layout = rowLayout(this);
        layout->setSpacing(bindingSpacing);
        names_ = new QComboBox(this);
        names_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        names_->setAccessibleName(tr("Value"));
        auto* equals = new QLabel(QStringLiteral("="), this);
        formula_ = new FieldEdit(this);
        formula_->setPlaceholderText(tr("formula"));
        formula_->setAccessibleName(tr("Formula"));
        remove_ = new QToolButton(this);
        remove_->setAutoRaise(true);
        remove_->setIcon(symbolIcon("minus.circle"));
        remove_->setToolTip(tr("Remove"));
        remove_->setAccessibleName(tr("Remove"));
        layout->addWidget(names_);
        layout->addWidget(equals);
        layout->addWidget(formula_, 1);
        layout->addWidget(remove_);
        // As in the picker, activated is the user's choice alone, and the index is checked against
        // the names shown last before it is handed on.
        connect(names_, &QComboBox::activated, this, [this](int index) {
            if (index >= 0 && index < int(row_.names.size()) && row_.choose) row_.choose(index);
        });
        // Each keystroke changes the model and so leads to a rebuild that comes back to showRow()
        // with the same formula, which is why showRow() has to leave equal text alone.
        connect(formula_, &QLineEdit::textEdited, this, [this](const QString& typed) {
            if (row_.setFormula) row_.setFormula(typed.toStdString());
        });
        connect(remove_, &QToolButton::clicked, this, [this] {
            if (row_.remove) row_.remove();
        });
    }
    bool showRow(const PanelRow& row) override {
        const auto* r = std::get_if<BindingRow>(&row.content);
        if (!r) return false;
        // Compared while row_ still holds the last row. As a rebuild can follow every keystroke,
        // the list is filled again only when the names have changed.
        const bool sameNames = r->names == row_.names && names_->count() == int(r->names.size());
        row_ = *r;
        // Clearing and filling the list changes the current index; the blocker keeps those steps
        // from being signalled before the selected index is set.
        const QSignalBlocker blocker(names_);
        if (!sameNames) {
            names_->clear();
            for (const std::string& name : r->names) names_->addItem(text(name));
        }
        names_->setCurrentIndex(r->selected);
        // Only a change from elsewhere is shown: the text being typed keeps its cursor.
        const QString formula = text(r->formula);
        if (formula_->text() != formula) formula_->setText(formula);
        return true;
    }

private:
    BindingRow row_;
    QComboBox* names_ = nullptr;
    FieldEdit* formula_ = nullptr;
    QToolButton* remove_ = nullptr;
};

} // namespace

// The text colour at 60 % opacity, so it fits light and dark palettes alike. The callers here pass
// the row or its parent and not the label being coloured, whose style sheet already carries a
// colour.
QColor PanelColors::secondary(const QWidget& widget) {
    QColor color = widget.palette().color(QPalette::WindowText);
    color.setAlphaF(0.6f);
    return color;
}

PanelRowWidget* makeRowWidget(const PanelRow& row, QWidget* parent) {
    // The branch is chosen at compile time for each kind of content. A new kind in PanelRow needs
    // a branch of its own here, as there is no default that would return a widget.
    PanelRowWidget* widget = std::visit(
        [&](const auto& r) -> PanelRowWidget* {
            using T = std::decay_t<decltype(r)>;
            if constexpr (std::is_same_v<T, SelectionRow>) return new SelectionRowWidget(parent);
            if constexpr (std::is_same_v<T, ValueRow>) return new ValueRowWidget(parent);
            // The picker gets its row already at construction, because the choice between menu,
            // combo box and segments is made there.
            if constexpr (std::is_same_v<T, PickerRow>) return new PickerRowWidget(r, parent);
            if constexpr (std::is_same_v<T, ToggleRow>) return new ToggleRowWidget(parent);
            if constexpr (std::is_same_v<T, ButtonRow>) return new ButtonRowWidget(parent);
            if constexpr (std::is_same_v<T, NoteRow>) return new NoteRowWidget(parent);
            if constexpr (std::is_same_v<T, FormulaRow> || std::is_same_v<T, EntryRow>)
                return new EntryRowWidget(parent);
            if constexpr (std::is_same_v<T, RangeRow>) return new RangeRowWidget(parent);
            if constexpr (std::is_same_v<T, SliderRow>) return new SliderRowWidget(parent);
            if constexpr (std::is_same_v<T, ResultRow>) return new ResultRowWidget(parent);
            if constexpr (std::is_same_v<T, GroupRow>) return new GroupRowWidget(parent);
            if constexpr (std::is_same_v<T, MenuRow>) return new MenuRowWidget(parent);
            if constexpr (std::is_same_v<T, PictureRow>) return new PictureRowWidget(parent);
            if constexpr (std::is_same_v<T, DividerRow>) return new DividerRowWidget(parent);
            if constexpr (std::is_same_v<T, BusyRow>) return new BusyRowWidget(parent);
            if constexpr (std::is_same_v<T, ValuesRow>) return new ValuesRowWidget(parent);
            if constexpr (std::is_same_v<T, BindingRow>) return new BindingRowWidget(parent);
        },
        row.content);
    // The key as object name makes a row's widget findable by it.
    widget->setObjectName(text(row.key));
    // The widget was made for this very kind of row, so the result needs no check. The caller gets
    // a widget that is filled in, but has still to set openChanged and add it to a layout.
    widget->showRow(row);
    return widget;
}

// A symbol with a wrapped message beside it, for use outside the rows, such as the failures in
// CommandPanel. It has no inset of its own, since the layout it goes into brings one.
QWidget* symbolLabel(const std::string& symbol, const std::string& message, const QColor& color, QWidget* parent) {
    auto* widget = new QWidget(parent);
    auto* layout = rowLayout(widget, 0);
    auto* icon = new QLabel(widget);
    icon->setPixmap(symbolPixmap(symbol, color, symbolSize, widget->devicePixelRatioF()));
    auto* label = new QLabel(text(message), widget);
    label->setWordWrap(true);
    setTextColor(*label, color);
    // Aligned to the top, so the symbol stays beside the first line when the message wraps.
    layout->addWidget(icon, 0, Qt::AlignTop);
    layout->addWidget(label, 1);
    widget->setAccessibleName(text(message));
    return widget;
}

} // namespace Quarvel
