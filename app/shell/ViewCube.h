#pragma once
// The view cube in the viewport's top-right corner: the camera's orientation as a shaded cube
// whose faces, edges and corners turn the view when clicked and orbit it when dragged, with
// buttons for the home view, fitting the bodies and the projection.
#include <QToolButton>
#include <QWidget>

#include <memory>
#include <optional>

#include "app/editor/Editor.h"
#include "app/viewport/ViewCubeModel.h"

namespace Quarvel {

class ViewCube final : public QWidget {
public:
    /// Side of the cube's square, points.
    static constexpr int cubeSize = 112;
    /// From the viewport's top and right edges.
    static constexpr int margin = 12;

    ViewCube(std::shared_ptr<Editor> editor, QWidget* viewport);
    ~ViewCube() override;
    /// Moves to the viewport's top-right corner.
    void place();

    QToolButton* homeButton() const { return home_; }
    QToolButton* fitButton() const { return fit_; }
    QToolButton* projectionButton() const { return projection_; }
    /// Where a point of the cube's square lies in this widget.
    QPoint cubePoint(TolvaKernel::Vec2 at) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    ViewCubeModel model() const;
    TolvaKernel::Vec2 inCube(const QPointF& p) const;
    void cameraChanged();

    std::shared_ptr<Editor> editor_;
    QToolButton *home_, *fit_, *projection_;
    std::optional<TolvaKernel::Vec3> hover_;
    std::optional<QPointF> pressedAt_;
    ViewCubeGesture gesture_;
    uint64_t subscription_ = 0;
};

} // namespace Quarvel
