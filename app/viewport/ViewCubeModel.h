#pragma once
// The view cube over the viewport, without drawing: the cube's faces as the camera sees them,
// the nine cells of each face (the face, its four edge strips and four corners), which cell lies
// under a point, and what a click, a drag or the projection button does to the camera.
#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "app/camera/Camera.h"

namespace Quarvel {

class Editor;

struct ViewCubeModel {
    /// One side of the cube: its outward normal and the screen axes of a camera facing it.
    struct FaceRow {
        TolvaKernel::Vec3 normal;
        std::string_view label;
        TolvaKernel::Vec3 right, up;
    };
    /// FRONT, BACK, RIGHT, LEFT, TOP, BOTTOM.
    static const std::array<FaceRow, 6>& faceTable();

    struct Cell {
        /// The face normal plus -1, 0 or +1 times its right and up: where a click turns the eye.
        TolvaKernel::Vec3 direction;
        std::array<TolvaKernel::Vec2, 4> polygon;
    };
    struct Face {
        TolvaKernel::Vec3 normal;
        std::string_view label;
        std::array<TolvaKernel::Vec2, 4> outline;
        /// How squarely the face looks at the eye, from just above 0.02 to 1.
        double depth = 0;
        std::array<Cell, 9> cells;
    };

    Quat rotation;
    /// Side of the square the cube is drawn in, view points.
    double size = 112;

    /// The faces turned towards the eye, the squarest last (drawn last, hit first).
    std::vector<Face> faces() const;
    /// One row projected, or none when it faces away or is seen edge-on.
    std::optional<Face> projectedFace(const FaceRow& row) const;
    /// The direction of the cell under a point of the cube's square, or none.
    std::optional<TolvaKernel::Vec3> direction(TolvaKernel::Vec2 at) const;
};

/// A press on the cube until its release: past the drag threshold it orbits the camera as the
/// viewport does; a shorter one is a click that turns the view to the cell under its start.
class ViewCubeGesture {
public:
    /// The pointer is `translation` away from where it was pressed.
    void moved(Editor& editor, TolvaKernel::Vec2 translation);
    /// The release; `start` is where the press was, in the cube's square of `size` points.
    void ended(Editor& editor, TolvaKernel::Vec2 start, double size);

private:
    bool dragged_ = false;
    TolvaKernel::Vec2 lastDrag_;
};

/// Switches between perspective and orthographic at once.
void toggleProjection(Editor& editor);

} // namespace Quarvel
