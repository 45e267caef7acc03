#pragma once
// The texture finish step and its pattern catalogue.
#include "core/foundation/Json.h"
#include "core/foundation/UUID.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace TolvaCore {

/// The sixteen tileable texture patterns, in picker order.
enum class TexturePattern {
    knurlDiamond, knurlStraight, ribs, hexagons, voronoi, bricks, weave, carbon,
    scales, dots, waves, woodGrain, leather, stone, hammered, sand,
};

inline constexpr std::pair<TexturePattern, std::string_view> texturePatternWords[] = {
    {TexturePattern::knurlDiamond, "knurlDiamond"}, {TexturePattern::knurlStraight, "knurlStraight"},
    {TexturePattern::ribs, "ribs"},                 {TexturePattern::hexagons, "hexagons"},
    {TexturePattern::voronoi, "voronoi"},           {TexturePattern::bricks, "bricks"},
    {TexturePattern::weave, "weave"},               {TexturePattern::carbon, "carbon"},
    {TexturePattern::scales, "scales"},             {TexturePattern::dots, "dots"},
    {TexturePattern::waves, "waves"},               {TexturePattern::woodGrain, "woodGrain"},
    {TexturePattern::leather, "leather"},           {TexturePattern::stone, "stone"},
    {TexturePattern::hammered, "hammered"},         {TexturePattern::sand, "sand"}};

inline std::string_view rawValue(TexturePattern pattern) { return wordOf(pattern, texturePatternWords); }
inline std::optional<TexturePattern> texturePatternFromRaw(std::string_view text) {
    return caseOfWord<TexturePattern>(text, texturePatternWords);
}
/// The display title ("Knurl, diamond", "Honeycomb", "Sand (fuzzy)"...).
std::string_view title(TexturePattern pattern);
inline Json toJSON(TexturePattern pattern) { return toWord(pattern, texturePatternWords); }
inline TexturePattern fromJSON(const Json& json, TexturePattern*) {
    return fromWord<TexturePattern>(json, texturePatternWords);
}

/// A texture relief on faces of a body: shown on the render mesh, or baked when `realGeometry`.
struct SurfaceTexture {
    std::optional<UUID> body;
    /// Face indices; empty means every face for a display finish.
    std::vector<int64_t> faces;
    TexturePattern pattern = TexturePattern::knurlDiamond;
    /// Relief height, mm.
    double depth = 0.6;
    /// Size of one pattern repeat, mm.
    double scale = 3;
    /// Turn of the pattern, degrees.
    double rotation = 0;
    int seed = 1;
    /// Width of the fade-in from the border of the finished faces, mm.
    double margin = 1;
    bool realGeometry = false;

    friend bool operator==(const SurfaceTexture&, const SurfaceTexture&) = default;
};

Json toJSON(const SurfaceTexture& texture);
/// Every key may be missing or null and then takes its default.
SurfaceTexture fromJSON(const Json& json, SurfaceTexture*);

} // namespace TolvaCore
