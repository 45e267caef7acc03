#include "core/surface/SurfaceTexture.h"

namespace TolvaCore {

std::string_view title(TexturePattern pattern) {
    constexpr std::string_view titles[] = {
        "Knurl, diamond", "Knurl, straight", "Ribs",    "Honeycomb", "Voronoi cells", "Bricks",
        "Basket weave",   "Carbon fibre",    "Scales",  "Dots",      "Waves",         "Wood grain",
        "Leather",        "Stone",           "Hammered", "Sand (fuzzy)"};
    return titles[static_cast<size_t>(pattern)];
}

Json toJSON(const SurfaceTexture& texture) {
    Json json = Json::object();
    putOptional(json, "body", texture.body);
    json["faces"] = toJSON(texture.faces);
    json["pattern"] = toJSON(texture.pattern);
    json["depth"] = toJSON(texture.depth);
    json["scale"] = toJSON(texture.scale);
    json["rotation"] = toJSON(texture.rotation);
    json["seed"] = toJSON(texture.seed);
    json["margin"] = toJSON(texture.margin);
    json["realGeometry"] = toJSON(texture.realGeometry);
    return json;
}

SurfaceTexture fromJSON(const Json& json, SurfaceTexture*) {
    const SurfaceTexture d;
    return {optionalField<UUID>(json, "body"),
            fieldOr(json, "faces", d.faces),
            fieldOr(json, "pattern", d.pattern),
            fieldOr(json, "depth", d.depth),
            fieldOr(json, "scale", d.scale),
            fieldOr(json, "rotation", d.rotation),
            fieldOr(json, "seed", d.seed),
            fieldOr(json, "margin", d.margin),
            fieldOr(json, "realGeometry", d.realGeometry)};
}

} // namespace TolvaCore
