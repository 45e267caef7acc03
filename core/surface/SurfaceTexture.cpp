/*
 * Answers questions about a pattern from one constant table and converts a texture step to and
 * from JSON. Title, group and finest detail all go through the same row lookup. Reading starts
 * from a default-constructed texture, so the fallback values live in the struct alone.
 */
#include "core/surface/SurfaceTexture.h"

namespace TolvaCore {

namespace {

struct PatternRow {
    std::string_view title;
    TexturePatternGroup group;
    // Fraction of one pattern repeat: Honeycomb's 0.12 at a scale of 3 mm gives 0.36 mm.
    double finestDetail;
};

using G = TexturePatternGroup;
// Indexed by the enum's value, so the rows must keep the order of TexturePattern; a row moved or
// inserted here alone would give patterns the title, group and detail of another.
constexpr PatternRow patternRows[] = {
    {"Knurl, diamond", G::grip, 0.5},
    {"Knurl, straight", G::grip, 0.5},
    {"Ribs", G::grip, 0.5},
    {"Honeycomb", G::geometric, 0.12},
    {"Voronoi cells", G::geometric, 0.25},
    {"Bricks", G::geometric, 0.12},
    {"Basket weave", G::fabric, 0.25},
    {"Carbon fibre", G::fabric, 0.25},
    {"Scales", G::geometric, 0.25},
    {"Dots", G::geometric, 0.25},
    {"Waves", G::geometric, 0.5},
    {"Wood grain", G::natural, 0.3},
    {"Leather", G::natural, 0.3},
    {"Stone", G::natural, 0.3},
    {"Hammered", G::natural, 0.3},
    {"Sand (fuzzy)", G::natural, 0.5},
};

const PatternRow& row(TexturePattern pattern) { return patternRows[static_cast<size_t>(pattern)]; }

} // namespace

std::string_view title(TexturePattern pattern) { return row(pattern).title; }
TexturePatternGroup group(TexturePattern pattern) { return row(pattern).group; }

double SurfaceTexture::finestDetail() const { return scale * row(pattern).finestDetail; }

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
    // The values fill the members by position, so they must follow the declaration order; swapping
    // two of the same type, such as depth and scale, would still compile.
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
