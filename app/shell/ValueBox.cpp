/*
 * Shows one number in a small rounded box, with a caption before an editable field and a unit
 * after it. The owner supplies the content through setContent(), and typed text goes back through
 * onSet as the result of evaluateExpression(). A live box hands on each edit at once; any other
 * waits for Return or for the field to lose focus. While editing_ is set, setContent() stores new
 * values but leaves the typed text alone, and stopEditing() brings the field back to the stored
 * value.
 */
#include "app/shell/ValueBox.h"

#include <QFontDatabase>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "app/commands/NumberText.h"
#include "app/viewport/Expression.h"

namespace Quarvel {

namespace {

constexpr int boxWidth = 156, boxHeight = 30, fieldWidth = 58, padX = 8, padY = 5, spacing = 4;
constexpr double fillOpacity = 0.95, restingBorderOpacity = 0.35, shadowOpacity = 0.12;
constexpr double borderWidth = 1, activeBorderWidth = 1.5;

// Used both to measure the row in setContent() and to paint it, so text and field stay lined up.
// Captions are bold, units are not.
QFont captionFont(const QWidget& w, bool bold) {
    QFont font = w.font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    font.setBold(bold);
    return font;
}

} // namespace

ValueBox::ValueBox(QWidget* parent) : QWidget(parent), field_(new QLineEdit(this)) {
    setFixedSize(boxWidth, boxHeight);
    setAttribute(Qt::WA_TranslucentBackground);
    field_->setFrame(false);
    field_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    field_->setFixedWidth(fieldWidth);
    // Digits of one width, so a value does not jitter as it changes.
    field_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    field_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    // Return, Escape and focus changes go to the field, not to the box, so the box has to filter
    // them.
    field_->installEventFilter(this);
    connect(field_, &QLineEdit::textEdited, this, [this](const QString& text) { typed(text); });
}

void ValueBox::setContent(const QString& title, const QString& unit, double value, bool locked) {
    // A live box whose lock was cleared shows the computed value again.
    if (live_ && locked_ && !locked) stopEditing();
    const bool relayout = title != title_ || unit != unit_;
    title_ = title;
    unit_ = unit;
    value_ = value;
    locked_ = locked;
    if (!editing_) field_->setText(QString::fromStdString(formatNumber(value)));
    if (relayout) {
        // Caption, field and unit in one row, centred in the box.
        const int titleWidth = QFontMetrics(captionFont(*this, true)).horizontalAdvance(title_);
        const int unitWidth = QFontMetrics(captionFont(*this, false)).horizontalAdvance(unit_);
        const int row = titleWidth + spacing + fieldWidth + spacing + unitWidth;
        // With a caption 30 wide and a unit 12 wide, the row is 108, the margin (156 - 108) / 2 =
        // 24 and the field starts at 58. A row too wide for the box starts at padX and runs over
        // on the right.
        const int x = std::max(padX, (boxWidth - row) / 2) + titleWidth + spacing;
        field_->setGeometry(x, padY, fieldWidth, boxHeight - 2 * padY);
    }
    QWidget::show();
    update();
}

void ValueBox::takeTypeAhead(const QString& text) {
    // setText() does not emit textEdited, so typed() is not called and its work is done here.
    editing_ = true;
    field_->setText(text);
    field_->setFocus(Qt::OtherFocusReason);
    // Puts the cursor after the text with nothing selected, so the next key adds to it.
    field_->end(false);
    if (live_ && onSet) onSet(evaluateExpression(text.toStdString()));
    update();
}

void ValueBox::typed(const QString& text) {
    editing_ = true;
    // A half-typed sum hands on none, which lets go of a live box's lock.
    if (live_ && onSet) onSet(evaluateExpression(text.toStdString()));
}

void ValueBox::handOn() {
    // A live box has already handed on its edits, and an untouched field has nothing to send, so
    // merely passing focus through changes nothing.
    if (!live_ && editing_ && onSet) onSet(evaluateExpression(field_->text().toStdString()));
}

void ValueBox::stopEditing() {
    editing_ = false;
    field_->setText(QString::fromStdString(formatNumber(value_)));
}

// A press on the caption or unit also starts typing, and accepting it keeps it from the parent
// widget.
void ValueBox::mousePressEvent(QMouseEvent* event) {
    field_->setFocus(Qt::MouseFocusReason);
    event->accept();
}

bool ValueBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == field_) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                // handOn() needs editing_ still set, so it goes before stopEditing(). With
                // editing_ cleared, a focus loss caused by onReturn does not send the value twice.
                handOn();
                stopEditing();
                if (onReturn) onReturn();
                return true;
            }
            if (key == Qt::Key_Escape) {
                // No handOn() here: text typed in a box that is not live is dropped.
                stopEditing();
                if (onEscape) onEscape();
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            handOn();
            if (editing_) stopEditing();
            update();
        } else if (event->type() == QEvent::FocusIn) {
            update();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ValueBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Leaves room at the bottom for the shadow: in a box 30 high the shape runs from 0.5 to 28.5,
    // with radius 14, and the shadow one lower ends at 29.5.
    const QRectF box = QRectF(rect()).adjusted(1, 0.5, -1, -1.5);
    const double radius = box.height() / 2;
    QColor shadow(0, 0, 0);
    shadow.setAlphaF(shadowOpacity);
    p.setPen(Qt::NoPen);
    p.setBrush(shadow);
    p.drawRoundedRect(box.translated(0, 1), radius, radius);
    QColor fill = palette().color(QPalette::Base);
    fill.setAlphaF(fillOpacity);
    p.setBrush(fill);
    p.drawRoundedRect(box, radius, radius);

    const bool active = locked_ || field_->hasFocus();
    QColor border = active ? palette().color(QPalette::Highlight) : palette().color(QPalette::PlaceholderText);
    if (!active) border.setAlphaF(restingBorderOpacity);
    const double stroke = active ? activeBorderWidth : borderWidth;
    p.setPen(QPen(border, stroke));
    p.setBrush(Qt::NoBrush);
    // A pen is centred on its path, so insetting by half the stroke keeps the border's outer edge
    // on the edge of the fill.
    p.drawRoundedRect(box.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2), radius - stroke / 2,
                      radius - stroke / 2);

    // The caption before the field and the unit after it, in the secondary text colour.
    p.setPen(palette().color(QPalette::PlaceholderText));
    const QRect fieldRect = field_->geometry();
    p.setFont(captionFont(*this, true));
    p.drawText(QRect(padX, 0, fieldRect.left() - spacing - padX, height()), Qt::AlignRight | Qt::AlignVCenter, title_);
    p.setFont(captionFont(*this, false));
    // QRect::right() is the last column inside the field, hence the 1 added before the spacing.
    p.drawText(QRect(fieldRect.right() + 1 + spacing, 0, width() - fieldRect.right() - padX, height()),
               Qt::AlignLeft | Qt::AlignVCenter, unit_);
}

} // namespace Quarvel
