#pragma once
// The project window's 3D view: draws the editor's scene on demand and turns mouse, wheel,
// pinch and key events into camera moves and editor input. Where no OpenGL 3.3 context can be had
// it shows a notice in place of the drawing.
#include <QImage>
#include <QWidget>

#include <memory>

#include "app/shell/GlRenderer.h"
#include "app/viewport/ViewportInput.h"

class QLabel;

namespace Quarvel {

class CanvasInputs;
class ViewCube;
class ViewOptionsPanel;

class Viewport final : public QWidget {
public:
    Viewport(std::shared_ptr<Editor> editor, CommandLayer& commands, QWidget* parent = nullptr);
    ~Viewport() override;

    /// The renderer, once the view has been shown and OpenGL set up; absent when it failed.
    GlRenderer* renderer() { return renderer_.get(); }
    /// The drawing as last rendered; empty where the view shows its notice.
    QImage grabFramebuffer();
    /// The value boxes and the sketch's heads-up row over the view.
    CanvasInputs* canvasInputs() { return canvas_; }
    ViewCube* viewCube() { return viewCube_; }
    ViewOptionsPanel* viewOptions() { return viewOptions_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    class Drawing;
    bool commandReady() const;
    void redraw();
    void showNotice(const QString& failure, QWidget* over);

    std::shared_ptr<Editor> editor_;
    CommandLayer& commands_;
    ViewportInput input_;
    std::unique_ptr<GlRenderer> renderer_;
    Drawing* drawing_ = nullptr;
    CanvasInputs* canvas_ = nullptr;
    ViewCube* viewCube_ = nullptr;
    ViewOptionsPanel* viewOptions_ = nullptr;
    QPointF lastPoint_;
    std::vector<std::pair<const void*, uint64_t>> subscriptions_;
};

} // namespace Quarvel
