#pragma once
// The settings of a generated noise landscape, stored with map steps.
#include "core/foundation/Json.h"
#include "kernel/core/Vector.h"

#include <cstdint>
#include <string_view>
#include <variant>

namespace TolvaCore {

/// Everything that decides a generated landscape; the same settings always give the same heights.
struct NoiseSettings {
    /// The kind of landscape.
    struct Generator {
        struct Clouds {
            friend bool operator==(const Clouds&, const Clouds&) = default;
        };
        struct Ridged {
            friend bool operator==(const Ridged&, const Ridged&) = default;
        };
        struct Billow {
            friend bool operator==(const Billow&, const Billow&) = default;
        };
        struct Cells {
            bool cracks = false;
            double jitter = 0;
            friend bool operator==(const Cells&, const Cells&) = default;
        };
        struct Craters {
            int count = 0;
            double minRadius = 0;
            double maxRadius = 0;
            friend bool operator==(const Craters&, const Craters&) = default;
        };
        std::variant<Clouds, Ridged, Billow, Cells, Craters> value;
        template <class T>
        bool is() const {
            return std::holds_alternative<T>(value);
        }
        friend bool operator==(const Generator&, const Generator&) = default;
    };

    int generatorVersion = 1;
    Generator generator;
    uint32_t seed = 0;
    /// Length of one lattice cell of the first noise layer, mm.
    double featureSize = 0;
    int octaves = 6;
    double roughness = 0.5;
    double lacunarity = 2;
    double warp = 0;
    TolvaKernel::Vec2 offset;
    bool tileable = false;
    double edgeFalloff = 0;
    int terraces = 0;

    friend bool operator==(const NoiseSettings&, const NoiseSettings&) = default;

    /// Settings of this generator, seed and feature size, every other field at its default.
    static NoiseSettings make(Generator generator, uint32_t seed, double featureSize);
};

/// "Clouds", "Ridged", "Billow", "Cells", "Craters".
std::string_view title(const NoiseSettings::Generator& generator);
Json toJSON(const NoiseSettings::Generator& generator);
NoiseSettings::Generator fromJSON(const Json& json, NoiseSettings::Generator*);
Json toJSON(const NoiseSettings& settings);
/// All twelve keys are required.
NoiseSettings fromJSON(const Json& json, NoiseSettings*);

} // namespace TolvaCore
