/*
 * Computes the ripple around a single drop as a damped sine of the distance, and converts the
 * waves step to and from JSON with the struct's own defaults.
 */
#include "core/surface/SurfaceWaves.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace TolvaCore {

/// Shorter wavelengths than this act as this, so the ripple never divides by zero.
constexpr double shortestWavelength = 0.01;

double SurfaceWaves::height(double distance) const {
    using std::numbers::pi;
    // The test also keeps a decay of 0 from dividing; at a distance equal to decay, about 0.37 of
    // the height is left.
    const double falloff = decay > 0 ? std::exp(-distance / decay) : 1;
    // With the defaults, 2 mm is a quarter wave: 0.8 * exp(-0.05) * sin(90°) is about 0.76 mm.
    return amplitude * falloff *
           std::sin(2 * pi * distance / std::max(wavelength, shortestWavelength) + phase * pi / 180);
}

Json toJSON(const SurfaceWaves& waves) {
    Json json = Json::object();
    putOptional(json, "body", waves.body);
    json["faces"] = toJSON(waves.faces);
    json["drops"] = toJSON(waves.drops);
    json["amplitude"] = toJSON(waves.amplitude);
    json["wavelength"] = toJSON(waves.wavelength);
    json["decay"] = toJSON(waves.decay);
    json["phase"] = toJSON(waves.phase);
    json["margin"] = toJSON(waves.margin);
    json["realGeometry"] = toJSON(waves.realGeometry);
    return json;
}

SurfaceWaves fromJSON(const Json& json, SurfaceWaves*) {
    const SurfaceWaves d;
    // Filled by position, so the order must match the member declarations.
    return {optionalField<UUID>(json, "body"),
            fieldOr(json, "faces", d.faces),
            fieldOr(json, "drops", d.drops),
            fieldOr(json, "amplitude", d.amplitude),
            fieldOr(json, "wavelength", d.wavelength),
            fieldOr(json, "decay", d.decay),
            fieldOr(json, "phase", d.phase),
            fieldOr(json, "margin", d.margin),
            fieldOr(json, "realGeometry", d.realGeometry)};
}

} // namespace TolvaCore
