/*
 * Ties each tool icon to a word and picks the icon for a timeline operation or a sketch tool. One
 * table, glyphWords, serves everything that deals in words: the list of glyphs is copied from it
 * at compile time, and both directions of the word lookup are given it. Operations are mapped by a
 * switch on their kind instead, while sketch tools go through the table with their raw value as
 * the word.
 */
#include "app/tools/ToolGlyph.h"

#include "core/document/FeatureOperation.h"
#include "core/foundation/Json.h"

#include <algorithm>
#include <array>
#include <utility>

namespace Quarvel {

namespace {

// allToolGlyphs hands glyphs out in row order, so the rows have to follow the enum. The words are
// also matched against the raw values of sketch tools: respelling a row such as "circle3" would
// cut that tool off from its icon.
constexpr std::pair<ToolGlyph, std::string_view> glyphWords[] = {
    {ToolGlyph::sketch, "sketch"},
    {ToolGlyph::extrude, "extrude"},
    {ToolGlyph::revolve, "revolve"},
    {ToolGlyph::fillet, "fillet"},
    {ToolGlyph::chamfer, "chamfer"},
    {ToolGlyph::move, "move"},
    {ToolGlyph::create, "create"},
    {ToolGlyph::box, "box"},
    {ToolGlyph::cylinder, "cylinder"},
    {ToolGlyph::sphere, "sphere"},
    {ToolGlyph::torus, "torus"},
    {ToolGlyph::select, "select"},
    {ToolGlyph::line, "line"},
    {ToolGlyph::rectangle, "rectangle"},
    {ToolGlyph::circle, "circle"},
    {ToolGlyph::circle3, "circle3"},
    {ToolGlyph::arc3, "arc3"},
    {ToolGlyph::polygon, "polygon"},
    {ToolGlyph::curve, "curve"},
    {ToolGlyph::point, "point"},
    {ToolGlyph::centerRectangle, "centerRectangle"},
    {ToolGlyph::circle2, "circle2"},
    {ToolGlyph::tangentArc, "tangentArc"},
    {ToolGlyph::ellipse, "ellipse"},
    {ToolGlyph::slot, "slot"},
    {ToolGlyph::spline, "spline"},
    {ToolGlyph::text, "text"},
    {ToolGlyph::textOnPath, "textOnPath"},
    {ToolGlyph::plane, "plane"},
    {ToolGlyph::sketchMove, "sketchMove"},
    {ToolGlyph::sketchGrid, "sketchGrid"},
    {ToolGlyph::sketchRing, "sketchRing"},
    {ToolGlyph::modify, "modify"},
    {ToolGlyph::patternGrid, "patternGrid"},
    {ToolGlyph::patternRing, "patternRing"},
    {ToolGlyph::scale, "scale"},
    {ToolGlyph::combine, "combine"},
    {ToolGlyph::split, "split"},
    {ToolGlyph::hole, "hole"},
    {ToolGlyph::pipe, "pipe"},
    {ToolGlyph::sweep, "sweep"},
    {ToolGlyph::loft, "loft"},
    {ToolGlyph::rib, "rib"},
    {ToolGlyph::emboss, "emboss"},
    {ToolGlyph::coil, "coil"},
    {ToolGlyph::shell, "shell"},
    {ToolGlyph::mirror, "mirror"},
    {ToolGlyph::thread, "thread"},
    {ToolGlyph::importMesh, "importMesh"},
    {ToolGlyph::measure, "measure"},
    {ToolGlyph::offsetFace, "offsetFace"},
    {ToolGlyph::trim, "trim"},
    {ToolGlyph::cornerFillet, "cornerFillet"},
    {ToolGlyph::sketchOffset, "sketchOffset"},
    {ToolGlyph::printCheck, "printCheck"},
    {ToolGlyph::script, "script"},
    {ToolGlyph::function, "function"},
    {ToolGlyph::map, "map"},
    {ToolGlyph::texture, "texture"},
    {ToolGlyph::waves, "waves"},
    {ToolGlyph::copies, "copies"},
    {ToolGlyph::flowLines, "flowLines"},
    {ToolGlyph::gears, "gears"},
};

// A row added without raising toolGlyphCount, or the reverse, stops the build. It also means the
// copy below fills its array exactly.
static_assert(std::size(glyphWords) == toolGlyphCount);

constexpr auto glyphList = [] {
    std::array<ToolGlyph, toolGlyphCount> list{};
    std::ranges::transform(glyphWords, list.begin(), [](const auto& row) { return row.first; });
    return list;
}();

} // namespace

// The span points at a constant with static storage, so callers may keep it for the whole run.
std::span<const ToolGlyph> allToolGlyphs() { return glyphList; }

std::string_view toWord(ToolGlyph glyph) { return TolvaCore::wordOf(glyph, glyphWords); }

std::optional<ToolGlyph> fromWord(std::string_view word) { return TolvaCore::caseOfWord<ToolGlyph>(word, glyphWords); }

// Reads the operation's payload only for primitives and patterns, once kind() has named the
// matching case. There is no default label, so a compiler that warns about unhandled enum values
// can point out a newly added case.
ToolGlyph glyphForOperation(const TolvaCore::FeatureOperation& operation) {
    using namespace TolvaCore;
    using Case = FeatureOperation::Case;
    switch (operation.kind()) {
    case Case::sketch: return ToolGlyph::sketch;
    case Case::extrude: return ToolGlyph::extrude;
    case Case::revolve: return ToolGlyph::revolve;
    case Case::primitive: {
        // The icon is picked by position: index 0 gives box, 2 gives sphere and 4 gives coil. The
        // array has to keep the order of the alternatives in Primitive's kind and needs a new
        // entry when one is added.
        constexpr ToolGlyph byKind[] = {ToolGlyph::box, ToolGlyph::cylinder, ToolGlyph::sphere, ToolGlyph::torus,
                                        ToolGlyph::coil};
        return byKind[operation.get<Primitive>().kind.value.index()];
    }
    case Case::fillet: return ToolGlyph::fillet;
    case Case::chamfer: return ToolGlyph::chamfer;
    case Case::move: return ToolGlyph::move;
    case Case::pattern:
        return operation.get<BodyPattern>().kind == BodyPattern::Kind::circular ? ToolGlyph::patternRing
                                                                                : ToolGlyph::patternGrid;
    case Case::scale: return ToolGlyph::scale;
    case Case::combine: return ToolGlyph::combine;
    case Case::split: return ToolGlyph::split;
    case Case::hole: return ToolGlyph::hole;
    case Case::pipe: return ToolGlyph::pipe;
    case Case::sweep: return ToolGlyph::sweep;
    case Case::loft: return ToolGlyph::loft;
    case Case::rib: return ToolGlyph::rib;
    case Case::emboss: return ToolGlyph::emboss;
    case Case::shell: return ToolGlyph::shell;
    case Case::mirror: return ToolGlyph::mirror;
    case Case::thread: return ToolGlyph::thread;
    case Case::meshImport:
    case Case::stepImport: return ToolGlyph::importMesh;
    case Case::texture: return ToolGlyph::texture;
    case Case::waves: return ToolGlyph::waves;
    case Case::placeCopies: return ToolGlyph::copies;
    case Case::data:
    case Case::map: return ToolGlyph::map;
    case Case::brimEars: return ToolGlyph::printCheck;
    case Case::function: return ToolGlyph::function;
    case Case::flowLines: return ToolGlyph::flowLines;
    case Case::offsetFaces: return ToolGlyph::offsetFace;
    case Case::gearSystem: return ToolGlyph::gears;
    }
    return ToolGlyph::sketch; // unreachable: the switch names every case
}

// Goes from the tool to its raw value and from that word to the glyph. The result is dereferenced
// without a check, so a new sketch tool needs a row in glyphWords spelled exactly like its raw
// value, letter case included.
ToolGlyph glyphForSketchTool(SketchTool tool) {
    // Every sketch tool has a glyph of its own name.
    return *fromWord(rawValue(tool));
}

} // namespace Quarvel
