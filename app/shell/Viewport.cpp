#include "app/shell/Viewport.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLWidget>
#include <QPalette>
#include <QVBoxLayout>
// Only the platform interface tells whether the platform composes OpenGL widgets.
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformintegration.h>

#include "app/shell/CanvasInputs.h"
#include "app/shell/ViewCube.h"
#include "app/shell/ViewOptionsPanel.h"

namespace Quarvel {

namespace {

ViewportInput::Modifiers modifiersOf(Qt::KeyboardModifiers m) {
    return {m.testFlag(Qt::ShiftModifier), m.testFlag(Qt::AltModifier), m.testFlag(Qt::ControlModifier)};
}

Vec2 pointOf(const QPointF& p) { return {p.x(), p.y()}; }

// Why no view can draw here, empty where they can; asked once, before the first view is made. A
// window holding an OpenGL view is composed through OpenGL: where no context can be had (a display
// without GLX), or the platform composes no OpenGL widget though it makes contexts (the offscreen
// platform beside a display), Qt's backing store crashes as the window is shown, so there no
// OpenGL view is made at all.
const QString& drawingFailure() {
    static const QString failure = [] {
        // A context the caller has current stays current: it may be drawing offscreen.
        QOpenGLContext* const previous = QOpenGLContext::currentContext();
        QSurface* const previousSurface = previous ? previous->surface() : nullptr;
        QOffscreenSurface surface;
        surface.create();
        QOpenGLContext context;
        const bool current = context.create() && context.makeCurrent(&surface);
        QString failure;
        GlRenderer::make(failure); // made and let go while the context is current
        if (current) context.doneCurrent();
        if (previous) previous->makeCurrent(previousSurface);
        if (failure.isEmpty() &&
            !QGuiApplicationPrivate::platformIntegration()->hasCapability(QPlatformIntegration::RhiBasedRendering))
            failure = QStringLiteral("The %1 platform cannot show an OpenGL view in a window.")
                          .arg(QGuiApplication::platformName());
        return failure;
    }();
    return failure;
}

} // namespace

// The OpenGL drawing under the view's floating parts. The view takes the mouse through it and holds
// the keyboard focus.
class Viewport::Drawing final : public QOpenGLWidget {
public:
    explicit Drawing(Viewport& view) : QOpenGLWidget(&view), view_(view) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void initializeGL() override {
        QString failure;
        view_.renderer_ = GlRenderer::make(failure);
        if (!view_.renderer_) view_.showNotice(failure, this);
    }

    void paintGL() override {
        if (!view_.renderer_) return;
        view_.renderer_->palette = Palette::make(palette().color(QPalette::Window).lightness() < 128);
        const qreal ratio = devicePixelRatioF();
        view_.renderer_->draw(*view_.editor_, view_.commandReady(), view_.editor_->viewSize.get(), int(width() * ratio),
                              int(height() * ratio));
    }

private:
    Viewport& view_;
};

Viewport::Viewport(std::shared_ptr<Editor> editor, CommandLayer& commands, QWidget* parent)
    : QWidget(parent), editor_(std::move(editor)), commands_(commands), input_(*editor_) {
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(200, 150);
    // First, so that every part floating over the drawing lies above it.
    if (drawingFailure().isEmpty())
        drawing_ = new Drawing(*this);
    else
        showNotice(drawingFailure(), this);
    // Drawn on demand: a new scene, camera or result asks for one frame.
    const auto redrawn = [this] { redraw(); };
    subscriptions_ = {{&editor_->sceneRevision, editor_->sceneRevision.subscribe(redrawn)},
                      {&editor_->camera, editor_->camera.subscribe(redrawn)},
                      {&editor_->result, editor_->result.subscribe(redrawn)}};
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
    if (!drawing_) return;
    drawing_->makeCurrent();
    renderer_.reset();
    drawing_->doneCurrent();
}

QImage Viewport::grabFramebuffer() { return drawing_ ? drawing_->grabFramebuffer() : QImage(); }

bool Viewport::commandReady() const {
    const std::optional<Command>& command = editor_->command.get();
    return command && commands_.isReady(*editor_, *command);
}

void Viewport::redraw() {
    if (drawing_) drawing_->update();
}

void Viewport::showNotice(const QString& failure, QWidget* over) {
    qWarning("Viewport: %s", qPrintable(failure));
    auto* notice = new QLabel(tr("The 3D view cannot be shown: this computer's graphics driver does not offer "
                                 "OpenGL 3.3. Projects still open, rebuild and export."),
                              over);
    // It stands where the drawing would, and like it lets the pointer through to the view.
    notice->setAttribute(Qt::WA_TransparentForMouseEvents);
    notice->setWordWrap(true);
    notice->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(over);
    layout->addWidget(notice);
}

void Viewport::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The editor's view size first: the drawing draws its first frame at the new size as it is
    // resized, and nothing asks for another until the scene or the pointer changes.
    input_.resized(width(), height());
    if (drawing_) drawing_->setGeometry(rect());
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
        redraw();
    }
}

void Viewport::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    input_.released(pointOf(event->position()), modifiersOf(event->modifiers()));
    redraw();
}

void Viewport::leaveEvent(QEvent* event) {
    input_.moved(std::nullopt);
    redraw();
    QWidget::leaveEvent(event);
}

void Viewport::wheelEvent(QWheelEvent* event) {
    // A wheel over a part floating on the view reaches here when the part had no use for it, a
    // panel at the end of its scrolling among them: it moves nothing. The view zooms only where
    // it shows itself.
    event->accept();
    if (childAt(event->position().toPoint())) return;
    // A trackpad gives pixel deltas; a wheel gives notches of 120 eighths of a degree.
    const bool precise = !event->pixelDelta().isNull();
    const QPointF delta = precise ? QPointF(event->pixelDelta()) : QPointF(event->angleDelta()) / 120.0;
    input_.scrolled(pointOf(delta), precise, modifiersOf(event->modifiers()));
}

bool Viewport::event(QEvent* event) {
    if (event->type() == QEvent::NativeGesture) {
        const auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            input_.magnified(gesture->value());
            return true;
        }
    }
    return QWidget::event(event);
}

void Viewport::keyPressEvent(QKeyEvent* event) {
    using Key = ViewportInput::Key;
    const Key key = event->key() == Qt::Key_Escape                                        ? Key::escape
                    : event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter     ? Key::enter
                    : event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete ? Key::erase
                                                                                          : Key::other;
    if (input_.keyPressed(key, event->text().toStdString()))
        redraw();
    else
        QWidget::keyPressEvent(event);
}

} // namespace Quarvel
