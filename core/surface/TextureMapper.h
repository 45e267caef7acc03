#pragma once
// Lays a texture on the faces of a body: flat faces in their plane, round faces unrolled around
// their axis with whole repeats, every other face projected from three sides.
#include "core/noise/NoiseKernels.h"
#include "core/surface/SurfaceTexture.h"
#include "kernel/core/Plane.h"
#include "kernel/core/Shape.h"

#include <variant>
#include <vector>

namespace TolvaCore {

/// A texture's pattern with the noise and cell generators of its seed.
struct PatternSampler {
    TexturePattern pattern = TexturePattern::knurlDiamond;
    GradientNoise noise;
    CellNoise cells;

    static PatternSampler make(const SurfaceTexture& texture);
    /// The pattern's height at (u, v) of pattern space, clamped to 0...1.
    double at(double u, double v) const;
};

/// The mapping of every face of one body for one texture, decided once.
struct TextureMapper {
    struct Cylinder {
        TolvaKernel::Vec3 origin, axis, x, y;
        double radius = 0, repeats = 1;
    };
    struct Triplanar {};
    using Mapping = std::variant<TolvaKernel::Plane, Cylinder, Triplanar>;

    SurfaceTexture texture;
    PatternSampler sampler;
    /// One mapping per face of the shape.
    std::vector<Mapping> mappings;

    static TextureMapper make(const TolvaKernel::Shape& shape, const SurfaceTexture& texture);
    /// The pattern height (0...1) at a point of a face with the surface normal there (any
    /// length); a face the shape does not have is projected from three sides.
    double height(int64_t face, const TolvaKernel::Vec3& point, const TolvaKernel::Vec3& normal) const;
};

} // namespace TolvaCore
