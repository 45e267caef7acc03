#include "app/panelviews/PanelRowWidgets.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

#include "app/icons/Symbol.h"
#include "app/panels/ValueField.h"

namespace Quarvel {

namespace {

// Sizes in points.
constexpr int fieldWidth = 90, unitWidth = 26, segmentsWidth = 120, symbolSize = 16;
constexpr int activeInsetY = 6, activeRadius = 8;
constexpr double activeStroke = 1.5;
// Captions and small buttons against the panel's font.
constexpr double captionScale = 0.9, smallScale = 0.85;
// The pill behind a pick's value: its colour at this opacity.
constexpr int pillAlpha = 46;

QString text(const std::string& s) { return QString::fromStdString(s); }

QString colorName(const QColor& color) { return color.name(QColor::HexArgb); }

// Style sheets are costly to apply, and rows are updated on every drag step: only changes are set.
void setSheet(QWidget& widget, const QString& sheet) {
    if (widget.styleSheet() != sheet) widget.setStyleSheet(sheet);
}

void setTextColor(QLabel& label, const QColor& color) {
    setSheet(label, QStringLiteral("color: %1;").arg(colorName(color)));
}

void setBold(QWidget& widget, bool bold) {
    if (widget.font().bold() == bold) return;
    QFont font = widget.font();
    font.setBold(bold);
    widget.setFont(font);
}

// A row's content keeps `rowInset` from its sides; inner groups pass 0.
QHBoxLayout* rowLayout(QWidget* widget, int inset = rowInset) {
    auto* layout = new QHBoxLayout(widget);
    layout->setContentsMargins(inset, 0, inset, 0);
    return layout;
}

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
        QColor pill = r->cleared ? PanelColors::warning : palette().color(QPalette::Highlight);
        pill.setAlpha(pillAlpha);
        setSheet(
            *value_,
            QStringLiteral("QLabel { background: %1; border-radius: 9px; padding: 3px 8px; }").arg(colorName(pill)));
        value_->setAccessibleName(text(r->title + ": " + r->value));
        clear_->setVisible(!r->cleared && r->clear);
        clear_->setAccessibleName(tr("Clear %1").arg(text(r->title)));
        const bool clickable = bool(r->activate);
        const int insetY = clickable ? activeInsetY : 0;
        layout_->setContentsMargins(rowInset, insetY, rowInset, insetY);
        setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
        setAccessibleName(text(r->title));
        update();
        return true;
    }

protected:
    void mousePressEvent(QMouseEvent*) override {
        if (row_.activate) row_.activate();
    }
    void paintEvent(QPaintEvent*) override {
        if (!row_.active) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(palette().color(QPalette::Highlight), activeStroke));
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
class FieldEdit final : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        QLineEdit::keyPressEvent(event);
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) event->accept();
    }
};

class ValueRowWidget final : public PanelRowWidget {
public:
    explicit ValueRowWidget(QWidget* parent) : PanelRowWidget(parent) {
        auto* layout = rowLayout(this);
        title_ = new QLabel(this);
        edit_ = new FieldEdit(this);
        edit_->setFixedWidth(fieldWidth);
        edit_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        unit_ = new QLabel(this);
        unit_->setFixedWidth(unitWidth);
        unit_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        layout->addWidget(title_);
        layout->addStretch(1);
        layout->addWidget(edit_);
        layout->addWidget(unit_);
        edit_->installEventFilter(this);
        connect(edit_, &QLineEdit::textEdited, this,
                [this](const QString& typed) { field_.edit(typed.toStdString()); });
        connect(edit_, &QLineEdit::returnPressed, this, [this] { apply(field_.commit()); });
    }

    bool showRow(const PanelRow& row) override {
        const auto* r = std::get_if<ValueRow>(&row.content);
        if (!r) return false;
        row_ = *r;
        title_->setText(text(r->title));
        setTextColor(*title_, PanelColors::secondary(*this));
        unit_->setText(text(r->unit));
        setTextColor(*unit_, PanelColors::secondary(*this));
        edit_->setEnabled(r->enabled);
        edit_->setAccessibleName(text(r->title));
        field_.show(r->value);
        showFieldText();
        return true;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == edit_ && event->type() == QEvent::FocusIn) field_.focusIn();
        // A field hidden with its row (the command changed or closed) drops what was typed.
        if (watched == edit_ && event->type() == QEvent::FocusOut) {
            const auto number = field_.focusOut();
            apply(edit_->isVisible() ? number : std::nullopt);
        }
        return false;
    }

private:
    void showFieldText() {
        const QString shown = text(field_.text());
        if (edit_->text() != shown) edit_->setText(shown);
    }
    void apply(std::optional<double> number) {
        showFieldText();
        if (number && row_.set) row_.set(*number);
    }

    ValueRow row_;
    ValueField field_;
    QLabel* title_ = nullptr;
    FieldEdit* edit_ = nullptr;
    QLabel* unit_ = nullptr;
};

class PickerRowWidget final : public PanelRowWidget {
public:
    PickerRowWidget(const PickerRow& row, QWidget* parent) : PanelRowWidget(parent), segmented_(row.segmented) {
        auto* layout = rowLayout(this);
        title_ = new QLabel(this);
        layout->addWidget(title_);
        layout->addStretch(1);
        if (!segmented_) {
            menu_ = new QComboBox(this);
            menu_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
            layout->addWidget(menu_);
            connect(menu_, &QComboBox::activated, this, [this](int index) { choose(index); });
            return;
        }
        auto* segments = new QWidget(this);
        segments->setFixedWidth(segmentsWidth);
        segmentsLayout_ = rowLayout(segments, 0);
        segmentsLayout_->setSpacing(0);
        group_ = new QButtonGroup(this);
        layout->addWidget(segments);
        connect(group_, &QButtonGroup::idClicked, this, [this](int index) { choose(index); });
    }

    bool showRow(const PanelRow& row) override {
        const auto* r = std::get_if<PickerRow>(&row.content);
        if (!r || r->segmented != segmented_) return false;
        const bool sameOptions = row_.options == r->options;
        row_ = *r;
        title_->setText(text(r->title));
        setTextColor(*title_, PanelColors::secondary(*this));
        if (menu_) {
            const QSignalBlocker blocker(menu_);
            if (!sameOptions || menu_->count() == 0) {
                menu_->clear();
                for (const std::string& option : r->options) menu_->addItem(text(option));
            }
            menu_->setCurrentIndex(r->selected);
            menu_->setAccessibleName(text(r->title));
            return true;
        }
        if (!sameOptions || group_->buttons().isEmpty()) {
            for (QAbstractButton* b : group_->buttons()) delete b;
            for (size_t i = 0; i < r->options.size(); ++i) {
                auto* segment = new QToolButton(segmentsLayout_->parentWidget());
                segment->setText(text(r->options[i]));
                segment->setCheckable(true);
                segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
                segment->setAccessibleName(text(r->title + " " + r->options[i]));
                group_->addButton(segment, int(i));
                segmentsLayout_->addWidget(segment);
            }
        }
        for (QAbstractButton* b : group_->buttons()) b->setChecked(group_->id(b) == r->selected);
        return true;
    }

private:
    void choose(int index) {
        if (index >= 0 && index < int(row_.options.size()) && row_.choose) row_.choose(index);
    }

    bool segmented_;
    PickerRow row_;
    QLabel* title_ = nullptr;
    QComboBox* menu_ = nullptr;
    QButtonGroup* group_ = nullptr;
    QHBoxLayout* segmentsLayout_ = nullptr;
};

class ToggleRowWidget final : public PanelRowWidget {
public:
    explicit ToggleRowWidget(QWidget* parent) : PanelRowWidget(parent) {
        box_ = new QCheckBox(this);
        rowLayout(this)->addWidget(box_);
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
        return true;
    }

private:
    ToggleRow row_;
    QCheckBox* box_ = nullptr;
};

class ButtonRowWidget final : public PanelRowWidget {
public:
    explicit ButtonRowWidget(QWidget* parent) : PanelRowWidget(parent) {
        auto* layout = rowLayout(this);
        button_ = new QPushButton(this);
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
        button_->setAccessibleName(text(r->title));
        QFont font;
        if (r->small) font.setPointSizeF(font.pointSizeF() * smallScale);
        if (button_->font() != font) button_->setFont(font);
        return true;
    }

private:
    ButtonRow row_;
    QPushButton* button_ = nullptr;
};

class NoteRowWidget final : public PanelRowWidget {
public:
    explicit NoteRowWidget(QWidget* parent) : PanelRowWidget(parent) {
        auto* layout = rowLayout(this);
        icon_ = new QLabel(this);
        icon_->setAlignment(Qt::AlignTop);
        label_ = new QLabel(this);
        label_->setWordWrap(true);
        QFont font = label_->font();
        font.setPointSizeF(font.pointSizeF() * captionScale);
        label_->setFont(font);
        layout->addWidget(icon_, 0, Qt::AlignTop);
        layout->addWidget(label_, 1);
    }
    bool showRow(const PanelRow& row) override {
        const auto* r = std::get_if<NoteRow>(&row.content);
        if (!r) return false;
        const bool warning = r->style == NoteRow::Style::warning;
        const QColor color = warning ? PanelColors::warning : PanelColors::secondary(*this);
        label_->setText(text(r->text));
        setTextColor(*label_, color);
        icon_->setVisible(warning);
        if (warning) icon_->setPixmap(symbolPixmap("exclamationmark.triangle", color, symbolSize, devicePixelRatioF()));
        setAccessibleName(text(r->text));
        return true;
    }

private:
    QLabel* icon_ = nullptr;
    QLabel* label_ = nullptr;
};

} // namespace

QColor PanelColors::secondary(const QWidget& widget) {
    QColor color = widget.palette().color(QPalette::WindowText);
    color.setAlphaF(0.6f);
    return color;
}

PanelRowWidget* makeRowWidget(const PanelRow& row, QWidget* parent) {
    PanelRowWidget* widget = std::visit(
        [&](const auto& r) -> PanelRowWidget* {
            using T = std::decay_t<decltype(r)>;
            if constexpr (std::is_same_v<T, SelectionRow>) return new SelectionRowWidget(parent);
            if constexpr (std::is_same_v<T, ValueRow>) return new ValueRowWidget(parent);
            if constexpr (std::is_same_v<T, PickerRow>) return new PickerRowWidget(r, parent);
            if constexpr (std::is_same_v<T, ToggleRow>) return new ToggleRowWidget(parent);
            if constexpr (std::is_same_v<T, ButtonRow>) return new ButtonRowWidget(parent);
            if constexpr (std::is_same_v<T, NoteRow>) return new NoteRowWidget(parent);
        },
        row.content);
    widget->setObjectName(text(row.key));
    widget->showRow(row);
    return widget;
}

QWidget* symbolLabel(const std::string& symbol, const std::string& message, const QColor& color, QWidget* parent) {
    auto* widget = new QWidget(parent);
    auto* layout = rowLayout(widget, 0);
    auto* icon = new QLabel(widget);
    icon->setPixmap(symbolPixmap(symbol, color, symbolSize, widget->devicePixelRatioF()));
    auto* label = new QLabel(text(message), widget);
    label->setWordWrap(true);
    setTextColor(*label, color);
    layout->addWidget(icon, 0, Qt::AlignTop);
    layout->addWidget(label, 1);
    widget->setAccessibleName(text(message));
    return widget;
}

} // namespace Quarvel
