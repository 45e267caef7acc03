/*
 * Draws and lays out the ribbon's buttons and dividers at three sizes. A RibbonButton holds a
 * face, which paints icon and title and takes the main click, and a chevron with a menu when the
 * tool has variants. Both children take their colour and opacity from the button, which paints the
 * shared background behind them and passes their clicks on as signals. Title, icon and highlight
 * are copied at construction and do not change afterwards, so a changed tool needs a new button.
 */
#include "app/shell/RibbonButton.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

#include <algorithm>

#include "app/icons/Symbol.h"
#include "app/icons/ToolIcons.h"

namespace Quarvel {

namespace {

/// The main part's measures at one size.
struct FaceMetrics {
    // Least width and height of the face, and the inset kept on each side of its content, in
    // pixels.
    int minWidth, minHeight, insetX, insetY;
    /// Pixel size of the title; 0 for none.
    int titlePixels;
};

FaceMetrics metricsOf(RibbonSize size) {
    switch (size) {
    case RibbonSize::full: return {44, 40, 5, 4, 10};
    case RibbonSize::tight: return {34, 40, 2, 4, 9};
    case RibbonSize::compact: return {30, 40, 2, 4, 0};
    }
    // Reached only by a value outside the enum, which gets the full measures.
    return {44, 40, 5, 4, 10};
}

constexpr int iconTitleGap = 3;
constexpr double cornerRadius = 7;
constexpr double onAlpha = 0.16, hoverAlpha = 0.07;
constexpr int chevronWidth = 12, chevronHeight = 44, chevronSide = 8;

QFont titleFont(const QFont& base, int pixels) {
    QFont f = base;
    f.setPixelSize(pixels);
    return f;
}

QColor withAlpha(QColor colour, double alpha) {
    colour.setAlphaF(static_cast<float>(alpha));
    return colour;
}

/// The chevron of the variant menu, drawn like the rest of the button.
class Chevron final : public QToolButton {
public:
    Chevron(RibbonButton& owner) : QToolButton(&owner), owner_(owner) {
        setPopupMode(QToolButton::InstantPopup);
        setFixedSize(chevronWidth, chevronHeight);
        // A click leaves the keyboard focus where it is, for instance in a field being typed in.
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setOpacity(owner_.opacity());
        // Centres the symbol: in the 12 by 44 button its 8 pixel box starts at (2, 18).
        const QRectF box((width() - chevronSide) / 2.0, (height() - chevronSide) / 2.0, chevronSide, chevronSide);
        p.setPen(QPen(owner_.foreground()));
        drawSymbol(p, "chevron.down", box);
    }

private:
    RibbonButton& owner_;
};

} // namespace

/// Icon over title, the part of the button that runs its action.
class RibbonFace final : public QAbstractButton {
public:
    explicit RibbonFace(RibbonButton& owner) : QAbstractButton(&owner), owner_(owner) {
        setFocusPolicy(Qt::NoFocus);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // Reads the owner's title_, so a face can be created only once that member is set;
        // RibbonButton creates it in the constructor body.
        setAccessibleName(QString::fromStdString(owner.title_));
    }

    QSize sizeHint() const override {
        // Content plus insets, but no less than the minimum. At full size, a title 30 wide and 12
        // high gives 30 + 10 = 40, raised to 44, by 22 + 3 + 12 + 8 = 45. At compact the title
        // does not count and the result is 30 by 40.
        const FaceMetrics m = metricsOf(owner_.size_);
        int width = RibbonButton::iconSide, height = RibbonButton::iconSide;
        if (m.titlePixels > 0) {
            const QFontMetrics fm(titleFont(font(), m.titlePixels));
            width = std::max(width, fm.horizontalAdvance(QString::fromStdString(owner_.title_)));
            height += iconTitleGap + fm.height();
        }
        return {std::max(m.minWidth, width + 2 * m.insetX), std::max(m.minHeight, height + 2 * m.insetY)};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setOpacity(owner_.opacity());
        const QColor colour = owner_.foreground();
        const FaceMetrics m = metricsOf(owner_.size_);
        int contentHeight = RibbonButton::iconSide;
        // Compact has a title size of 0, which QFont does not accept as a pixel size. The 1 merely
        // keeps the font valid, as no title is drawn then.
        QFont font = titleFont(this->font(), std::max(m.titlePixels, 1));
        const QFontMetrics fm(font);
        if (m.titlePixels > 0) contentHeight += iconTitleGap + fm.height();
        // Icon and title are centred as one block: content 37 high in a face of 45 starts at 4.
        const double top = (height() - contentHeight) / 2.0;
        const QRectF iconBox((width() - RibbonButton::iconSide) / 2.0, top, RibbonButton::iconSide,
                             RibbonButton::iconSide);
        paintRibbonIcon(p, owner_.icon_, iconBox, colour);
        if (m.titlePixels > 0) {
            p.setFont(font);
            p.setPen(colour);
            const QRectF titleBox(0, iconBox.bottom() + iconTitleGap, width(), fm.height());
            p.drawText(titleBox, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine,
                       QString::fromStdString(owner_.title_));
        }
    }

private:
    RibbonButton& owner_;
};

QString nativeKeys(std::string_view portable) {
    return QKeySequence(QString::fromUtf8(portable.data(), static_cast<qsizetype>(portable.size())),
                        QKeySequence::PortableText)
        .toString(QKeySequence::NativeText);
}

QString ribbonHelp(const RibbonTool& tool) {
    if (!tool.help) return QString::fromStdString(tool.title);
    const QString help = QString::fromStdString(*tool.help);
    // arg() puts the chord in place of the help text's `%1`. Help without keys is returned
    // unchanged.
    return tool.helpKeys ? help.arg(nativeKeys(*tool.helpKeys)) : help;
}

void paintRibbonIcon(QPainter& painter, const RibbonIcon& icon, const QRectF& box, const QColor& colour) {
    // The pen, brush and transform set below are undone by restore(), so the caller can go on
    // painting in its own coordinates.
    painter.save();
    painter.setPen(QPen(colour));
    painter.setBrush(colour);
    if (const auto* glyph = std::get_if<ToolGlyph>(&icon)) {
        painter.translate(box.topLeft());
        // Glyphs are drawn in a square of side glyphBox, so the painter is moved and scaled to map
        // that square onto `box`. Symbols are given the box itself and need no transform.
        painter.scale(box.width() / glyphBox, box.height() / glyphBox);
        draw(*glyph, painter);
    } else {
        drawSymbol(painter, std::get<std::string>(icon), box);
    }
    painter.restore();
}

RibbonButton::RibbonButton(const RibbonTool& tool, QWidget* parent)
    : QWidget(parent), title_(tool.title), icon_(tool.icon), on_(tool.on) {
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    face_ = new RibbonFace(*this);
    row->addWidget(face_);
    connect(face_, &QAbstractButton::clicked, this, &RibbonButton::clicked);
    if (!tool.variants.empty()) {
        chevron_ = new Chevron(*this);
        chevron_->setAccessibleName(QString::fromStdString(tool.title) + QStringLiteral(" variants"));
        // The chevron owns the menu as its parent, since setMenu() does not take ownership.
        auto* menu = new QMenu(chevron_);
        for (size_t i = 0; i < tool.variants.size(); ++i) {
            const RibbonVariant& v = tool.variants[i];
            // Reports the position in tool.variants, which the receiver uses as an index into the
            // same list.
            menu->addAction(toolIcon(v.glyph), QString::fromStdString(v.title), this,
                            [this, i] { emit variantChosen(static_cast<int>(i)); });
        }
        chevron_->setMenu(menu);
        row->addWidget(chevron_);
    }
    setToolTip(ribbonHelp(tool));
    setAccessibleName(QString::fromStdString(tool.title));
    // Disabling the button also disables the face and chevron, as Qt passes the state on to child
    // widgets.
    setEnabled(tool.enabled);
}

void RibbonButton::setSize(RibbonSize size) {
    if (size == size_) return;
    size_ = size;
    // The face's hint depends on size_, so both the face and the button have to tell their
    // layouts; otherwise the old cached width would still be used when the ribbon measures its
    // row.
    face_->updateGeometry();
    updateGeometry();
    update();
}

// The colours of the active group: a disabled button is told apart by its opacity alone, not
// also by the palette's grey.
QColor RibbonButton::foreground() const {
    return palette().color(QPalette::Active, on_ ? QPalette::Highlight : QPalette::WindowText);
}

QColor RibbonButton::background() const {
    // The highlight comes before hovering, so a button that is on looks the same under the
    // pointer. A disabled button shows no hover.
    if (on_) return withAlpha(palette().color(QPalette::Active, QPalette::Highlight), onAlpha);
    if (hovering_ && isEnabled()) return withAlpha(palette().color(QPalette::Active, QPalette::WindowText), hoverAlpha);
    return Qt::transparent;
}

void RibbonButton::paintEvent(QPaintEvent*) {
    const QColor fill = background();
    if (fill.alpha() == 0) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(opacity());
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
}

void RibbonButton::enterEvent(QEnterEvent* event) {
    // Covers the face and chevron alike, because Qt sends a parent no leave event when the pointer
    // moves onto its child.
    hovering_ = true;
    update();
    QWidget::enterEvent(event);
}

void RibbonButton::leaveEvent(QEvent* event) {
    hovering_ = false;
    update();
    QWidget::leaveEvent(event);
}

void RibbonButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) update();
    QWidget::changeEvent(event);
}

namespace {
constexpr int dividerHeight = 40;
int dividerInset(RibbonSize size) { return size == RibbonSize::full ? 6 : 3; }
} // namespace

RibbonDivider::RibbonDivider(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void RibbonDivider::setSize(RibbonSize size) {
    if (size == size_) return;
    size_ = size;
    updateGeometry();
}

// One pixel for the line plus an inset on both sides: 13 wide at full size, 7 at tight and
// compact.
QSize RibbonDivider::sizeHint() const { return {1 + 2 * dividerInset(size_), dividerHeight}; }

void RibbonDivider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(QPen(palette().color(QPalette::Mid), 1));
    // Both widths are odd, so x falls on the middle of a pixel column (6.5 or 3.5) and the line
    // fills just that column.
    const double x = width() / 2.0;
    p.drawLine(QPointF(x, 0), QPointF(x, height()));
}

} // namespace Quarvel
