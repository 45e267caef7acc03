#include "app/shell/Viewport.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPalette>
#include <QVBoxLayout>

#include "app/shell/CanvasInputs.h"
#include "app/shell/ViewCube.h"
#include "app/shell/ViewOptionsPanel.h"

namespace Quarvel {

namespace {

ViewportInput::Modifiers modifiersOf(Qt::KeyboardModifiers m) {
    return {m.testFlag(Qt::ShiftModifier), m.testFlag(Qt::AltModifier), m.testFlag(Qt::ControlModifier)};
}

Vec2 pointOf(const QPointF& p) { return {p.x(), p.y()}; }

} // namespace

Viewport::Viewport(std::shared_ptr<Editor> editor, CommandLayer& commands, QWidget* parent)
    : QOpenGLWidget(parent), editor_(std::move(editor)), commands_(commands), input_(*editor_) {
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(200, 150);
    // Drawn on demand: a new scene, camera or result asks for one frame.
    const auto redraw = [this] { update(); };
    subscriptions_ = {{&editor_->sceneRevision, editor_->sceneRevision.subscribe(redraw)},
                      {&editor_->camera, editor_->camera.subscribe(redraw)},
                      {&editor_->result, editor_->result.subscribe(redraw)}};
    // Floating over the drawing, like the hint bar; Qt composites them over the GL picture.
    canvas_ = new CanvasInputs(editor_, this);
    viewCube_ = new ViewCube(editor_, this);
    viewCube_->place();
    viewOptions_ = new ViewOptionsPanel(editor_, this);
}

Viewport::~Viewport() {
    editor_->sceneRevision.unsubscribe(subscriptions_[0].second);
    editor_->camera.unsubscribe(subscriptions_[1].second);
    editor_->result.unsubscribe(subscriptions_[2].second);
    makeCurrent();
    renderer_.reset();
    doneCurrent();
}

bool Viewport::commandReady() const {
    const std::optional<Command>& command = editor_->command.get();
    return command && commands_.isReady(*editor_, *command);
}

void Viewport::initializeGL() {
    QString failure;
    renderer_ = GlRenderer::make(failure);
    if (renderer_) return;
    qWarning("Viewport: %s", qPrintable(failure));
    notice_ = new QLabel(tr("The 3D view cannot be shown: this computer's graphics driver does not offer "
                            "OpenGL 3.3. Projects still open, rebuild and export."),
                         this);
    notice_->setWordWrap(true);
    notice_->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(notice_);
}

void Viewport::paintGL() {
    if (!renderer_) return;
    renderer_->palette = Palette::make(palette().color(QPalette::Window).lightness() < 128);
    const qreal ratio = devicePixelRatioF();
    renderer_->draw(*editor_, commandReady(), editor_->viewSize.get(), int(width() * ratio), int(height() * ratio));
}

void Viewport::resizeGL(int, int) { input_.resized(width(), height()); }

void Viewport::resizeEvent(QResizeEvent* event) {
    QOpenGLWidget::resizeEvent(event);
    viewCube_->place();
    viewOptions_->place();
}

void Viewport::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    lastPoint_ = event->position();
    if (event->button() == Qt::LeftButton) input_.pressed(pointOf(event->position()));
}

void Viewport::mouseMoveEvent(QMouseEvent* event) {
    const QPointF delta = event->position() - lastPoint_;
    lastPoint_ = event->position();
    if (event->buttons() & Qt::LeftButton)
        input_.dragged(pointOf(event->position()), pointOf(delta), modifiersOf(event->modifiers()));
    else if (event->buttons() & (Qt::RightButton | Qt::MiddleButton))
        input_.otherDragged(pointOf(delta));
    else {
        input_.moved(pointOf(event->position()));
        update();
    }
}

void Viewport::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    input_.released(pointOf(event->position()), modifiersOf(event->modifiers()));
    update();
}

void Viewport::leaveEvent(QEvent* event) {
    input_.moved(std::nullopt);
    update();
    QOpenGLWidget::leaveEvent(event);
}

void Viewport::wheelEvent(QWheelEvent* event) {
    // A trackpad gives pixel deltas; a wheel gives notches of 120 eighths of a degree.
    const bool precise = !event->pixelDelta().isNull();
    const QPointF delta = precise ? QPointF(event->pixelDelta()) : QPointF(event->angleDelta()) / 120.0;
    input_.scrolled(pointOf(delta), precise, modifiersOf(event->modifiers()));
    event->accept();
}

bool Viewport::event(QEvent* event) {
    if (event->type() == QEvent::NativeGesture) {
        const auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            input_.magnified(gesture->value());
            return true;
        }
    }
    return QOpenGLWidget::event(event);
}

void Viewport::keyPressEvent(QKeyEvent* event) {
    using Key = ViewportInput::Key;
    const Key key = event->key() == Qt::Key_Escape                                        ? Key::escape
                    : event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter     ? Key::enter
                    : event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete ? Key::erase
                                                                                          : Key::other;
    if (input_.keyPressed(key, event->text().toStdString()))
        update();
    else
        QOpenGLWidget::keyPressEvent(event);
}

} // namespace Quarvel
