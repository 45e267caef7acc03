// Gear ratios, the layout's motion queries, involute outlines and the record's derived values.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <optional>

#include "core/gears/GearProfile.h"
#include "core/gears/GearRatio.h"
#include "core/gears/GearSystem.h"

using namespace TolvaCore;
using TolvaKernel::Vec2;

namespace {

// Dividing by the greatest common divisor turns 6/4 into 3/2. A zero or negative part does not
// fail but falls back to 1/1.
TEST(GearRatio, MakeReducesAndRefusesNonPositive) {
    EXPECT_EQ(GearRatio::make(6, 4), (GearRatio{3, 2}));
    EXPECT_EQ(GearRatio::make(0, 5), (GearRatio{1, 1}));
    EXPECT_EQ(GearRatio::make(3, -1), (GearRatio{1, 1}));
    EXPECT_EQ(GearRatio::make(3, 1).inverted(), (GearRatio{1, 3}));
    // With two zeros the divisor itself is 0, so a caller must rule that case out before dividing.
    EXPECT_EQ(gcd(0, 0), 0);
    EXPECT_EQ(gcd(12, 0), 12);
}

TEST(GearRatio, TextForms) {
    struct Case {
        GearRatio ratio;
        const char* text;
        const char* spoken;
    };
    // A ratio is output turns per input turn, and the spoken form turns a reduction round: 1/4 is
    // said as 4:1. The list braces fill 7/7 in directly without going through make, so text shows
    // it unreduced, while spoken compares the parts and says 1:1.
    const Case cases[] = {{{1, 4}, "1/4", "4:1"},
                          {{4, 1}, "4", "\u00D74"},
                          {{3, 2}, "3/2", "\u00D73/2"},
                          {{7, 7}, "7/7", "1:1"},
                          {{2, 3}, "2/3", "3:2"}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.ratio.text(), c.text);
        EXPECT_EQ(c.ratio.spoken(), c.spoken);
    }
}

TEST(GearRatio, Parse) {
    struct Case {
        const char* typed;
        std::optional<GearRatio> ratio;
    };
    // With a colon the input comes first, so 4:1 means a quarter turn out; a bare number or one
    // with × is the factor itself. Decimals become the nearest fitting fraction with a denominator
    // up to 100, which makes 0.3333 a third and 1000:1 only 1/100. Spaces and tabs around the text
    // are dropped, but a line break, or a space between × and the number, is refused. Infinity
    // counts as 1/1 within a pair and is refused alone.
    const Case cases[] = {
        {"4:1", GearRatio{1, 4}},
        {"1:4", GearRatio{4, 1}},
        {"1/4", GearRatio{1, 4}},
        {" 3 : 1 ", GearRatio{1, 3}},
        {"\u00D74", GearRatio{4, 1}},
        {"X4", GearRatio{4, 1}},
        {"4x", GearRatio{4, 1}},
        {"2,5", GearRatio{5, 2}},
        {"0.5", GearRatio{1, 2}},
        {"1.5:1", GearRatio{2, 3}},
        {"0.3333", GearRatio{1, 3}},
        {"1000:1", GearRatio{1, 100}},
        {"1:1000", GearRatio{1000, 1}},
        {"1:inf", GearRatio{1, 1}},
        {"inf:1", GearRatio{1, 1}},
        {"\u00A04\t", GearRatio{4, 1}},
        {"+2", GearRatio{2, 1}},
        // Hexadecimal and exponents, as the C library reads numbers.
        {"0x10", GearRatio{16, 1}},
        {"0X1P-2", GearRatio{1, 4}},
        {"1:0x10", GearRatio{16, 1}},
        {"1e2", GearRatio{100, 1}},
        {"0x", std::nullopt},
        {"0x1g", std::nullopt},
        {"-0x10", std::nullopt},
        {"", std::nullopt},
        {"x", std::nullopt},
        {"abc", std::nullopt},
        {"0", std::nullopt},
        {"-2", std::nullopt},
        {"1:0", std::nullopt},
        {"4:", std::nullopt},
        {":4", std::nullopt},
        {"1:2:3", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
        {"\u00D7 4", std::nullopt},
        {"4 x", std::nullopt},
        {"4\n", std::nullopt},
        // Beyond any int: no convergent fits, so nothing is made up.
        {"1e30", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(GearRatio::parse(c.typed), c.ratio) << '"' << c.typed << '"';
}

TEST(GearRatio, Fraction) {
    // The continued fraction of π gives 3, 22/7 and 333/106. The last has a denominator over 100,
    // so the one before it is used.
    EXPECT_EQ(GearRatio::fraction(std::numbers::pi, 100), (GearRatio{22, 7}));
    EXPECT_EQ(GearRatio::fraction(0.75, 4), (GearRatio{3, 4}));
    // The approximations are 0/1, 1/1 and 3/4; with denominators up to 3 the search stops at 1/1.
    EXPECT_EQ(GearRatio::fraction(0.75, 3), (GearRatio{1, 1}));
    EXPECT_EQ(GearRatio::fraction(1000, 100), (GearRatio{1000, 1}));
    // Here 1/1000 is out of reach and 0/1 is no ratio, so the smallest fraction the limit permits
    // is returned. The limit does not apply to numerators, as the 1000 above shows.
    EXPECT_EQ(GearRatio::fraction(0.001, 100), (GearRatio{1, 100}));
    for (double x : {0.0, -1.0, std::numeric_limits<double>::infinity(), std::nan("")})
        EXPECT_EQ(GearRatio::fraction(x, 100), (GearRatio{1, 1}));
    // A convergent past the largest int ends the expansion rather than wrapping.
    EXPECT_EQ(GearRatio::fraction(2147483647.5, 100), (GearRatio{2147483647, 1}));
}

TEST(GearSystem, DerivedValues) {
    const GearSystem defaults;
    EXPECT_EQ(defaults.minimumTeeth(), 13);
    // The lower end is raised to the 13 teeth the gear needs, while the upper end stays as set.
    EXPECT_EQ(defaults.usableTeeth(), (std::pair{13, 80}));

    GearSystem small;
    small.axle = {GearSystem::Axle::Pin{3}};
    EXPECT_EQ(small.minimumTeeth(), 7);

    GearSystem huge;
    huge.module = 20;
    huge.axle = {GearSystem::Axle::Filament175{}};
    huge.fit = Fit::exact;
    // Large teeth leave room for the axle with very few of them, but the count does not go below
    // 4.
    EXPECT_EQ(huge.minimumTeeth(), 4);

    GearSystem narrow;
    narrow.teeth = {4, 10};
    // The range 4 to 10 ends below the minimum of 13, so no tooth count is left and the answer is
    // empty.
    EXPECT_EQ(narrow.usableTeeth(), std::nullopt);

    GearSystem zero;
    // A module of zero would end up as a divisor, so the minimum must still come out as a usable
    // number.
    zero.module = 0;
    EXPECT_GE(zero.minimumTeeth(), 4);
    // Layers count from 1, so two layers of 6.6 lie under the third.
    EXPECT_DOUBLE_EQ(defaults.layerBottom(3), 2 * 6.6);
    EXPECT_DOUBLE_EQ(defaults.boreRadius(), 7.8);
}

// A 12-tooth input drives 36 teeth; a 12 on that shaft drives 48.
GearLayout twoStageTrain(bool reversed) {
    GearLayout layout;
    // Shaft 0 is the input and shaft 2 carries output 0. Gears name their shaft by index and
    // meshes name gears by index, so the order of these lists is part of the data.
    layout.shafts = {{{0, 0}, true, {}}, {{30, 0}, false, {}}, {{30, 40}, false, {0}}};
    layout.gears = {{0, 1, 12, 0, false}, {1, 1, 36, 0, false}, {1, 2, 12, 0, false}, {2, 2, 48, 0, false}};
    layout.meshes = {{0, 1}, {2, 3}};
    if (reversed)
        for (auto& mesh : layout.meshes) std::swap(mesh.driver, mesh.driven);
    return layout;
}

TEST(GearLayout, MotionRunsThroughShaftsAndMeshesEitherWay) {
    for (bool reversed : {false, true}) {
        const auto motions = twoStageTrain(reversed).motion();
        ASSERT_EQ(motions.size(), 4u);
        // Each entry holds the ratio, the direction and the number of meshes passed. The first
        // mesh gives 12 / 36 = 1/3 and reverses the turning; gears 1 and 2 share a shaft and
        // therefore a motion; the second mesh multiplies by 12 / 48 to reach 1/12 and turns the
        // direction back.
        const GearLayout::Motion expected[] = {{1, 1, 0}, {1.0 / 3, -1, 1}, {1.0 / 3, -1, 1}, {1.0 / 12, 1, 2}};
        for (size_t i = 0; i < 4; ++i) {
            ASSERT_TRUE(motions[i]);
            EXPECT_NEAR(motions[i]->ratio, expected[i].ratio, 1e-12);
            EXPECT_EQ(motions[i]->sense, expected[i].sense);
            EXPECT_EQ(motions[i]->meshes, expected[i].meshes);
        }
    }
    // The result has as many places as outputs asked for, and the second stays empty because no
    // shaft carries output 1.
    const auto outputs = twoStageTrain(false).outputMotions(2);
    ASSERT_EQ(outputs.size(), 2u);
    EXPECT_NEAR(outputs[0]->ratio, 1.0 / 12, 1e-12);
    EXPECT_FALSE(outputs[1]);
}

TEST(GearLayout, Queries) {
    const GearLayout empty;
    EXPECT_TRUE(empty.motion().empty());
    EXPECT_EQ(empty.outputMotions(2), (std::vector<std::optional<GearLayout::Motion>>{std::nullopt, std::nullopt}));
    EXPECT_EQ(empty.inputGear(), std::nullopt);
    // The shaft asked about is part of its own downstream list, even when the layout does not
    // contain it.
    EXPECT_EQ(empty.downstream(3), std::vector<int>{3});

    const GearLayout train = twoStageTrain(false);
    EXPECT_EQ(train.layerSpan(1), (std::pair{1, 2}));
    EXPECT_EQ(train.layerSpan(7), std::nullopt);
    // The entry gear is the one through which a shaft is driven, and nothing drives the input
    // shaft.
    EXPECT_EQ(train.entryGear(0), std::nullopt);
    EXPECT_EQ(train.entryGear(1), 1);
    EXPECT_EQ(train.downstream(0), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(train.downstream(1), (std::vector<int>{1, 2}));

    // An output shaft without gears answers none, though a later shaft lists the same output.
    GearLayout shadowed = train;
    shadowed.shafts.push_back({{90, 0}, false, {0}});
    // The swap puts the shaft without gears at index 2, ahead of the loaded one. Gears refer to
    // shafts by position, so those of the loaded shaft must then be renumbered to 3, or they would
    // land on the empty one.
    std::swap(shadowed.shafts[2], shadowed.shafts[3]);
    for (auto& gear : shadowed.gears)
        if (gear.shaft == 2) gear.shaft = 3;
    EXPECT_FALSE(shadowed.outputMotions(1)[0]);

    // A gear on a shaft that is not in the list, and meshes naming gears that are not there, are
    // skipped rather than read past the lists.
    GearLayout broken = train;
    broken.gears.push_back({7, 1, 20, 0, false});
    // Gear 4 exists but sits on the missing shaft 7, whereas the mesh after it names a gear 9 that
    // is not there at all. Both kinds of bad index must leave the rest of the train turning.
    broken.meshes.push_back({0, 4});
    broken.meshes.push_back({9, 1});
    const auto motions = broken.motion();
    EXPECT_FALSE(motions[4]);
    EXPECT_TRUE(motions[3]);
    EXPECT_EQ(broken.downstream(0), (std::vector<int>{0, 1, 2}));
}

TEST(GearProfile, Dimensions) {
    // The pitch radius is 20 · 2 / 2 = 20. Tips rise one module above it, roots lie 1.25 modules
    // below it, and the base circle is 20 · cos 20°.
    const auto d = GearProfile::dimensions(20, 2, 20);
    EXPECT_DOUBLE_EQ(d.pitchRadius, 20);
    EXPECT_DOUBLE_EQ(d.tipRadius, 22);
    EXPECT_DOUBLE_EQ(d.rootRadius, 17.5);
    EXPECT_NEAR(d.baseRadius, 18.794, 1e-3);
    // Half the sum of the teeth times the module is 48, and the clearance of 0.2 is added on top.
    EXPECT_DOUBLE_EQ(GearProfile::centreDistance(12, 36, 2, 0.2), 48.2);
    // Ten teeth stand 36° apart, so the side facing the driver, at 180°, looks the same as the one
    // at 0°. Turning the gear by half a pitch, 18°, brings a gap to where the driver has a tooth.
    EXPECT_DOUBLE_EQ(GearProfile::meshPhase(20, 0, 10, 0), 18);
}

TEST(GearProfile, Outline) {
    const auto twelve = GearProfile::outline(12, 2, 20, 0, 6);
    EXPECT_EQ(twelve.size(), 228u);
    for (const Vec2& p : twelve) {
        EXPECT_LE(TolvaKernel::length(p), 14 + 1e-9);
        EXPECT_GE(TolvaKernel::length(p), 9.5 - 1e-9);
    }
    // Twelve teeth take 19 points each and fifty take 17. The involute begins at the base circle,
    // which for 12 teeth is 11.28, above the root at 9.5, so the flanks need extra points down to
    // the root. For 50 teeth it is 46.98, already below the root at 47.5.
    EXPECT_EQ(GearProfile::outline(50, 2, 20, 0, 6).size(), 850u);
    // Fewer than three teeth are treated as three.
    EXPECT_EQ(GearProfile::outline(2, 2, 20, 0, 6), GearProfile::outline(3, 2, 20, 0, 6));
    // Thinned until the tips are pointed: the tip middle point goes and the flank ends meet.
    const auto pointed = GearProfile::outline(12, 2, 20, 1.5, 6);
    EXPECT_EQ(pointed.size(), size_t(12 * (1 + 7 + 6 + 1 + 2)));

    double area = 0;
    // Adds up twice the signed area. The remainder joins the last point to the first; without that
    // edge the sum would depend on where the origin lies.
    for (size_t i = 0; i < twelve.size(); ++i) area += TolvaKernel::cross(twelve[i], twelve[(i + 1) % twelve.size()]);
    EXPECT_GT(area, 0) << "counter-clockwise";
}

TEST(GearProfile, PlacedAndOverlap) {
    // Turning comes before moving: (1, 0) turns to (0, 1) and then shifts to (10, 6). In the other
    // order the centre would swing round the origin as well.
    const auto p = GearProfile::placed({{1, 0}}, {10, 5}, 90);
    EXPECT_NEAR(p[0].x, 10, 1e-12);
    EXPECT_NEAR(p[0].y, 6, 1e-12);
    const std::vector<Vec2> square{{0, 0}, {2, 0}, {2, 2}, {0, 2}};
    // Squares that share only an edge do not overlap, so parts may touch.
    EXPECT_FALSE(GearProfile::overlap(square, GearProfile::placed(square, {2, 0}, 0)));
    EXPECT_TRUE(GearProfile::overlap(square, GearProfile::placed(square, {1, 0}, 0)));
    // No edges cross when one outline lies wholly within the other, so this case needs a
    // point-inside test as well.
    EXPECT_TRUE(GearProfile::overlap(square, {{0.5, 0.5}, {1, 0.5}, {1, 1}}));
    // Two points enclose no area, so they overlap nothing.
    EXPECT_FALSE(GearProfile::overlap(square, {{0, 0}, {1, 1}}));
    EXPECT_TRUE(GearProfile::segments({{0, 0}, {1, 1}}).empty());
    EXPECT_EQ(GearProfile::segments(square).size(), 4u);
    EXPECT_FALSE(GearProfile::inside({}, {0, 0}));
}

} // namespace

namespace {

TEST(GearSystem, PartIDsFlipBytesOfTheStepsID) {
    UUID feature;
    // Sixteen different bytes, 0x00 to 0xFF in steps of 0x11, so that a change in the wrong place
    // cannot go unnoticed.
    for (size_t i = 0; i < 16; ++i) feature.bytes[i] = uint8_t(i * 17);
    // The part number plus one is mixed by exclusive or into the last two bytes, high byte first.
    // Part 0 gives 1, which changes byte 15; part 255 gives 256, which carries into byte 14 and
    // leaves byte 15 alone. Byte 12 changes the same way for both.
    const UUID first = GearSystem::partID(0, feature), later = GearSystem::partID(255, feature);
    for (size_t i = 0; i < 16; ++i) {
        const uint8_t flipFirst = i == 12 ? 0xA5 : i == 15 ? 0x01 : 0;
        const uint8_t flipLater = i == 12 ? 0xA5 : i == 14 ? 0x01 : 0;
        EXPECT_EQ(first.bytes[i], feature.bytes[i] ^ flipFirst) << i;
        EXPECT_EQ(later.bytes[i], feature.bytes[i] ^ flipLater) << i;
    }
}

} // namespace
