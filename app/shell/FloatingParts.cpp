/*
 * Paints and builds the small widgets of the floating panels. Colours mostly come from the
 * widget's palette at each paint, so they follow a palette change; dots and symbol labels keep the
 * colour they were given. The spinner's timer advances an angle that its paint turns into an arc,
 * and showing or hiding it starts or stops that timer.
 */
#include "app/shell/FloatingParts.h"

#include <cmath>

#include <QLabel>
#include <QPainter>
#include <QToolButton>

#include "app/icons/Symbol.h"

namespace Quarvel {

namespace {

constexpr double glassOpacity = 0.55;
// A faint rim, so the pane reads over a background of nearly its own colour.
constexpr double rimOpacity = 0.25;
constexpr int iconSize = 16;
constexpr int spinnerSize = 14;
constexpr int spinnerStepMs = 40;
// Degrees per step, and the arc drawn, in Qt's sixteenths of a degree.
constexpr int spinnerStep = 30, spinnerArc = 270 * 16;
constexpr double spinnerWidth = 2;

} // namespace

void paintGlass(QWidget& widget, double cornerRadius) {
    QPainter p(&widget);
    p.setRenderHint(QPainter::Antialiasing);
    QColor glass = widget.palette().color(QPalette::Window);
    glass.setAlphaF(glassOpacity);
    QColor rim = widget.palette().color(QPalette::PlaceholderText);
    rim.setAlphaF(rimOpacity);
    p.setPen(QPen(rim, 1));
    p.setBrush(glass);
    // The pen is 1 wide and centred on the path, so half a point of inset keeps the rim inside: on
    // a width of 100 the path runs from 0.5 to 99.5.
    p.drawRoundedRect(QRectF(widget.rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
}

QToolButton* iconButton(const char* symbol, const QString& title, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIcon(symbolIcon(symbol));
    button->setIconSize(QSize(iconSize, iconSize));
    button->setToolTip(title);
    button->setAccessibleName(title);
    return button;
}

Dot::Dot(double diameter, QColor colour, QWidget* parent) : QWidget(parent), colour_(colour) {
    // Rounds up to whole points, and the circle fills the widget: a diameter of 7.5 is drawn as 8.
    setFixedSize(int(std::ceil(diameter)), int(std::ceil(diameter)));
}

void Dot::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colour_);
    p.drawEllipse(QRectF(rect()));
}

QLabel* symbolLabel(const char* symbol, const QColor& colour, int side, QWidget* parent) {
    auto* label = new QLabel(parent);
    // Takes the pixel ratio from the parent, which therefore must not be null.
    label->setPixmap(symbolPixmap(symbol, colour, side, parent->devicePixelRatioF()));
    return label;
}

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize ElidedLabel::sizeHint() const {
    const QFontMetrics metrics = fontMetrics();
    return {metrics.horizontalAdvance(text_), metrics.height()};
}

QSize ElidedLabel::minimumSizeHint() const {
    const QFontMetrics metrics = fontMetrics();
    // Lets a layout squeeze the label down to a bare ellipsis.
    return {metrics.horizontalAdvance(QStringLiteral("…")), metrics.height()};
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, fontMetrics().elidedText(text_, Qt::ElideRight, width()));
}

Spinner::Spinner(QWidget* parent) : QWidget(parent) {
    setFixedSize(spinnerSize, spinnerSize);
    timer_.setInterval(spinnerStepMs);
    connect(&timer_, &QTimer::timeout, this, [this] {
        // Twelve steps of 30 degrees at 40 ms make a turn in about half a second; after 330 the
        // angle wraps to 0.
        angle_ = (angle_ + spinnerStep) % 360;
        update();
    });
}

void Spinner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(palette().color(QPalette::PlaceholderText), spinnerWidth, Qt::SolidLine, Qt::RoundCap));
    // Half the pen plus half a point is 1.5, which leaves an 11-point square for the arc within
    // the 14.
    const double inset = spinnerWidth / 2 + 0.5;
    // Qt counts positive angles counter-clockwise, so the minus sign makes the arc turn clockwise.
    p.drawArc(QRectF(rect()).adjusted(inset, inset, -inset, -inset), -angle_ * 16, spinnerArc);
}

void Spinner::showEvent(QShowEvent* event) {
    timer_.start();
    QWidget::showEvent(event);
}

void Spinner::hideEvent(QHideEvent* event) {
    timer_.stop();
    QWidget::hideEvent(event);
}

} // namespace Quarvel
