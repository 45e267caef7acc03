#pragma once
// The height of a texture pattern at a point of pattern space, which the display finish, the
// texture mapper and the baker all sample.
#include "core/noise/NoiseKernels.h"
#include "core/surface/SurfaceTexture.h"

namespace TolvaCore {

/// The height of `pattern` at (u, v), one repeat per unit: 0...1 for every pattern but wood
/// grain, which may leave that range by up to 0.05 (callers clamp). `noise` and `cells` are the
/// texture's generators. A point that is not finite, or too far out for its cell indices to be
/// exact integers, has height 0.
double patternHeight(TexturePattern pattern, double u, double v, const GradientNoise& noise, const CellNoise& cells);

} // namespace TolvaCore
