#include "app/scripts/ThumbnailFraming.h"

#include <algorithm>
#include <cmath>

namespace Quarvel {

using TolvaKernel::Vec3;

namespace {

constexpr double fieldOfView = 0.6108652381980153; // 35°
// tan of half the field of view.
constexpr double halfViewTangent = 0.3152987888789835;
// Room around the box, and how much of its depth adds to the distance.
constexpr double margin = 1.04;
constexpr double depthShare = 0.6;
// The smallest half height framed, mm.
constexpr double smallestHalfHeight = 1;

} // namespace

Camera thumbnailCamera(Vec3 min, Vec3 max, double aspect) {
    Camera camera;
    camera.rotation = Camera::defaultRotation();
    camera.orthographic = false;
    camera.fieldOfView = fieldOfView;
    camera.target = (min + max) * 0.5;
    const Vec3 right = camera.rotation.rotate({1, 0, 0});
    const Vec3 up = camera.rotation.rotate({0, 1, 0});
    const Vec3 axis = camera.rotation.rotate({0, 0, 1});
    double r = 0, u = 0, d = 0;
    for (int corner = 0; corner < 8; ++corner) {
        const Vec3 p{corner & 1 ? max.x : min.x, corner & 2 ? max.y : min.y, corner & 4 ? max.z : min.z};
        const Vec3 offset = p - camera.target;
        r = std::max(r, std::abs(TolvaKernel::dot(offset, right)));
        u = std::max(u, std::abs(TolvaKernel::dot(offset, up)));
        d = std::max(d, std::abs(TolvaKernel::dot(offset, axis)));
    }
    const double h = std::max(std::max(u, r / aspect), smallestHalfHeight);
    camera.distance = h * margin / halfViewTangent + d * depthShare;
    return camera;
}

} // namespace Quarvel
