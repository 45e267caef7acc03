/*
 * Runs short scripts through ScriptRunner and checks the FunctionBody or FlowLines record that
 * comes out, or the sentence a bad line fails with. Good lines go through last, which reads the
 * operation of the final feature; bad ones go through failure, which yields the message to
 * compare. The base lines graph and shade parse on their own, so many cases append just the words
 * they are about.
 */
#include "core/script/ScriptRunner.h"
#include "core/tests/Failure.h"

#include <gtest/gtest.h>

using namespace TolvaCore;
using TolvaKernel::Vec2;
using Parameter = FunctionBody::Parameter;

namespace {

// The unnamed namespace keeps this helper local to its source file, so another test file can
// define its own failure without a clash at link time.
std::string failure(std::string_view script) {
    return failureMessage([&] { ScriptRunner::run(script); });
}

// Returns a copy because the project is a temporary that is gone once the statement ends; a
// reference into its features would dangle. The script has to produce at least one feature for
// back() to be valid.
template <class Record>
Record last(const std::string& script) {
    return ScriptRunner::run(script).features.back().operation.get<Record>();
}

const std::string graph = "function \"Waves\" z \"sin(x)\" x -10 to 10 y -10 to 10";
const std::string shade = "flowlines \"Shade\" radius \"50\" height 100 lines 12 path \"k * p * t\"";

} // namespace

TEST(ScriptFunction, AGraphTakesTheDefaults) {
    const FunctionBody f = last<FunctionBody>(graph);
    // This call passes no height or plane, so equality alone shows that the parser agrees with
    // make. The lines after it pin the actual default numbers.
    EXPECT_EQ(f, FunctionBody::make("Waves", FunctionBody::Kind::graph, {"sin(x)"}, {{-10, 10}, {-10, 10}}, {}, false,
                                    80, SurfaceBodyMode{SurfaceBodyMode::Solid{2}}));
    EXPECT_EQ(f.width, 80);
    EXPECT_EQ(f.height, 20);
    EXPECT_EQ(f.plane, PlaneRef::standard(StandardPlane::xy));
}

TEST(ScriptFunction, OptionsFillTheRecord) {
    const FunctionBody f =
        last<FunctionBody>("b = box 1, 1, 1\nfunction \"Knot\" parametric \"u\", \"v\", \"0\" u 0 to 1 v 0 to 2 "
                           "with a 3, b 0.5 with c 3 from 0 to 5 log width 40 height 10 grid 60 clip on yz "
                           "at (1, 2) thickness 2 join into b");
    EXPECT_EQ(f.kind, FunctionBody::Kind::parametric);
    EXPECT_EQ(f.ranges, (std::vector<Vec2>{{0, 1}, {0, 2}}));
    // A second "with" adds to the list instead of replacing it. Without "from", the bounds lie
    // twice the value to either side, but at least 2: 3 gives 3 - 6 = -3 and 3 + 6 = 9, while 0.5
    // gives -1.5 and 2.5.
    EXPECT_EQ(f.parameters, (std::vector<Parameter>{{"a", 3, -3, 9}, {"b", 0.5, -1.5, 2.5}, {"c", 3, 0, 5}}));
    EXPECT_TRUE(f.logScale && f.clipToFace);
    EXPECT_EQ(f.width, 40);
    EXPECT_EQ(f.height, 10);
    EXPECT_EQ(f.resolution, 60);
    EXPECT_EQ(f.plane, PlaneRef::standard(StandardPlane::yz));
    EXPECT_EQ(f.position, (Vec2{1, 2}));
    // A bare thickness goes to both sides for this parametric body, whereas the graph in the table
    // below gets ThicknessSide::below from the same words.
    EXPECT_EQ(f.body, (SurfaceBodyMode{SurfaceBodyMode::Thickness{2, ThicknessSide::both}}));
    EXPECT_EQ(f.mode, ResultMode::join);
    EXPECT_TRUE(f.target);

    // The last row names three body modes in a row: the last one written wins, and the 4 of "base
    // 4" leaves no trace.
    const std::pair<std::string, SurfaceBodyMode> modes[] = {
        {"thickness 2", {SurfaceBodyMode::Thickness{2, ThicknessSide::below}}},
        {"thickness 2 above", {SurfaceBodyMode::Thickness{2, ThicknessSide::above}}},
        {"base 3", {SurfaceBodyMode::Solid{3}}},
        {"surface", {SurfaceBodyMode::Surface{}}},
        {"inside base 4 inside", {SurfaceBodyMode::Inside{}}},
    };
    for (const auto& [words, mode] : modes) EXPECT_EQ(last<FunctionBody>(graph + " " + words).body, mode) << words;
    // A parameter without bounds takes those of the preset of the same name.
    const FunctionBody preset =
        last<FunctionBody>("function \"Damped Wave\" z \"cos(r) * exp(-r / k)\" x -1 to 1 y -1 to 1 with k 4, q 1");
    // By the general rule k 4 would run from -4 to 12; the preset's 1 to 20 replaces that. The
    // other parameter, q, keeps the general rule: 1 - 2 = -1 and 1 + 2 = 3.
    EXPECT_EQ(preset.parameters, (std::vector<Parameter>{{"k", 4, 1, 20}, {"q", 1, -1, 3}}));
}

TEST(ScriptFunction, BadLinesFailWithTheirSentence) {
    // A trailing comma promises another formula, so it fails like an unquoted one. Ranges have a
    // fixed order, x before y. An "at" without a point is not taken as an option, which is why the
    // last message names "at" and not "x".
    const std::pair<std::string, std::string> cases[] = {
        {"function z \"x\"", "Line 1: Write the function's name in quotes: function \"Waves\" z \"sin(x)\" \u2026"},
        {"function \"W\" graph \"x\"", "Line 1: Expected z, parametric or implicit but found \u201cgraph\u201d."},
        {"function \"W\" z x", "Line 1: Write each formula in quotes."},
        {"function \"W\" z \"x\",", "Line 1: Write each formula in quotes."},
        {"function \"K\" parametric \"u\", \"v\" u 0 to 1 v 0 to 1", "Line 1: Parametric takes 3 formulas: x, y, z."},
        {"function \"K\" implicit \"x\", \"y\" x 0 to 1 y 0 to 1 z 0 to 1",
         "Line 1: F(x, y, z) = 0 takes 1 formula: F."},
        {"function \"W\" z \"x\" y 0 to 1 x 0 to 1", "Line 1: Expected \u201cx\u201d but found \u201cy\u201d."},
        {graph + " with 3", "Line 1: Expected a parameter's name after \u201cwith\u201d."},
        {graph + " at x", "Line 1: Did not understand the rest of the line but found \u201cat\u201d."},
    };
    for (const auto& [line, message] : cases) EXPECT_EQ(failure(line), message) << line;
}

TEST(ScriptFlowLines, LinesTakeDefaultsAndOptions) {
    EXPECT_EQ(last<FlowLines>(shade), FlowLines::make("Shade", "50", 100, 12, "k * p * t", true, {}));
    // "outward" is the flow line word for ThicknessSide::above, and "one way" clears crossing.
    const FlowLines f = last<FlowLines>(shade + " one way phase 15 with k 2 width 3 thickness 2 outward rims 2 5 "
                                                "detail 0.5 on xz at (3, 4)");
    EXPECT_FALSE(f.crossing);
    EXPECT_EQ(f.phase, 15);
    EXPECT_EQ(f.parameters, (std::vector<Parameter>{{"k", 2, -2, 6}}));
    EXPECT_EQ(f.lineWidth, 3);
    EXPECT_EQ(f.thickness, 2);
    EXPECT_EQ(f.side, ThicknessSide::above);
    EXPECT_EQ(std::pair(f.rimBottom, f.rimTop), std::pair(2.0, 5.0));
    EXPECT_EQ(f.detail, 0.5);
    EXPECT_EQ(f.plane, PlaneRef::standard(StandardPlane::xz));
    EXPECT_EQ(f.position, (Vec2{3, 4}));
    // The second rim height is optional: a single number serves for both rims, and the word after
    // it is read as the next option.
    const FlowLines same = last<FlowLines>(shade + " rims 2 thickness 1");
    EXPECT_EQ(std::pair(same.rimBottom, same.rimTop), std::pair(2.0, 2.0));
    EXPECT_EQ(same.side, ThicknessSide::both);
    // The preset's name supplies the bounds here too: 0.5 to 8 instead of the -4 to 12 that the
    // value 4 would give by itself.
    EXPECT_EQ(
        last<FlowLines>("flowlines \"Lattice Shade\" radius \"50\" height 9 lines 3 path \"t\" with k 4").parameters,
        (std::vector<Parameter>{{"k", 4, 0.5, 8}}));
}

TEST(ScriptFlowLines, BadLinesFailWithTheirSentence) {
    // The radius must be quoted even when it is a plain number, because it is a formula. The words
    // radius, height, lines and path come in that order, so leaving out "lines" is reported at
    // "path".
    const std::pair<std::string, std::string> cases[] = {
        {"flowlines Shade", "Line 1: Write the name in quotes: flowlines \"Shade\" radius \"50\" \u2026"},
        {"flowlines \"S\" radius 50", "Line 1: Write the radius formula in quotes: radius \"50 + 10*sin(pi*t)\""},
        {"flowlines \"S\" radius \"50\" height 9 lines 3 path t",
         "Line 1: Write the path formula in quotes: path \"k * p * t\""},
        {"flowlines \"S\" radius \"50\" height 9 path \"t\"",
         "Line 1: Expected \u201clines\u201d but found \u201cpath\u201d."},
        {shade + " one phase 2", "Line 1: Expected \u201cway\u201d but found \u201cphase\u201d."},
    };
    for (const auto& [line, message] : cases) EXPECT_EQ(failure(line), message) << line;
}
