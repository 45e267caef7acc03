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
    knurlDiamond,
    knurlStraight,
    ribs,
    hexagons,
    voronoi,
    bricks,
    weave,
    carbon,
    scales,
    dots,
    waves,
    woodGrain,
    leather,
    stone,
    hammered,
    sand,
};

inline constexpr std::pair<TexturePattern, std::string_view> texturePatternWords[] = {
    {TexturePattern::knurlDiamond, "knurlDiamond"},
    {TexturePattern::knurlStraight, "knurlStraight"},
    {TexturePattern::ribs, "ribs"},
    {TexturePattern::hexagons, "hexagons"},
    {TexturePattern::voronoi, "voronoi"},
    {TexturePattern::bricks, "bricks"},
    {TexturePattern::weave, "weave"},
    {TexturePattern::carbon, "carbon"},
    {TexturePattern::scales, "scales"},
    {TexturePattern::dots, "dots"},
    {TexturePattern::waves, "waves"},
    {TexturePattern::woodGrain, "woodGrain"},
    {TexturePattern::leather, "leather"},
    {TexturePattern::stone, "stone"},
    {TexturePattern::hammered, "hammered"},
    {TexturePattern::sand, "sand"}};

inline std::string_view rawValue(TexturePattern pattern) { return wordOf(pattern, texturePatternWords); }
inline std::optional<TexturePattern> texturePatternFromRaw(std::string_view text) {
    return caseOfWord<TexturePattern>(text, texturePatternWords);
}
inline constexpr std::array<TexturePattern, 16> allTexturePatterns{
    TexturePattern::knurlDiamond, TexturePattern::knurlStraight, TexturePattern::ribs,     TexturePattern::hexagons,
    TexturePattern::voronoi,      TexturePattern::bricks,        TexturePattern::weave,    TexturePattern::carbon,
    TexturePattern::scales,       TexturePattern::dots,          TexturePattern::waves,    TexturePattern::woodGrain,
    TexturePattern::leather,      TexturePattern::stone,         TexturePattern::hammered, TexturePattern::sand};

/// The display title ("Knurl, diamond", "Honeycomb", "Sand (fuzzy)"...).
std::string_view title(TexturePattern pattern);

/// The sections of the pattern menu; never stored.
enum class TexturePatternGroup { grip, geometric, fabric, natural };
inline constexpr std::pair<TexturePatternGroup, std::string_view> texturePatternGroupWords[] = {
    {TexturePatternGroup::grip, "Grip"},
    {TexturePatternGroup::geometric, "Geometric"},
    {TexturePatternGroup::fabric, "Fabric"},
    {TexturePatternGroup::natural, "Natural"}};
inline constexpr std::array<TexturePatternGroup, 4> allTexturePatternGroups{
    TexturePatternGroup::grip, TexturePatternGroup::geometric, TexturePatternGroup::fabric,
    TexturePatternGroup::natural};
/// The section name shown in the menu ("Grip", "Geometric", "Fabric", "Natural").
inline std::string_view rawValue(TexturePatternGroup group) { return wordOf(group, texturePatternGroupWords); }
inline std::optional<TexturePatternGroup> texturePatternGroupFromRaw(std::string_view text) {
    return caseOfWord<TexturePatternGroup>(text, texturePatternGroupWords);
}
TexturePatternGroup group(TexturePattern pattern);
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

    /// The size of the pattern's finest feature at this scale, with the sign of `scale`; the
    /// command panel warns when the nozzle is wider.
    double finestDetail() const;
};

Json toJSON(const SurfaceTexture& texture);
/// Every key may be missing or null and then takes its default.
SurfaceTexture fromJSON(const Json& json, SurfaceTexture*);

} // namespace TolvaCore
