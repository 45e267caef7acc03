#include "app/camera/ViewProjector.h"

#include <algorithm>

namespace Quarvel {

namespace {

/// Points whose clip w is not above this lie behind the eye (or on its plane).
constexpr double minClipW = 1e-9;

} // namespace

ViewProjector::ViewProjector(const Camera& camera, ViewSize size)
    : size_{std::max(size.width, 1.0), std::max(size.height, 1.0)} {
    matrix_ = camera.projection(size_.width / size_.height) * camera.viewMatrix();
}

std::optional<Vec2> ViewProjector::operator()(const Vec3& point) const {
    const auto clip = matrix_ * std::array<double, 4>{point.x, point.y, point.z, 1};
    if (clip[3] <= minClipW) return std::nullopt;
    return Vec2{(clip[0] / clip[3] + 1) / 2 * size_.width, (1 - clip[1] / clip[3]) / 2 * size_.height};
}

} // namespace Quarvel
