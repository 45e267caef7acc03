// The gear-train solver and assembly, edits of a layout, its problems, and the gear bodies.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/gears/GearBodies.h"
#include "core/gears/GearTrain.h"
#include "core/tests/Failure.h"
#include "kernel/core/Plane.h"

using namespace TolvaCore;
using TolvaKernel::Vec2;

namespace {

// Module 1, a 1.75 mm filament axle, exact fit, teeth 10...60.
GearSystem smallSystem(GearRatio ratio, GearSystem::Direction direction = GearSystem::Direction::opposite) {
    // Fields not set here keep the GearSystem defaults, among them two layers. Tests that need
    // more layers, a fixed axle or a fixed input gear change the returned copy.
    GearSystem system;
    system.module = 1;
    system.axle = {GearSystem::Axle::Filament175{}};
    system.fit = Fit::exact;
    system.teeth = {10, 60};
    system.outputs = {{ratio, direction, std::nullopt, std::nullopt}};
    return system;
}

void expectNear(Vec2 a, Vec2 b) {
    EXPECT_NEAR(a.x, b.x, 1e-9);
    EXPECT_NEAR(a.y, b.y, 1e-9);
}

TEST(GearTrain, DefaultSystem) {
    const GearLayout layout = GearTrain::solve(GearSystem{});
    ASSERT_EQ(layout.shafts.size(), 2u);
    ASSERT_EQ(layout.gears.size(), 2u);
    // The pair gives 52 / 13 = 4, so the output turns once for four turns of the input.
    EXPECT_EQ(layout.gears[0].teeth, 13);
    EXPECT_EQ(layout.gears[1].teeth, 52);
    expectNear(layout.shafts[0].position, {0, 0});
    // At the default module 2 the pitch circles touch at 2 * (13 + 52) / 2 = 65 mm. The other 0.3
    // mm is the gap of the default fit; smallSystem uses the exact fit and gets none.
    expectNear(layout.shafts[1].position, {65.3, 0});
    EXPECT_EQ(layout.shafts[1].outputs, std::vector<int>{0});
    // Half a tooth pitch. With an even 52 teeth, a wheel at phase 0 would point a tooth straight
    // back at the driver's own tooth; turning it by half of 360 / 52 puts a gap there instead.
    EXPECT_NEAR(layout.gears[1].phase, 180.0 / 52, 1e-9);
    EXPECT_EQ(layout.meshes, (std::vector<GearLayout::Mesh>{{0, 1}}));
    EXPECT_TRUE(GearTrain::problems(layout, GearSystem{}).empty());
}

TEST(GearTrain, FewestGearsThenTeethThenSmallerInput) {
    // A ratio is output turns over input turns, so {1, 3} slows down by three, although messages
    // print it as 3:1. The smallest driver the range allows is 10, which makes the driven gear 30
    // and the distance (10 + 30) / 2 = 20 mm.
    const GearLayout opposite = GearTrain::solve(smallSystem({1, 3}));
    ASSERT_EQ(opposite.gears.size(), 2u);
    EXPECT_EQ(opposite.gears[0].teeth, 10);
    EXPECT_EQ(opposite.gears[1].teeth, 30);
    expectNear(opposite.shafts[1].position, {20, 0});

    const GearLayout same = GearTrain::solve(smallSystem({1, 3}, GearSystem::Direction::same));
    // Each mesh reverses the sense, so turning the same way takes an even number of meshes. The
    // idler adds the second one and cancels out of the ratio: 10/10 * 10/30 = 1/3.
    ASSERT_EQ(same.gears.size(), 3u);
    EXPECT_TRUE(same.gears[1].idler);
    EXPECT_EQ(same.gears[1].teeth, 10);
    // The argument is the number of outputs, and the result has one optional per output. It must
    // be checked before it is read.
    const auto motion = same.outputMotions(1)[0];
    ASSERT_TRUE(motion);
    EXPECT_EQ(motion->sense, 1);
    EXPECT_NEAR(motion->ratio, 1.0 / 3, 1e-12);
}

TEST(GearTrain, EveryTrainDeliversItsRatio) {
    // The list covers slowing down, speeding up and 1:1. One stage of 10 to 60 teeth reaches at
    // most 6:1, so 1:20 needs several stages, and still an odd number of meshes to end up with
    // sense -1.
    for (GearRatio ratio : {GearRatio{1, 4}, GearRatio{3, 1}, GearRatio{1, 1}, GearRatio{2, 7}, GearRatio{1, 20}}) {
        GearSystem system = smallSystem(ratio);
        system.layers = 3;
        const GearLayout layout = GearTrain::solve(system);
        const auto motion = layout.outputMotions(1)[0];
        ASSERT_TRUE(motion) << ratio.text();
        EXPECT_NEAR(motion->ratio, ratio.value(), 1e-9) << ratio.text();
        EXPECT_EQ(motion->sense, -1) << ratio.text();
        // A mesh of two equal gears leaves the ratio as it was, so in these trains it would be a
        // wasted stage. 1:1 is left out because an equal pair is the plain way to make it.
        if (!ratio.isOne()) {
            for (const auto& mesh : layout.meshes)
                EXPECT_NE(layout.gears[size_t(mesh.driver)].teeth, layout.gears[size_t(mesh.driven)].teeth);
        }
        EXPECT_TRUE(GearTrain::problems(layout, system).empty()) << ratio.text();
    }
}

TEST(GearTrain, Refusals) {
    struct Case {
        GearSystem system;
        const char* message;
    };
    // A stage reduces by at most 60 / 10 = 6. Two stages reach 36 and three reach 216, so 100:1
    // needs one layer more than the default two.
    GearSystem hundred = smallSystem({1, 100});
    GearSystem fatPin;
    // At the default module 2, even the largest gear allowed here, 20 teeth, has a pitch diameter
    // of only 40 mm, which is the full width of the pin.
    fatPin.axle = {GearSystem::Axle::Pin{40}};
    fatPin.teeth = {12, 20};
    GearSystem noModule;
    noModule.module = 0;
    GearSystem range;
    range.teeth = {3, 80};
    GearSystem layers;
    layers.layers = 7;
    GearSystem input;
    input.input.teeth = 90;
    GearSystem outputLayer;
    outputLayer.outputs[0].layer = 3;
    GearSystem badRatio;
    badRatio.outputs[0].ratio = {0, 4};
    // Four layers are enough for the three stages of 100:1, so the refusal comes from the chosen
    // layer and not from the layer count, as it does for the first case.
    GearSystem layerOne = smallSystem({1, 100});
    layerOne.layers = 4;
    layerOne.outputs[0].layer = 1;
    const Case cases[] = {
        {hundred, "Output 1 (100:1) needs 3 layers with 10\u201360 teeth. Set Layers to 3, or use a wider range of "
                  "teeth."},
        {fatPin, "A 40 mm pin needs gears of at least 25 teeth at module 2; the range allows 20. Use a thinner pin, a "
                 "bigger module or more teeth."},
        {noModule, "The module must be more than 0."},
        {range, "Teeth from 4 to 400 at most."},
        {layers, "Layers: 1 to 6."},
        {input, "The input gear's teeth must be from 12 to 80."},
        {outputLayer, "Output 1 is set to layer 3; there are 2 layers."},
        {badRatio, "Output 1 needs a ratio of two whole numbers above 0."},
        {layerOne, "Output 1 cannot be on layer 1: its last gears would share the input gear's layer. Choose layer 2 "
                   "or more."},
    };
    for (const Case& c : cases) EXPECT_EQ(failureMessage([&] { GearTrain::solve(c.system); }), c.message);
}

TEST(GearTrain, FixedInputThatNoTrainUses) {
    GearSystem system = smallSystem({1, 3});
    // On one layer the ratio has to come from a single stage, and 59 * 3 = 177 teeth is far above
    // 60. Inputs from 10 to 20 would work, since 3 * 20 = 60; the message names only the first
    // four.
    system.input.teeth = 59;
    system.layers = 1;
    EXPECT_EQ(failureMessage([&] { GearTrain::solve(system); }),
              "Output 1 (3:1) does not work with an input gear of 59 teeth. Set the input's teeth to Auto, or to 10, "
              "11, 12, 13.");
}

TEST(GearTrain, EqualOutputsShareAShaftAndEmptyOutputsKeepTheInput) {
    GearSystem two = smallSystem({1, 3});
    // The second output asks for exactly the same motion, so it adds no gears: shaft 1 carries
    // both output indices.
    two.outputs.push_back(two.outputs[0]);
    const GearLayout layout = GearTrain::solve(two);
    EXPECT_EQ(layout.shafts.size(), 2u);
    EXPECT_EQ(layout.shafts[1].outputs, (std::vector<int>{0, 1}));

    GearSystem none = smallSystem({1, 3});
    // With nothing to drive, the layout is not empty: it still holds the input gear, at the
    // smallest tooth count of the range.
    none.outputs.clear();
    const GearLayout alone = GearTrain::solve(none);
    ASSERT_EQ(alone.gears.size(), 1u);
    EXPECT_EQ(alone.gears[0].teeth, 10);
}

TEST(GearTrain, FreeOutputsSpreadRoundTheInput) {
    GearSystem system = smallSystem({1, 3});
    system.outputs.push_back({{1, 2}, GearSystem::Direction::opposite, std::nullopt, std::nullopt});
    const GearLayout layout = GearTrain::solve(system);
    const auto motions = layout.outputMotions(2);
    ASSERT_TRUE(motions[0] && motions[1]);
    EXPECT_NEAR(motions[0]->ratio, 1.0 / 3, 1e-12);
    EXPECT_NEAR(motions[1]->ratio, 0.5, 1e-12);
    // Two free outputs stand half a turn apart. Both driven gears mesh with the same input, at 20
    // and 15 mm from it, so on one side they would run into each other.
    EXPECT_GT(layout.shafts[1].position.x, 0);
    EXPECT_LT(layout.shafts[2].position.x, 0);
    EXPECT_TRUE(GearTrain::problems(layout, system).empty());
}

TEST(GearTrain, FixedOutputAxle) {
    GearSystem exact = smallSystem({1, 3});
    // This is the natural centre distance of 10 and 30 teeth, so the pair reaches the axle without
    // idlers.
    exact.outputs[0].position = Vec2{20, 0};
    const GearLayout placed = GearTrain::solve(exact);
    expectNear(placed.shafts.back().position, {20, 0});

    // Further away: idlers bridge the gap and the chain ends on the axle.
    GearSystem far = smallSystem({1, 3});
    // The axle is sqrt(30^2 + 25^2), about 39 mm, from the input, while a 10 and 30 pair spans
    // only 20. The idlers that fill the gap must leave the number of meshes odd, or the sense
    // checked below would flip.
    far.outputs[0].position = Vec2{30, 25};
    const GearLayout chain = GearTrain::solve(far);
    const Vec2 end = chain.shafts[size_t(chain.gears.back().shaft)].position;
    EXPECT_NEAR(end.x, 30, 1e-6);
    EXPECT_NEAR(end.y, 25, 1e-6);
    const auto motion = chain.outputMotions(1)[0];
    ASSERT_TRUE(motion);
    EXPECT_EQ(motion->sense, -1);
    EXPECT_NEAR(motion->ratio, 1.0 / 3, 1e-12);
    EXPECT_TRUE(GearTrain::problems(chain, far).empty());

    GearSystem near = smallSystem({1, 3});
    near.outputs[0].position = Vec2{15, 0};
    EXPECT_EQ(failureMessage([&] {
                  // The arguments are the input's teeth and one chain per output, each chain a
                  // list of driver and driven teeth. With the gears given, assemble has no other
                  // teeth to try, so the 5 mm mismatch is refused.
                  GearTrain::assemble(near, 10, {{{10, 30}}});
              }),
              "Output 1's axle must be 20 mm from the input for these gears; it is 15 mm. Move it, or set its ratio or "
              "teeth so the gears reach.");
}

TEST(GearTrain, PhasesFallIntoTheDriversGaps) {
    GearSystem system = smallSystem({2, 7});
    system.layers = 3;
    const GearLayout layout = GearTrain::solve(system);
    for (const auto& mesh : layout.meshes) {
        const auto& driven = layout.gears[size_t(mesh.driven)];
        // Turning a gear by one whole pitch gives the same picture, so the phase is kept in the
        // range from 0 up to, but not including, 360 / teeth.
        EXPECT_GE(driven.phase, 0);
        EXPECT_LT(driven.phase, 360.0 / driven.teeth);
    }
}

// 10 -> 30 at module 1 with no gap.
GearLayout simpleMesh() {
    GearLayout layout;
    // Shafts hold a position, a flag set here for the input's shaft, and the outputs they carry.
    // Gears hold shaft index, layer, teeth, phase and idler flag. Shaft indices count from 0 but
    // layers from 1.
    layout.shafts = {{{0, 0}, true, {}}, {{20, 0}, false, {0}}};
    layout.gears = {{0, 1, 10, 0, false}, {1, 1, 30, 0, false}};
    layout.meshes = {{0, 1}};
    return layout;
}

TEST(GearTrain, Edits) {
    const GearSystem system = smallSystem({1, 3});
    const GearLayout base = simpleMesh();

    // Moving shifts the shafts together, so distances, and with them the meshes, stay right
    // without touching the gears.
    const GearLayout moved = GearTrain::moved(base, {10, 0});
    expectNear(moved.shafts[1].position, {30, 0});
    EXPECT_EQ(moved.gears, base.gears);

    // The input has no driver to swing round, so turning it returns the layout unchanged. The
    // driven gear swings at its fixed distance: 90 degrees takes (20, 0) to (0, 20).
    EXPECT_EQ(GearTrain::turned(base, 0, 45), base);
    const GearLayout turned = GearTrain::turned(base, 1, 90);
    expectNear(turned.shafts[1].position, {0, 20});
    expectNear(GearTrain::turned(base, 1, 0).shafts[1].position, {20, 0});

    // The idler sits at (10 + 20) / 2 = 15 mm, and the driven gear is pushed out by another (20 +
    // 30) / 2 = 25 to 40 mm. The new gear and shaft go at the end of their lists, so the indices
    // of the old ones stay valid.
    const GearLayout idled = GearTrain::addingIdler(base, {0, 1}, 20, system);
    ASSERT_EQ(idled.gears.size(), 3u);
    expectNear(idled.shafts[2].position, {15, 0});
    expectNear(idled.shafts[1].position, {40, 0});
    EXPECT_EQ(idled.meshes, (std::vector<GearLayout::Mesh>{{0, 2}, {2, 1}}));

    // Removal joins the driver to the driven gear again and pulls the shaft back to 20 mm. A gear
    // that is no idler, or an index past the list, gives an empty result instead of a failure.
    const auto removed = GearTrain::removingIdler(idled, 2, system);
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->meshes, base.meshes);
    expectNear(removed->shafts[1].position, {20, 0});
    EXPECT_FALSE(GearTrain::removingIdler(idled, 1, system));
    EXPECT_FALSE(GearTrain::removingIdler(idled, 9, system));

    // Spacing follows the new module: 2 * (10 + 30) / 2 = 40 mm, with the teeth unchanged.
    GearSystem doubled = system;
    doubled.module = 2;
    expectNear(GearTrain::respaced(base, doubled).shafts[1].position, {40, 0});
}

TEST(GearTrain, Problems) {
    const GearSystem system = smallSystem({1, 3});
    GearLayout close = simpleMesh();
    // The meshing distance has a tolerance that lies between 0.04 and 0.06 mm. The message below
    // rounds to one decimal, so 20.06 reads as 20.1.
    close.shafts[1].position = {20.04, 0};
    EXPECT_TRUE(GearTrain::problems(close, system).empty());

    GearLayout apart = simpleMesh();
    apart.shafts[1].position = {20.06, 0};
    EXPECT_EQ(GearTrain::problems(apart, system),
              std::vector<std::string>{"Gear 1 (10 t) and Gear 2 (30 t) are 20.1 mm apart; they mesh at 20 mm."});

    GearLayout layered = simpleMesh();
    // One layout collects several faults: gear 2 leaves its driver's layer, gear 3 joins it on the
    // same shaft and layer, gear 4 names shaft 5 of a list of three, and gear 5 has no mesh.
    // Sentences count gears from 1, so gears[4] is Gear 5.
    layered.gears[1].layer = 2;
    layered.gears.push_back({1, 2, 30, 0, false});
    layered.gears.push_back({5, 1, 30, 0, false});
    layered.shafts.push_back({{100, 0}, false, {}});
    layered.gears.push_back({2, 1, 30, 0, false});
    const auto found = GearTrain::problems(layered, system);
    EXPECT_EQ(found[0], "Gear 1 (10 t) and Gear 2 (30 t) are on different layers and cannot mesh.");
    EXPECT_NE(std::find(found.begin(), found.end(), "Gear 2 (30 t) and Gear 3 (30 t) are on one shaft and one layer."),
              found.end());
    EXPECT_NE(std::find(found.begin(), found.end(), "Gear 5 (30 t) is not driven by anything."), found.end());
    // The gear on a shaft that is not there is skipped, not read past the list.
    for (const auto& sentence : found) EXPECT_EQ(sentence.find("Gear 4 "), std::string::npos) << sentence;
}

TEST(GearBodies, Refusals) {
    const auto plane = TolvaKernel::Plane::xy();
    struct Case {
        GearSystem system;
        GearLayout layout;
        const char* message;
    };
    GearSystem flat;
    flat.width = 0;
    GearLayout many = simpleMesh();
    many.gears[1].teeth = 401;
    GearLayout ground = simpleMesh();
    // Layers start at 1. A gear on layer 0 is refused with the same sentence as one whose shaft
    // index is past the list.
    ground.gears[1].layer = 0;
    GearLayout lost = simpleMesh();
    lost.gears[1].shaft = 5;
    GearLayout tiny;
    tiny.shafts = {{{0, 0}, true, {}}};
    tiny.gears = {{0, 1, 8, 0, false}};
    GearSystem filament;
    filament.axle = {GearSystem::Axle::Filament175{}};
    GearLayout four = tiny;
    // Four teeth pass the 4 to 400 check, so it is the bore that refuses the gear. The message
    // rounds the 1.75 mm axle to 1.8.
    four.gears[0].teeth = 4;
    const Case cases[] = {
        {flat, simpleMesh(), "The module and the width must be more than 0."},
        {GearSystem{}, many, "Teeth from 4 to 400."},
        {GearSystem{}, ground, "The layout points at a shaft that is gone."},
        {GearSystem{}, lost, "The layout points at a shaft that is gone."},
        {GearSystem{}, tiny,
         "A gear of 8 teeth is too small for a 15 mm pin: nothing would be left round its bore. Use 13 teeth or more, "
         "a thinner pin or a bigger module."},
        {filament, four,
         "A gear of 4 teeth is too small for a 1.8 mm pin: nothing would be left round its bore. Use 6 teeth or more, "
         "a thinner pin or a bigger module."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(failureMessage([&] { GearBodies::build(c.system, c.layout, plane, {}); }), c.message);
}

TEST(GearBodies, DefaultSolve) {
    const GearSystem system;
    const auto result = GearBodies::build(system, GearTrain::solve(system), TolvaKernel::Plane::xy(), {});
    // Gears come first, one body per shaft, and the base plate last.
    ASSERT_EQ(result.bodies.size(), 3u);
    EXPECT_EQ(result.bodies[0].name, "Gear 1 \u2013 input, 13 t");
    EXPECT_EQ(result.bodies[1].name, "Gear 2 \u2013 output 1, 52 t");
    EXPECT_EQ(result.bodies[2].name, "Base plate");
    EXPECT_TRUE(result.notes.empty());
    for (const auto& body : result.bodies) EXPECT_EQ(body.shape->solidCount(), 1) << body.name;
    // A 13-tooth gear of width 6 less its 7.8 mm bore: between the root and tip discs.
    const double volume = result.bodies[0].shape->volume();
    // 7.8 is the radius of the bore: 7.5 for the 15 mm pin plus 0.3 of clearance.
    const double bore = std::numbers::pi * 7.8 * 7.8 * 6;
    // The pitch radius is 2 * 13 / 2 = 13 mm. The root lies 1.25 modules inside it, at 10.5, and
    // the tip one module outside, at 15. The real tooth outline must fall between the two discs.
    EXPECT_GT(volume, std::numbers::pi * 10.5 * 10.5 * 6 - bore);
    EXPECT_LT(volume, std::numbers::pi * 15 * 15 * 6 - bore);
}

TEST(GearBodies, StackedShaftGetsAHubAndNotesAreGiven) {
    GearSystem system;
    system.module = 0.8;
    system.axle = {GearSystem::Axle::Hole{3}};
    system.frame = {GearSystem::Frame::None{}};
    GearLayout layout;
    layout.shafts = {{{0, 0}, true, {}}};
    // Both gears sit on shaft 0, on layers 1 and 2. They turn as one part, so they become one body
    // with a single solid, and its name lists both tooth counts.
    layout.gears = {{0, 1, 12, 0, false}, {0, 2, 30, 0, false}};
    const auto result = GearBodies::build(system, layout, TolvaKernel::Plane::xy(), {});
    ASSERT_EQ(result.bodies.size(), 1u);
    EXPECT_EQ(result.bodies[0].name, "Gear 1 \u2013 input, 12/30 t");
    EXPECT_EQ(result.bodies[0].shape->solidCount(), 1);
    EXPECT_EQ(result.notes, std::vector<std::string>{"Teeth of module 0.8 have tips thinner than two 0.4 mm lines; "
                                                     "module 1 or more prints cleaner."});

    GearSystem pins;
    // The default axle is a printed pin, which has nothing to stand on without a plate. That gives
    // a note and not a refusal, and the default module 2 keeps the thin-teeth note away.
    pins.frame = {GearSystem::Frame::None{}};
    layout.gears = {{0, 1, 20, 0, false}};
    EXPECT_EQ(GearBodies::build(pins, layout, TolvaKernel::Plane::xy(), {}).notes,
              std::vector<std::string>{"Printed pins need a base plate; the gears are shown without their pins."});
}

} // namespace

namespace {

// Layers of the driven gears of one output's stages, in stage order.
std::vector<int> drivenLayers(const GearLayout& layout) {
    std::vector<int> layers;
    // The meshes of a single chain come in stage order, so the result reads from input to output.
    for (const auto& mesh : layout.meshes) layers.push_back(layout.gears[size_t(mesh.driven)].layer);
    return layers;
}

TEST(GearTrain, OutputLayerMovesItsLastStage) {
    const GearTrain::Chain chain{{10, 20}, {10, 20}, {10, 20}};
    struct Case {
        int layer;
        std::vector<int> layers;
    };
    // The first stage has to stay on layer 1 with the input gear. When the last stage asks for
    // layer 2, the middle one gives way to layer 3, because neighbouring stages share a shaft and
    // cannot share a layer. Asking for 5 leaves the middle stage on 2.
    for (const Case& c : {Case{3, {1, 2, 3}}, Case{2, {1, 3, 2}}, Case{5, {1, 2, 5}}}) {
        GearSystem system = smallSystem({1, 8});
        system.outputs[0].layer = c.layer;
        system.layers = 6;
        EXPECT_EQ(drivenLayers(GearTrain::assemble(system, 10, {chain})), c.layers) << c.layer;
    }
}

TEST(GearTrain, FixedOutputGetsItsOwnLastStage) {
    GearSystem system = smallSystem({1, 3});
    system.outputs.push_back(system.outputs[0]);
    // Equal outputs normally share a shaft, but one shaft cannot be in two places. The fixed axle
    // is 20 mm from the input, just right for a second 30-tooth gear on the same 10-tooth driver.
    system.outputs[1].position = Vec2{0, 20};
    const GearLayout layout = GearTrain::solve(system);
    ASSERT_EQ(layout.shafts.size(), 3u);
    EXPECT_EQ(layout.shafts[1].outputs, std::vector<int>{0});
    EXPECT_EQ(layout.shafts[2].outputs, std::vector<int>{1});
    expectNear(layout.shafts[2].position, {0, 20});
}

TEST(GearTrain, ThreeFreeOutputsStandAThirdOfATurnApart) {
    GearSystem system = smallSystem({1, 3});
    system.outputs = {{{1, 2}, GearSystem::Direction::opposite, std::nullopt, std::nullopt},
                      {{1, 3}, GearSystem::Direction::opposite, std::nullopt, std::nullopt},
                      {{1, 4}, GearSystem::Direction::opposite, std::nullopt, std::nullopt}};
    const GearLayout layout = GearTrain::solve(system);
    ASSERT_EQ(layout.shafts.size(), 4u);
    for (int k = 0; k < 3; ++k) {
        const Vec2 p = layout.shafts[size_t(k + 1)].position;
        // atan2 returns angles from -pi to pi, so the expected angle is wrapped the same way: for
        // k = 2, 240 degrees becomes -120.
        EXPECT_NEAR(std::atan2(p.y, p.x), std::remainder(2 * std::numbers::pi * k / 3, 2 * std::numbers::pi), 1e-9);
    }
}

TEST(GearBodies, PlateShapes) {
    // One shaft: a round plate of the hub's radius plus 1 (10.8 > margin 6) with its pin.
    GearSystem system;
    GearLayout one;
    one.shafts = {{{0, 0}, true, {}}};
    one.gears = {{0, 1, 20, 0, false}};
    const auto single = GearBodies::build(system, one, TolvaKernel::Plane::xy(), {});
    ASSERT_EQ(single.bodies.size(), 2u);
    // A disc of radius 10.8 and thickness 3, plus a pin of radius 7.5 that rises 7 mm above it.
    const double expected = std::numbers::pi * (10.8 * 10.8 * 3 + 7.5 * 7.5 * 7);
    EXPECT_NEAR(single.bodies[1].shape->volume(), expected, 0.01 * expected);

    // A thin plate with rod holes: the holes still pass through.
    system.axle = {GearSystem::Axle::Hole{3}};
    // The plate asks for a thickness of 0.2 mm and a margin of 6. The volume expected below uses
    // 0.5, the thickness it is raised to.
    system.frame = {GearSystem::Frame::Plate{0.2, 6}};
    const auto thin = GearBodies::build(system, one, TolvaKernel::Plane::xy(), {});
    // With the thin rod the margin, not the hub, sets the plate's radius. The hole's radius is 3 /
    // 2 plus 0.3 of clearance.
    const double margin = 6.0, bore = 1.8;
    const double plate = std::numbers::pi * (margin * margin - bore * bore) * 0.5;
    EXPECT_NEAR(thin.bodies[1].shape->volume(), plate, 0.01 * plate);
}

} // namespace
