/*
 * Draws the camera's orientation as a cube and turns mouse input on it into camera moves. The
 * geometry isn't cached: painting and hovering each build a ViewCubeModel from the current camera
 * rotation, so both see the same cube. The camera subscription brings each change back through
 * cameraChanged(), which updates the projection button and asks for a repaint. A left press is
 * remembered in pressedAt_, moves then feed gesture_ instead of the hover highlight, and the
 * release ends the gesture.
 */
#include "app/shell/ViewCube.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLineF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "app/icons/Symbol.h"
#include "app/shell/FloatingParts.h"

namespace Quarvel {

namespace {

constexpr int padding = 8, rowSpacing = 6, buttonSpacing = 4, buttonWidth = 26, buttonHeight = 22;
constexpr double cornerRadius = 16;
// Faces turned away from the eye are darker and their labels fainter.
constexpr double shadeBase = 0.8, shadeByDepth = 0.17, labelBase = 0.25, labelByDepth = 0.6;
constexpr double labelMargin = 12; // points kept clear across a face, both sides together
// labelSize is a share of the cube's side, the other two are alpha values.
constexpr double labelSize = 0.105, edgeOpacity = 0.7, hoverOpacity = 0.55;

QPolygonF polygon(const std::array<TolvaKernel::Vec2, 4>& points) {
    QPolygonF out;
    for (const TolvaKernel::Vec2& p : points) out << QPointF(p.x, p.y);
    return out;
}

} // namespace

// The parameter is moved into the member, so the body and its lambdas must use editor_.
ViewCube::ViewCube(std::shared_ptr<Editor> editor, QWidget* viewport) : QWidget(viewport), editor_(std::move(editor)) {
    setObjectName(QStringLiteral("ViewCube"));
    setAttribute(Qt::WA_TranslucentBackground);
    setMouseTracking(true);
    setToolTip(tr("Click a face, edge or corner to turn the view; drag to orbit"));
    auto* column = new QVBoxLayout(this);
    // The top margin, 8 + 112 + 6 = 126, keeps the layout out of the square where paintEvent()
    // draws the cube.
    column->setContentsMargins(padding, padding + cubeSize + rowSpacing, padding, padding);
    auto* row = new QHBoxLayout;
    row->setSpacing(buttonSpacing);
    row->setAlignment(Qt::AlignHCenter);
    const auto button = [&](const char* symbol, const QString& help) {
        auto* b = new QToolButton(this);
        b->setAutoRaise(true);
        b->setFixedSize(buttonWidth, buttonHeight);
        b->setIcon(symbolIcon(symbol));
        b->setToolTip(help);
        b->setAccessibleName(help);
        row->addWidget(b);
        return b;
    };
    home_ = button("house", tr("Home view"));
    fit_ = button("arrow.up.left.and.arrow.down.right", tr("Fit all"));
    // No help text yet: cameraChanged() sets it, with the icon, at the end of the constructor.
    projection_ = button("perspective", QString());
    column->addLayout(row);
    connect(home_, &QToolButton::clicked, this, [this] { editor_->homeView(); });
    connect(fit_, &QToolButton::clicked, this, [this] { editor_->zoomToFit(true); });
    connect(projection_, &QToolButton::clicked, this, [this] { toggleProjection(*editor_); });
    // 112 + 2 × 8 = 128 wide and 8 + 112 + 6 + 22 + 8 = 156 high.
    setFixedSize(cubeSize + 2 * padding, padding + cubeSize + rowSpacing + buttonHeight + padding);
    subscription_ = editor_->camera.subscribe([this] { cameraChanged(); });
    cameraChanged();
}

// The callback captures this, so it must go before the widget does; editor_ still holds the editor
// here.
ViewCube::~ViewCube() { editor_->camera.unsubscribe(subscription_); }

// Has to be called again whenever the viewport changes width: at 800 points the cube goes to x =
// 800 - 128 - 12 = 660.
void ViewCube::place() {
    move(parentWidget()->width() - width() - margin, margin);
    raise();
}

ViewCubeModel ViewCube::model() const { return {editor_->camera->rotation, double(cubeSize)}; }

// Widget to cube coordinates; a point on the padding or the buttons falls outside 0 to 112.
TolvaKernel::Vec2 ViewCube::inCube(const QPointF& p) const { return {p.x() - padding, p.y() - padding}; }

// The inverse of inCube(), rounded to whole points: 55.6 becomes 56 + 8 = 64.
QPoint ViewCube::cubePoint(TolvaKernel::Vec2 at) const {
    return QPoint(int(std::lround(at.x)) + padding, int(std::lround(at.y)) + padding);
}

void ViewCube::cameraChanged() {
    const bool orthographic = editor_->camera->orthographic;
    projection_->setIcon(symbolIcon(orthographic ? "square" : "perspective"));
    const QString help =
        orthographic ? tr("Orthographic (click for perspective)") : tr("Perspective (click for orthographic)");
    projection_->setToolTip(help);
    projection_->setAccessibleName(help);
    update();
}

void ViewCube::paintEvent(QPaintEvent*) {
    paintGlass(*this, cornerRadius);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);

    // The same offset as inCube(), so what is drawn and what is hit agree.
    p.translate(padding, padding);
    QColor edge = palette().color(QPalette::PlaceholderText);
    edge.setAlphaF(edgeOpacity);
    QColor highlight = palette().color(QPalette::Highlight);
    highlight.setAlphaF(hoverOpacity);
    QFont font = p.font();
    // 11.76 px: pixel sizes are whole numbers, point sizes are not.
    font.setPointSizeF(cubeSize * labelSize * 72.0 / logicalDpiY());
    font.setWeight(QFont::DemiBold);
    p.setFont(font);
    for (const ViewCubeModel::Face& face : model().faces()) {
        const QPolygonF outline = polygon(face.outline);
        p.setPen(Qt::NoPen);
        // Depth 1 gives a grey of 0.97, depth 0 one of 0.8.
        p.setBrush(QColor::fromRgbF(float(face.depth * shadeByDepth + shadeBase),
                                    float(face.depth * shadeByDepth + shadeBase),
                                    float(face.depth * shadeByDepth + shadeBase)));
        p.drawPolygon(outline);
        // Cells are filled while the pen is still off, and before the outline, which stays visible
        // over the highlight. Cells on different faces that share the hovered direction light up
        // together.
        p.setBrush(highlight);
        for (const ViewCubeModel::Cell& cell : face.cells)
            if (hover_ && cell.direction == *hover_) p.drawPolygon(polygon(cell.polygon));
        p.setPen(QPen(edge, 1));
        p.setBrush(Qt::NoBrush);
        p.drawPolygon(outline);
        QPointF centre;
        for (const QPointF& corner : outline) centre += corner / 4;
        p.setPen(QColor::fromRgbF(0, 0, 0, float(face.depth * labelByDepth + labelBase)));
        const QString label = QString::fromUtf8(face.label.data(), qsizetype(face.label.size()));
        // A face seen at a slant is narrower than its label: the label narrows with it, keeping
        // its height, so that two neighbours' labels do not run into each other.
        const double across = QLineF((outline[0] + outline[3]) / 2, (outline[1] + outline[2]) / 2).length();
        const double wide = QFontMetricsF(font).horizontalAdvance(label);
        // With 60 points across and a label 64 wide, (60 - 12) / 64 = 0.75. The upper bound keeps
        // labels from being stretched; the lower one keeps the scale positive, and the division
        // below finite, when a face is under 12 points across.
        const double squeeze = std::clamp((across - labelMargin) / wide, 0.1, 1.0);
        p.save();
        p.translate(centre);
        p.scale(squeeze, 1);
        // The width is divided by the squeeze because the painter multiplies it back: the box is
        // 112 points wide on screen again.
        p.drawText(QRectF(-cubeSize / 2.0 / squeeze, -cubeSize / 2.0, cubeSize / squeeze, cubeSize), Qt::AlignCenter,
                   label);
        p.restore();
    }
}

void ViewCube::mousePressEvent(QMouseEvent* event) {
    // Other buttons start nothing, yet the event stays accepted and so doesn't reach the viewport.
    if (event->button() != Qt::LeftButton) return;
    pressedAt_ = event->position();
}

void ViewCube::mouseMoveEvent(QMouseEvent* event) {
    if (pressedAt_) {
        // The whole offset since the press, not the step since the last move.
        const QPointF t = event->position() - *pressedAt_;
        gesture_.moved(*editor_, {t.x(), t.y()});
        return;
    }
    const std::optional<TolvaKernel::Vec3> under = model().direction(inCube(event->position()));
    // Repaints only when the pointer enters another cell or leaves the cube, not on every move.
    if (under != hover_) {
        hover_ = under;
        update();
    }
}

void ViewCube::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressedAt_) return;
    // The gesture gets the point where the press began, not where the button came up. Only after
    // that is pressedAt_ cleared, which lets hovering resume.
    gesture_.ended(*editor_, inCube(*pressedAt_), cubeSize);
    pressedAt_.reset();
}

void ViewCube::leaveEvent(QEvent* event) {
    hover_.reset();
    update();
    QWidget::leaveEvent(event);
}

} // namespace Quarvel
