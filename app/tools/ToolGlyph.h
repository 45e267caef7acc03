#pragma once
// The small monochrome tool icons: which one there is, its stored word, and the icon that stands
// for a timeline step or a sketch tool. Drawing them is the window layer's (app/icons).
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "app/editor/SketchTool.h"

namespace TolvaCore {
struct FeatureOperation;
}

namespace Quarvel {

/// One tool icon, in the order the tool search lists them.
enum class ToolGlyph {
    sketch,
    extrude,
    revolve,
    fillet,
    chamfer,
    move,
    create,
    box,
    cylinder,
    sphere,
    torus,
    select,
    line,
    rectangle,
    circle,
    circle3,
    arc3,
    polygon,
    curve,
    point,
    centerRectangle,
    circle2,
    tangentArc,
    ellipse,
    slot,
    spline,
    text,
    textOnPath,
    plane,
    sketchMove,
    sketchGrid,
    sketchRing,
    modify,
    patternGrid,
    patternRing,
    scale,
    combine,
    split,
    hole,
    pipe,
    sweep,
    loft,
    rib,
    emboss,
    coil,
    shell,
    mirror,
    thread,
    importMesh,
    measure,
    offsetFace,
    trim,
    cornerFillet,
    sketchOffset,
    printCheck,
    script,
    function,
    map,
    texture,
    waves,
    copies,
    flowLines,
    gears,
};

inline constexpr size_t toolGlyphCount = 63;

/// Every glyph, in case order.
std::span<const ToolGlyph> allToolGlyphs();

/// The glyph's word: its case name ("cornerFillet").
std::string_view toWord(ToolGlyph glyph);
/// The glyph named exactly `word` (letter case counts), none for any other text.
std::optional<ToolGlyph> fromWord(std::string_view word);

/// The icon of a timeline step: primitives and patterns by their kind, both imports `importMesh`,
/// data and map bodies `map`, brim ears `printCheck`.
ToolGlyph glyphForOperation(const TolvaCore::FeatureOperation& operation);
/// The icon of a sketch tool: the glyph of the same name.
ToolGlyph glyphForSketchTool(SketchTool tool);

} // namespace Quarvel
