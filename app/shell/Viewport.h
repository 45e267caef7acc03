#pragma once
// The project window's 3D view: draws the editor's scene on demand and turns mouse, wheel,
// pinch and key events into camera moves and editor input.
#include <QOpenGLWidget>

#include <memory>

#include "app/shell/GlRenderer.h"
#include "app/viewport/ViewportInput.h"

class QLabel;

namespace Quarvel {

class CanvasInputs;
class ViewCube;
class ViewOptionsPanel;

class Viewport final : public QOpenGLWidget {
public:
    Viewport(std::shared_ptr<Editor> editor, CommandLayer& commands, QWidget* parent = nullptr);
    ~Viewport() override;

    /// The renderer, once the view has been shown and OpenGL set up; absent when it failed.
    GlRenderer* renderer() { return renderer_.get(); }
    /// The value boxes and the sketch's heads-up row over the view.
    CanvasInputs* canvasInputs() { return canvas_; }
    ViewCube* viewCube() { return viewCube_; }
    ViewOptionsPanel* viewOptions() { return viewOptions_; }

protected:
    void initializeGL() override;
    void paintGL() override;
    void resizeGL(int width, int height) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    bool commandReady() const;

    std::shared_ptr<Editor> editor_;
    CommandLayer& commands_;
    ViewportInput input_;
    std::unique_ptr<GlRenderer> renderer_;
    QLabel* notice_ = nullptr;
    CanvasInputs* canvas_ = nullptr;
    ViewCube* viewCube_ = nullptr;
    ViewOptionsPanel* viewOptions_ = nullptr;
    QPointF lastPoint_;
    std::vector<std::pair<const void*, uint64_t>> subscriptions_;
};

} // namespace Quarvel
