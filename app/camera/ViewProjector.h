#pragma once
// Model points into view points for many points at once: the camera's matrices are multiplied
// once instead of for every point.
#include "app/camera/Camera.h"

namespace Quarvel {

/// What `Camera::project` does, for one camera and view size.
class ViewProjector {
public:
    ViewProjector(const Camera& camera, ViewSize size);
    /// The view point of a model point; absent when it is not in front of the camera.
    std::optional<Vec2> operator()(const Vec3& point) const;

private:
    Mat4 matrix_;
    ViewSize size_;
};

} // namespace Quarvel
