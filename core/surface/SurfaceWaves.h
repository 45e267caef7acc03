#pragma once
// The waves finish step: ripples spreading from drop points over faces of a body.
#include "core/foundation/Json.h"
#include "core/foundation/UUID.h"
#include "kernel/core/Vector.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace TolvaCore {

/// Ripples from `drops` (model space) over faces of a body: shown, or baked when `realGeometry`.
struct SurfaceWaves {
    std::optional<UUID> body;
    /// Face indices; empty means every face.
    std::vector<int64_t> faces;
    std::vector<TolvaKernel::Vec3> drops;
    /// Ripple height at the drop, mm.
    double amplitude = 0.8;
    /// Distance between crests, mm.
    double wavelength = 8;
    /// Length over which the ripple falls by e; 0 or less: no fall-off.
    double decay = 40;
    /// Phase at the drop, degrees.
    double phase = 0;
    double margin = 2;
    bool realGeometry = false;

    friend bool operator==(const SurfaceWaves&, const SurfaceWaves&) = default;

    /// The ripple height at `distance` mm from one drop.
    double height(double distance) const;
};

Json toJSON(const SurfaceWaves& waves);
/// Every key may be missing or null and then takes its default.
SurfaceWaves fromJSON(const Json& json, SurfaceWaves*);

} // namespace TolvaCore
