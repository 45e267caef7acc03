#pragma once
// Nearest points on one face of a shape, for the surface finishes' sample points.
#include "kernel/core/Shape.h"

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace TolvaKernel {

/// Projects points onto one face: onto its exact carrier surface where that gives an answer,
/// else onto the face's triangles, trying the triangle of the previous answer first. Keeps that
/// triangle between calls, so one projector serves one thread at a time.
class SurfaceProjector {
public:
    /// Nothing for a face index out of range or a face without triangles.
    static std::optional<SurfaceProjector> make(const Shape& shape, int face);

    Vec3 project(const Vec3& q);

private:
    SurfaceProjector(Surface surface, std::vector<std::array<Vec3, 3>> triangles)
        : surface_(std::move(surface)), triangles_(std::move(triangles)) {}
    Surface surface_;
    std::vector<std::array<Vec3, 3>> triangles_;
    std::size_t last_ = 0;
};

} // namespace TolvaKernel
