// The tool icon list: stored words, and the icons chosen for timeline steps and sketch tools.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/tools/ToolGlyph.h"
#include "core/document/FeatureOperation.h"

namespace Quarvel {
namespace {

using namespace TolvaCore;

TEST(ToolGlyph, EveryWordReadsBackAsItsGlyph) {
    std::set<std::string> words;
    for (ToolGlyph glyph : allToolGlyphs()) {
        const std::string_view word = toWord(glyph);
        EXPECT_EQ(fromWord(word), glyph) << word;
        // Equal words collapse in the set, so the size check after the loop fails if two glyphs
        // share a word or the list leaves one out.
        words.emplace(word);
    }
    EXPECT_EQ(words.size(), toolGlyphCount);
    EXPECT_EQ(toWord(ToolGlyph::cornerFillet), "cornerFillet");
    // Reading is exact: a capital letter or a trailing space is enough to make a word unknown, and
    // an unknown word gives nullopt rather than a default glyph.
    for (std::string_view stranger : {"Extrude", "", "extrude ", "sketchTool"})
        EXPECT_EQ(fromWord(stranger), std::nullopt) << stranger;
}

TEST(ToolGlyph, StepsShowTheGlyphOfWhatTheyMake) {
    const auto pattern = [](BodyPattern::Kind kind) {
        BodyPattern record;
        record.kind = kind;
        return record;
    };
    const auto primitive = [](Primitive::Kind kind) {
        Primitive record;
        record.kind = kind;
        return record;
    };
    // Each record converts to a FeatureOperation as its row is built. Several kinds of step may
    // share a glyph, as the mesh and STEP imports do, so this table checks the choice and not
    // uniqueness.
    const struct {
        FeatureOperation operation;
        ToolGlyph glyph;
    } cases[] = {
        {MeshImport{}, ToolGlyph::importMesh},
        {StepImport{}, ToolGlyph::importMesh},
        {DataBody{}, ToolGlyph::map},
        {MapImport{}, ToolGlyph::map},
        {BrimEars{}, ToolGlyph::printCheck},
        {primitive({Primitive::Kind::Coil{}}), ToolGlyph::coil},
        {primitive({Primitive::Kind::Torus{}}), ToolGlyph::torus},
        {pattern(BodyPattern::Kind::rectangular), ToolGlyph::patternGrid},
        {pattern(BodyPattern::Kind::circular), ToolGlyph::patternRing},
        {PlaceCopies{}, ToolGlyph::copies},
        {OffsetFaces{}, ToolGlyph::offsetFace},
        {GearSystem{}, ToolGlyph::gears},
        {FeatureOperation::chamfer({}), ToolGlyph::chamfer},
    };
    for (const auto& k : cases) EXPECT_EQ(glyphForOperation(k.operation), k.glyph) << toWord(k.glyph);
}

// Unlike timeline steps, no two sketch tools may share a glyph: a shared one would leave the set
// smaller than the tool list. Distinctness alone would still hold if two glyphs were swapped, so
// two tools are also checked by name.
TEST(ToolGlyph, EverySketchToolHasAGlyphOfItsOwn) {
    std::set<ToolGlyph> seen;
    for (SketchTool tool : allSketchTools) seen.insert(glyphForSketchTool(tool));
    EXPECT_EQ(seen.size(), allSketchTools.size());
    EXPECT_EQ(glyphForSketchTool(SketchTool::cornerFillet), ToolGlyph::cornerFillet);
    EXPECT_EQ(glyphForSketchTool(SketchTool::circle3), ToolGlyph::circle3);
}

} // namespace
} // namespace Quarvel
