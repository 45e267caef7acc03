#include "core/surface/SurfaceWaves.h"

namespace TolvaCore {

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
