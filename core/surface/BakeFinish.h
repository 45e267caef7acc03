#pragma once
// Baking a surface finish into real geometry: each chosen flat or fully round face gets a closed
// relief solid from the finish's heights, and a slab of the body under the face is replaced by it.
#include "core/surface/SurfaceFinish.h"
#include "kernel/core/Plane.h"
#include "kernel/core/Shape.h"

#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace TolvaCore::BakeFinish {

/// How one face is baked, worked out on the unchanged body.
struct Plan {
    struct Flat {
        /// In the face's plane, normal outward, x turned by the texture's rotation.
        TolvaKernel::Plane frame;
        /// The face's boundary as segments in frame coordinates, and their bounding box.
        std::vector<std::pair<TolvaKernel::Vec2, TolvaKernel::Vec2>> outline;
        TolvaKernel::Vec2 lo, hi;
        TolvaKernel::ShapeRef facet;
    };
    struct Round {
        /// Origin on the axis, normal along it.
        TolvaKernel::Plane frame;
        double radius = 0;
        /// The face's extent along the axis from the origin.
        double from = 0, to = 0;
        /// Whether the face looks away from the axis (a shaft) rather than towards it (a bore).
        bool shaft = true;
        /// Whole pattern repeats around the circumference.
        double repeats = 1;
    };
    std::variant<Flat, Round> value;
};

/// A closed relief solid as triangles wound outward, with its lowest (≤ 0) and highest (≥ 0)
/// height, and whether its sampling had to be coarsened.
struct Relief {
    std::vector<TolvaKernel::Vec3> vertices;
    std::vector<uint32_t> triangles;
    double lo = 0, hi = 0;
    bool coarse = false;
};

/// The first sampling step and whether the lattice follows the pattern (4 triangles per cell).
struct Sampling {
    double step = 0;
    bool aligned = false;
};

struct Result {
    TolvaKernel::ShapeRef shape;
    std::vector<std::string> notes;
};

/// The finish baked into the listed faces (each once). Throws `BuildFailure` for faces it cannot
/// bake or a body the relief breaks apart; kernel errors pass on. A boolean the kernel could not
/// make soundly leaves its rank on the returned shape.
Result bake(const TolvaKernel::Shape& shape, const std::vector<int64_t>& faces, const SurfaceFinish& finish);

/// Nothing when the face is neither flat nor a full round face.
std::optional<Plan> plan(int64_t face, const TolvaKernel::Shape& shape, const SurfaceTexture* texture);
Sampling sampling(const SurfaceFinish& finish, bool round);
Relief flatRelief(const Plan::Flat& plan, const SurfaceFinish& finish);
Relief roundRelief(const Plan::Round& plan, const SurfaceFinish& finish);
/// The body with the slab under the planned face replaced by the relief.
TolvaKernel::ShapeRef join(const Relief& relief, const Plan& plan, const TolvaKernel::Shape& body);

} // namespace TolvaCore::BakeFinish
