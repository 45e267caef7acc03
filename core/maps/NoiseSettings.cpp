/*
 * Builds noise settings and converts them to and from JSON. The generator is a variant, stored
 * under a key that names its kind, with that kind's values beneath it; the settings object nests
 * it among the other fields. Reading mirrors writing key by key, so a field added on one side
 * needs adding on the other or a round trip loses it. Only the seed's range is checked here; the
 * octave count and cell jitter are clamped where the noise is set up and sampled.
 */
#include "core/maps/NoiseSettings.h"

#include <limits>

namespace TolvaCore {

using Generator = NoiseSettings::Generator;

NoiseSettings NoiseSettings::make(Generator generator, uint32_t seed, double featureSize) {
    NoiseSettings settings;
    settings.generator = generator;
    settings.seed = seed;
    settings.featureSize = featureSize;
    return settings;
}

std::string_view title(const Generator& generator) {
    constexpr std::string_view titles[] = {"Clouds", "Ridged", "Billow", "Cells", "Craters"};
    // Titles are picked by variant index, so their order must match the alternatives of
    // `Generator::value`.
    return titles[generator.value.index()];
}

Json toJSON(const Generator& generator) {
    if (const auto* g = std::get_if<Generator::Cells>(&generator.value))
        return caseObject("cells", {{"cracks", toJSON(g->cracks)}, {"jitter", toJSON(g->jitter)}});
    if (const auto* g = std::get_if<Generator::Craters>(&generator.value))
        return caseObject(
            "craters",
            {{"count", toJSON(g->count)}, {"minRadius", toJSON(g->minRadius)}, {"maxRadius", toJSON(g->maxRadius)}});
    if (generator.is<Generator::Clouds>()) return caseObject("clouds");
    // Only ridged and billow are left at this point; a further kind would be written as "billow"
    // unless it gets its own branch above.
    return caseObject(generator.is<Generator::Ridged>() ? "ridged" : "billow");
}

// The unnamed pointer only selects the overload by type; its value is not read.
Generator fromJSON(const Json& json, Generator*) {
    const std::string key = caseKey(json, {"clouds", "ridged", "billow", "cells", "craters"});
    const Json& payload = json[key];
    return inKey(key, [&]() -> Generator {
        expectObject(payload);
        if (key == "cells") return {Generator::Cells{field<bool>(payload, "cracks"), field<double>(payload, "jitter")}};
        if (key == "craters")
            return {Generator::Craters{field<int>(payload, "count"), field<double>(payload, "minRadius"),
                                       field<double>(payload, "maxRadius")}};
        if (key == "clouds") return {Generator::Clouds{}};
        if (key == "ridged") return {Generator::Ridged{}};
        return {Generator::Billow{}};
    });
}

Json toJSON(const NoiseSettings& s) {
    Json json = Json::object();
    json["generatorVersion"] = toJSON(s.generatorVersion);
    json["generator"] = toJSON(s.generator);
    json["seed"] = toJSON(static_cast<int64_t>(s.seed));
    json["featureSize"] = toJSON(s.featureSize);
    json["octaves"] = toJSON(s.octaves);
    json["roughness"] = toJSON(s.roughness);
    json["lacunarity"] = toJSON(s.lacunarity);
    json["warp"] = toJSON(s.warp);
    json["offset"] = toJSON(s.offset);
    json["tileable"] = toJSON(s.tileable);
    json["edgeFalloff"] = toJSON(s.edgeFalloff);
    json["terraces"] = toJSON(s.terraces);
    return json;
}

NoiseSettings fromJSON(const Json& json, NoiseSettings*) {
    NoiseSettings s;
    s.generatorVersion = field<int>(json, "generatorVersion");
    s.generator = field<Generator>(json, "generator");
    // Read at 64 bits and checked before narrowing, because the cast would wrap silently:
    // 4294967296 would become seed 0.
    const int64_t seed = field<int64_t>(json, "seed");
    if (seed < 0 || seed > std::numeric_limits<uint32_t>::max())
        throw JsonError::atKey("seed", "The seed must be a whole number from 0 to 4294967295.");
    s.seed = static_cast<uint32_t>(seed);
    s.featureSize = field<double>(json, "featureSize");
    s.octaves = field<int>(json, "octaves");
    s.roughness = field<double>(json, "roughness");
    s.lacunarity = field<double>(json, "lacunarity");
    s.warp = field<double>(json, "warp");
    s.offset = field<TolvaKernel::Vec2>(json, "offset");
    s.tileable = field<bool>(json, "tileable");
    s.edgeFalloff = field<double>(json, "edgeFalloff");
    s.terraces = field<int>(json, "terraces");
    return s;
}

} // namespace TolvaCore
