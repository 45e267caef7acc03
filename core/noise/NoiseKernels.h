#pragma once
// Seeded noise kernels: gradient noise for landscapes and surface textures, and jittered feature
// points for cell patterns. Every constant and draw order is fixed, since projects store only seeds.
#include "kernel/core/Vector.h"

#include <array>
#include <cstdint>

namespace TolvaCore {

/// The draws of SplitMix64: draw k from state h is the mix of h + k times the golden increment.
double uniformDraw(uint64_t state, uint64_t k);

/// Seeded gradient noise over 3D lattice points, optionally repeating in x and y.
struct GradientNoise {
    /// A permutation of 0...255 followed by the same 256 entries again.
    std::array<int, 512> perm{};

    static GradientNoise make(uint64_t seed);
    /// Noise in -1...1; a period p >= 1 wraps the x and y lattice modulo p. A point that is not
    /// finite, or whose floor does not fit 64 bits, gives 0.
    double noise(double x, double y, double z, int64_t period) const;
};

/// The two nearest feature points of jittered lattice cells.
struct CellNoise {
    struct Distances {
        double nearest = 0, second = 0;
        friend bool operator==(const Distances&, const Distances&) = default;
    };

    uint64_t seed = 0;
    /// 0...1: how far feature points may leave their cell centre.
    double jitter = 1;

    /// Distances to the nearest and second-nearest feature points; the period as for
    /// `GradientNoise::noise`. A point that is not finite, or whose floor does not fit 64 bits,
    /// gives (0, 0).
    Distances distances(TolvaKernel::Vec3 point, int64_t period) const;
};

} // namespace TolvaCore
