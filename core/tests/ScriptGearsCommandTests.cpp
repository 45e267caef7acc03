/*
 * Checks how the items of a gears line become a GearSystem record. The helper gears adds the
 * command and a name in front of the items and returns the parsed record, while failure takes a
 * whole line and returns its message. Items fall into two groups: settings with outputs, which
 * leave the layout empty, and numbered shafts, gears and meshes, which build one.
 */
#include "core/script/ScriptRunner.h"
#include "core/tests/Failure.h"

#include <gtest/gtest.h>

using namespace TolvaCore;
using TolvaKernel::Vec2;
using Output = GearSystem::Output;

namespace {

std::string failure(std::string_view script) {
    return failureMessage([&] { ScriptRunner::run(script); });
}

// Because the name is fixed to "Box", cases about a missing or unquoted name have to use failure
// with the full line.
GearSystem gears(const std::string& items) {
    return ScriptRunner::run("gears \"Box\" " + items).features.back().operation.get<GearSystem>();
}

} // namespace

TEST(ScriptGears, ANameAloneKeepsTheDefaultsWithoutOutputs) {
    GearSystem expected;
    expected.name = "Box";
    // A line without an "output" item must give an empty list, whatever outputs a default
    // GearSystem starts with.
    expected.outputs.clear();
    EXPECT_EQ(gears(""), expected);
}

TEST(ScriptGears, ItemsFillTheRecord) {
    const GearSystem g = gears("module 1.5 width 8 layers 3 gap 0.4 teeth 20 to 10 input at (1, 2) teeth 14 counter "
                               "output 0.25 output 2 same at (30, 0) layer 2 output 1/3 opposite fit tight "
                               "filament 1.75 bore d 4.5 plate 4 margin 8 on xz");
    EXPECT_EQ(g.module, 1.5);
    EXPECT_EQ(g.width, 8);
    EXPECT_EQ(g.layers, 3);
    EXPECT_EQ(g.layerGap, 0.4);
    // The range is written backwards, 20 to 10. The upper end is raised to the lower one, giving
    // 20 and 20; the two are not swapped.
    EXPECT_EQ(g.teeth, std::pair(20, 20));
    // "teeth 14" follows "input", so it belongs to the input gear and leaves the range of the
    // whole system alone.
    EXPECT_EQ(g.input, (GearSystem::Input{{1, 2}, 14, GearSystem::Turn::counter}));
    // Ratios are kept as whole-number pairs: 0.25 becomes 1/4 and 2 becomes 2/1. An output that
    // names no direction turns opposite, and its place and layer stay unset.
    EXPECT_EQ(g.outputs, (std::vector<Output>{
                             {{1, 4}, GearSystem::Direction::opposite, std::nullopt, std::nullopt},
                             {{2, 1}, GearSystem::Direction::same, Vec2{30, 0}, 2},
                             {{1, 3}, GearSystem::Direction::opposite, std::nullopt, std::nullopt},
                         }));
    EXPECT_EQ(g.fit, Fit::tight);
    EXPECT_EQ(g.axle, GearSystem::Axle{GearSystem::Axle::Filament175{}});
    EXPECT_EQ(g.bore, GearSystem::Bore{GearSystem::Bore::DShaft{4.5}});
    EXPECT_EQ(g.frame, (GearSystem::Frame{GearSystem::Frame::Plate{4, 8}}));
    EXPECT_EQ(g.plane, PlaneRef::standard(StandardPlane::xz));
    EXPECT_EQ(g.layout, std::nullopt);

    const std::pair<std::string, GearSystem::Axle> axles[] = {
        {"filament 2.85", {GearSystem::Axle::Filament285{}}},
        {"pin 5", {GearSystem::Axle::Pin{5}}},
        {"hole 3", {GearSystem::Axle::Hole{3}}},
        {"screw", {GearSystem::Axle::ScrewM3{}}},
    };
    for (const auto& [words, axle] : axles) EXPECT_EQ(gears(words).axle, axle) << words;
    // Later items override earlier ones, so "no plate" removes the frame that "plate 2" had just
    // set.
    EXPECT_EQ(gears("plate 2 no plate").frame, GearSystem::Frame{GearSystem::Frame::None{}});
    EXPECT_EQ(gears("bore hex").bore, GearSystem::Bore{GearSystem::Bore::Hex{}});
}

TEST(ScriptGears, ALayoutGrowsItsListsToTheNumbersWritten) {
    // Numbers in the script start at 1 and indices in the lists at 0. Shaft 2 comes first in the
    // text yet lands at index 1, and "mesh 3 1" becomes {2, 0}. Layers are not shifted: layer 2
    // stays 2.
    const GearSystem g = gears("shaft 2 at (10, 0) output 1, 2 shaft 1 at (0, 0) input "
                               "gear 3 shaft 2 layer 2 teeth 30 idler mesh 3 1");
    ASSERT_TRUE(g.layout);
    EXPECT_EQ(g.layout->shafts, (std::vector<GearLayout::Shaft>{{{0, 0}, true, {}}, {{10, 0}, false, {0, 1}}}));
    // Only gear 3 is written, so the list grows to three and entries 0 and 1 are filled in with
    // shaft index 0, layer 1 and 12 teeth.
    EXPECT_EQ(g.layout->gears,
              (std::vector<GearLayout::Gear>{{0, 1, 12, 0, false}, {0, 1, 12, 0, false}, {1, 2, 30, 0, true}}));
    EXPECT_EQ(g.layout->meshes, (std::vector<GearLayout::Mesh>{{2, 0}}));
}

TEST(ScriptGears, BadItemsFailTheLine) {
    // Naming gear 3 creates gears 1 to 3, so "mesh 1 4" points just one past the end. The trailing
    // space lets a case append its words directly.
    const std::string gear = "gears \"G\" shaft 1 at (0, 0) gear 3 shaft 1 layer 1 teeth 12 ";
    // Since lists grow to the number written, the limit of 1000 also bounds how much one number
    // can create. Numbers appear in messages with a decimal, so 12 is reported as 12.0.
    const std::pair<std::string, std::string> cases[] = {
        {"gears Box", "Line 1: Write the name in quotes: gears \"Gearbox\" output 1/4 \u2026"},
        {"gears \"G\" colour 3",
         "Line 1: Unexpected \u201ccolour\u201d in gears. Expected module, width, layers, input, output, fit, pin, "
         "hole, plate\u2026"},
        {"gears \"G\" 12",
         "Line 1: Unexpected \u201c12.0\u201d in gears. Expected module, width, layers, input, output, fit, pin, "
         "hole, plate\u2026"},
        {"gears \"G\" bore square", "Line 1: Bore: round, d <flat> or hex."},
        {gear + "mesh 1 4", "Line 1: The gears' layout points at a shaft or gear that is not there."},
        {"gears \"G\" shaft 1 at (0, 0) gear 1 shaft 2 layer 1 teeth 9",
         "Line 1: The gears' layout points at a shaft or gear that is not there."},
        {"gears \"G\" mesh 0 1", "Line 1: Shaft, gear and output numbers run from 1 to 1000."},
        {"gears \"G\" gear 1000000 shaft 1 layer 1 teeth 9",
         "Line 1: Shaft, gear and output numbers run from 1 to 1000."},
        {"gears \"G\" no frame", "Line 1: Expected \u201cplate\u201d but found \u201cframe\u201d."},
        {"gears \"G\" teeth 12 30", "Line 1: Expected \u201cto\u201d but found 30.0."},
    };
    for (const auto& [line, message] : cases) EXPECT_EQ(failure(line), message) << line;
}
