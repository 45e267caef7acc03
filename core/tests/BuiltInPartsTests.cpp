// The built-in library parts run at their defaults and regenerate with every step sound.
#include "core/regen/Regenerator.h"
#include "core/script/PartLibrary.h"
#include "core/script/ScriptParameters.h"
#include "core/script/ScriptRunner.h"
#include "kernel/tests/support/BodyChecks.h"

#include <gtest/gtest.h>

#include <map>

namespace TolvaCore {
namespace {

// The part's script with other values: numbers and toggles (1 or 0), then texts and choices.
std::string withValues(const std::string& id, const std::map<std::string, double>& values,
                       const std::map<std::string, std::string>& texts = {}) {
    // Numbers go in first and texts into the script that results, so both maps act on the same
    // source; a name left out keeps its default. The part is dereferenced without a check, so id
    // must be one the library holds.
    return ScriptParameters::applyTexts(texts, ScriptParameters::apply(values, PartLibrary::part(id)->source));
}

// The project the script builds, regenerated with every step sound and every body named.
std::pair<Project, RegenResult> built(const std::string& source) {
    Project project;
    try {
        project = ScriptRunner::run(source);
    } catch (const ScriptError& error) {
        // A script that does not run is recorded as a failure and yields an empty pair, so callers
        // go on with no features and no bodies. Code that reads a body by index must first assert
        // how many there are.
        ADD_FAILURE() << error.what();
        return {};
    }
    // A new Regenerator for each call, so no step can be answered from an earlier part's run and
    // each status belongs to this project.
    Regenerator regenerator;
    RegenResult result = regenerator.evaluate(project);
    for (const Feature& feature : project.features) {
        // The lookup throws when a step has no status, so a step the regeneration passed over
        // fails the test instead of going unnoticed.
        const FeatureStatus& status = result.status.at(feature.id);
        EXPECT_TRUE(status.is<FeatureStatus::Ok>()) << feature.name << ": " << status.message().value_or("");
    }
    // Without this a project that makes no body would pass, since the loop below would have
    // nothing to check.
    EXPECT_FALSE(result.bodies.empty());
    for (const BodyResult& body : result.bodies) {
        EXPECT_FALSE(project.bodies.at(body.id).name.empty());
        EXPECT_GT(body.shape->volume(), 0) << project.bodies.at(body.id).name;
    }
    // Both halves go back together because callers look up the names of the result's bodies in the
    // project by id.
    return {std::move(project), std::move(result)};
}

using Kind = ScriptParameter::Kind;
using Range = ScriptParameter::Range;

// What the value panel shows for each part: name, kind, default, text, label and range.
const std::vector<std::pair<std::string, std::vector<ScriptParameter>>>& expectedValues() {
    // Built on the first call and kept, so the reference returned stays valid. Toggles hold their
    // default as 0 or 1 in the number field; choices and texts hold 0 there and their default in
    // the text field. Numbers without a range, such as skirt in bottle-cap, carry their own name
    // as label. The parts may stand in any order, as they are looked up by id, but the values
    // within a part must follow the script's order.
    static const std::vector<std::pair<std::string, std::vector<ScriptParameter>>> values{
        {"stackable-box",
         {{"w", Kind::number(), 80, "", "Width", Range{30, 200}},
          {"d", Kind::number(), 60, "", "Depth", Range{30, 200}},
          {"h", Kind::number(), 40, "", "Height", Range{15, 150}},
          {"wall", Kind::number(), 1.6, "", "Wall", Range{0.8, 4}},
          {"r", Kind::number(), 5, "", "Corner radius", Range{2, 15}},
          {"dividers", Kind::number(), 1, "", "Dividers", Range{0, 6}},
          {"lip", Kind::number(), 4, "", "Foot height", Range{2, 8}},
          {"fit", Kind::number(), 0.3, "", "Stacking clearance", Range{0.1, 0.6}}}},
        {"drawer-tray",
         {{"w", Kind::number(), 120, "", "Width", Range{30, 250}},
          {"d", Kind::number(), 80, "", "Depth", Range{30, 250}},
          {"h", Kind::number(), 30, "", "Height", Range{10, 100}},
          {"columns", Kind::number(), 3, "", "Columns", Range{1, 8}},
          {"rows", Kind::number(), 2, "", "Rows", Range{1, 8}},
          {"wall", Kind::number(), 1.6, "", "Wall", Range{0.8, 4}},
          {"r", Kind::number(), 4, "", "Corner radius", Range{1, 15}}}},
        {"gridfinity-bin",
         {{"units_x", Kind::number(), 2, "", "Width in units", Range{1, 6}},
          {"units_y", Kind::number(), 1, "", "Depth in units", Range{1, 6}},
          {"units_h", Kind::number(), 6, "", "Height in 7 mm units", Range{2, 15}},
          {"dividers", Kind::number(), 0, "", "Dividers", Range{0, 5}},
          {"wall", Kind::number(), 1.2, "", "Wall", Range{0.8, 3}},
          {"magnets", Kind::toggle(), 0, "", "Magnet holes (6 × 2 mm)", {}}}},
        {"gridfinity-baseplate",
         {{"units_x", Kind::number(), 3, "", "Width in units", Range{1, 6}},
          {"units_y", Kind::number(), 3, "", "Depth in units", Range{1, 6}}}},
        {"screw-jar",
         {{"inside", Kind::number(), 50, "", "Inside Ø", Range{20, 120}},
          {"height", Kind::number(), 60, "", "Height", Range{20, 150}},
          {"wall", Kind::number(), 1.6, "", "Wall", Range{1.2, 4}},
          {"pitch", Kind::number(), 3, "", "Thread pitch", Range{2, 5}},
          {"turns", Kind::number(), 2.5, "", "Thread turns", Range{1.5, 5}},
          {"grip", Kind::toggle(), 1, "", "Grip ridges on the lid", {}}}},
        {"hinged-box",
         {{"w", Kind::number(), 80, "", "Width", Range{40, 200}},
          {"d", Kind::number(), 60, "", "Depth", Range{30, 150}},
          {"h", Kind::number(), 30, "", "Height", Range{15, 100}},
          {"wall", Kind::number(), 1.6, "", "Wall", Range{1.2, 4}},
          {"knuckles", Kind::number(), 5, "", "Hinge knuckles", Range{3, 7}},
          {"gap", Kind::number(), 0.4, "", "Hinge clearance", Range{0.2, 0.6}}}},
        {"bottle-cap",
         {{"style", Kind::choice({"closed", "hole", "barb"}), 0, "closed", "Style", {}},
          {"wall", Kind::number(), 2, "", "Wall", Range{1.2, 4}},
          {"clearance", Kind::number(), 0.3, "", "Thread clearance", Range{0.1, 0.6}},
          {"hole_d", Kind::number(), 6, "", "Hole Ø", Range{2, 18}},
          {"hose", Kind::number(), 8, "", "Hose inside Ø, for the barb", Range{4, 16}},
          {"grip", Kind::toggle(), 1, "", "Grip ridges", {}},
          {"skirt", Kind::number(), 12, "", "skirt", {}}}},
        {"mason-lid",
         {{"mouth", Kind::choice({"regular", "wide"}), 0, "regular", "Mouth", {}},
          {"style", Kind::choice({"plain", "straw", "sprout"}), 0, "plain", "Style", {}},
          {"wall", Kind::number(), 2, "", "Wall", Range{1.6, 4}},
          {"clearance", Kind::number(), 0.4, "", "Thread clearance", Range{0.2, 0.8}},
          {"straw", Kind::number(), 8, "", "Straw hole Ø", Range{5, 14}},
          {"grip", Kind::toggle(), 1, "", "Grip ridges", {}},
          {"size", Kind::number(), 70, "", "size", {}},
          {"thread_d", Kind::number(), 69.85, "", "thread_d", {}},
          {"skirt", Kind::number(), 12, "", "skirt", {}}}},
        {"board-enclosure",
         {{"board_x", Kind::number(), 85, "", "Board length", Range{20, 200}},
          {"board_y", Kind::number(), 56, "", "Board width", Range{20, 150}},
          {"hole_x", Kind::number(), 58, "", "Hole spacing along the length", Range{10, 190}},
          {"hole_y", Kind::number(), 49, "", "Hole spacing across", Range{10, 140}},
          {"room", Kind::number(), 25, "", "Room above the board", Range{8, 80}},
          {"posts",
           Kind::choice({"M2.5 insert", "M3 insert", "M2.5 screw", "M3 screw"}),
           0,
           "M2.5 insert",
           "Posts",
           {}},
          {"vents", Kind::toggle(), 1, "", "Vents in the lid", {}},
          {"wall", Kind::number(), 2, "", "Wall", Range{1.2, 4}}}},
        {"snap-enclosure",
         {{"in_x", Kind::number(), 80, "", "Inside width", Range{30, 200}},
          {"in_y", Kind::number(), 60, "", "Inside depth", Range{30, 150}},
          {"in_z", Kind::number(), 30, "", "Inside height", Range{15, 100}},
          {"wall", Kind::number(), 2, "", "Wall", Range{1.6, 4}},
          {"fit", Kind::number(), 0.3, "", "Lid clearance", Range{0.1, 0.6}},
          {"posts_x", Kind::number(), 2, "", "Posts across", Range{0, 4}},
          {"posts_y", Kind::number(), 2, "", "Posts deep", Range{0, 4}},
          {"pitch_x", Kind::number(), 58, "", "Post spacing across", Range{6, 190}},
          {"pitch_y", Kind::number(), 49, "", "Post spacing deep", Range{6, 140}},
          {"post", Kind::number(), 6, "", "Post Ø", Range{4, 10}},
          {"pilot", Kind::number(), 2.5, "", "Pilot hole Ø, 2.5 for M3 self-tapping", Range{1.5, 4}},
          {"post_h", Kind::number(), 5, "", "Post height", Range{2, 12}},
          {"vents", Kind::toggle(), 1, "", "Vent slots in the lid", {}}}},
        {"spur-gear",
         {{"teeth", Kind::number(), 20, "", "Teeth", Range{8, 80}},
          {"module", Kind::number(), 2, "", "Module", Range{0.5, 5}},
          {"width", Kind::number(), 8, "", "Width", Range{2, 40}},
          {"bore", Kind::number(), 5, "", "Bore Ø", Range{0, 30}},
          {"fit", Kind::number(), 0.15, "", "Bore clearance", Range{0, 0.5}}}},
        {"knob",
         {{"size", Kind::number(), 30, "", "Diameter", Range{12, 70}},
          {"height", Kind::number(), 16, "", "Height", Range{8, 40}},
          {"shaft", Kind::number(), 6, "", "Shaft Ø", Range{3, 12}},
          {"shape", Kind::choice({"D", "round"}), 0, "D", "Shaft shape", {}},
          {"flat", Kind::number(), 4.5, "", "D shaft: flat to far side", Range{2, 11}},
          {"ridges", Kind::number(), 18, "", "Grip ridges", Range{0, 40}},
          {"fit", Kind::number(), 0.15, "", "Shaft clearance", Range{0, 0.5}}}},
        {"wall-hook",
         {{"width", Kind::number(), 20, "", "Width", Range{10, 50}},
          {"reach", Kind::number(), 40, "", "Reach", Range{15, 100}},
          {"plate", Kind::number(), 60, "", "Back plate", Range{35, 150}},
          {"thick", Kind::number(), 5, "", "Thickness", Range{3, 10}},
          {"lift", Kind::number(), 15, "", "Tip height", Range{5, 50}},
          {"screw", Kind::number(), 4, "", "Screw Ø", Range{3, 6}}}},
        {"cable-comb",
         {{"cables", Kind::number(), 6, "", "Cables", Range{1, 12}},
          {"cable", Kind::number(), 5, "", "Cable Ø", Range{2, 12}},
          {"gap", Kind::number(), 4, "", "Wall between cables", Range{2, 8}},
          {"depth", Kind::number(), 14, "", "Depth", Range{8, 30}},
          {"thick", Kind::number(), 4, "", "Thickness", Range{2, 10}}}},
        {"plant-pot",
         {{"top", Kind::number(), 100, "", "Top Ø", Range{40, 200}},
          {"bottom", Kind::number(), 70, "", "Bottom Ø", Range{30, 180}},
          {"height", Kind::number(), 90, "", "Height", Range{30, 200}},
          {"wall", Kind::number(), 2, "", "Wall", Range{1.2, 4}},
          {"drain", Kind::number(), 8, "", "Drain hole Ø", Range{0, 20}},
          {"saucer", Kind::toggle(), 1, "", "Saucer", {}}}},
        {"name-tag",
         {{"label", Kind::text(), 0, "QUARVEL", "Text", {}},
          {"size", Kind::number(), 8, "", "Letter height", Range{4, 20}},
          {"width", Kind::number(), 60, "", "Width", Range{25, 150}},
          {"height", Kind::number(), 20, "", "Height", Range{10, 60}},
          {"thick", Kind::number(), 2, "", "Plate thickness", Range{1, 5}},
          {"relief", Kind::number(), 1, "", "Letter height above the plate", Range{0.4, 3}},
          {"ring", Kind::toggle(), 1, "", "Key ring hole", {}}}},
        {"hose-adapter",
         {{"a", Kind::number(), 19, "", "End A outer Ø", Range{4, 50}},
          {"b", Kind::number(), 12, "", "End B outer Ø", Range{4, 50}},
          {"length_a", Kind::number(), 25, "", "End A length", Range{8, 60}},
          {"length_b", Kind::number(), 20, "", "End B length", Range{8, 60}},
          {"middle", Kind::number(), 6, "", "Transition length", Range{2, 40}},
          {"wall", Kind::number(), 1.6, "", "Wall", Range{1, 4}},
          {"barbs", Kind::toggle(), 1, "", "Barbs", {}},
          {"count", Kind::number(), 3, "", "Barbs per end", Range{1, 6}}}},
        {"fit-test",
         {{"peg", Kind::number(), 10, "", "Peg Ø", Range{4, 20}},
          {"start", Kind::number(), 0.1, "", "First clearance", Range{0, 0.5}},
          {"increment", Kind::number(), 0.1, "", "Step", Range{0.05, 0.3}}}},
        {"thread-fit-test",
         {{"size", Kind::choice({"M6", "M8", "M10", "M12"}), 0, "M8", "Thread", {}},
          {"start", Kind::number(), 0.1, "", "First clearance", Range{0, 0.4}},
          {"increment", Kind::number(), 0.1, "", "Step", Range{0.05, 0.2}},
          {"nuts", Kind::number(), 4, "", "Nuts", Range{2, 5}},
          {"dia", Kind::number(), 8, "", "dia", {}},
          {"lead", Kind::number(), 1.25, "", "lead", {}}}},
    };
    return values;
}

TEST(BuiltInParts, ValueLinesReadAsTheValuePanelShowsThem) {
    const auto& expected = expectedValues();
    // Ties the table to the library: a part added to one side but not the other stops the test
    // here, before the loop looks parts up by id.
    ASSERT_EQ(expected.size(), PartLibrary::builtIn().size());
    for (const auto& [id, values] : expected) {
        std::vector<ScriptParameter> read = ScriptParameters::parse(PartLibrary::part(id)->source);
        // The table gives no line, and a value's place in the script changes with lines added
        // above it, so the line is set to 0 before the comparison.
        for (auto& value : read) value.line = 0;
        EXPECT_EQ(read, values) << id;
    }
}

// The parameter is a part id, so each TEST_P below runs once per built-in part and reports under
// that part's name.
class BuiltInPart : public testing::TestWithParam<std::string> {};

// Each body is a clean solid by its points' places too, as a mesh file written from it has to be
// (a thread's groove ending in a lid's ceiling once left points at one place and folded slivers).
TEST_P(BuiltInPart, RunsAndRegeneratesAtItsDefaults) {
    const auto [project, result] = built(PartLibrary::part(GetParam())->source);
    for (const BodyResult& body : result.bodies)
        EXPECT_EQ(TolvaKernel::testing::placeCheck(body.shape->body()), "ok") << project.bodies.at(body.id).name;
}

// Every number at the low end of its range, then every number at the high end: the sizes a user
// can slide to still make sound bodies.
TEST_P(BuiltInPart, RegeneratesAtTheEndsOfItsRanges) {
    // Kept as the unchanged default script, so the high round starts from the defaults again and
    // not from the low values.
    const std::string source = PartLibrary::part(GetParam())->source;
    // Two rounds, all low and all high; a mix of low and high values is not reached here. For
    // stackable-box the low round is 30 × 30 × 15 with wall 0.8, corner radius 2 and no dividers,
    // the high one 200 × 200 × 150 with wall 4, radius 15 and 6 dividers.
    for (const bool high : {false, true}) {
        std::map<std::string, double> values;
        // Values without a range, which are toggles, choices, texts and some numbers such as
        // skirt, are left out of the map and keep their defaults.
        for (const ScriptParameter& value : ScriptParameters::parse(source))
            if (value.range) values[value.name] = high ? value.range->upper : value.range->lower;
        SCOPED_TRACE(high ? "high" : "low");
        built(ScriptParameters::apply(values, source));
    }
}

// Read from the library itself, so a new part joins both parameterised tests without a change
// here. It still needs an entry in expectedValues.
std::vector<std::string> builtInIds() {
    std::vector<std::string> out;
    for (const auto& part : PartLibrary::builtIn()) out.push_back(part.id);
    return out;
}

INSTANTIATE_TEST_SUITE_P(Library, BuiltInPart, testing::ValuesIn(builtInIds()),
                         [](const testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param;
                             // GoogleTest accepts letters, digits and underscores in a parameter's
                             // name, so stackable-box becomes stackable_box. Names must also be
                             // unique, so two ids may not differ in a dash against an underscore
                             // alone.
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// The branches the defaults do not take.
TEST(BuiltInParts, OtherChoicesRegenerateToo) {
    struct Case {
        std::string id;
        std::map<std::string, double> values;
        std::map<std::string, std::string> texts;
    };
    // Toggles and choices have no range, so the range-end runs leave them at their defaults and
    // these rows change them. Other rows add number mixes: knuckles is 3, 5 or 7 in the other
    // runs, so 4 brings an even count; wall-hook pairs the shortest plate with the widest screw;
    // hose-adapter with a at 10 and b at 30 makes end B the wider one, where the defaults have 19
    // against 12.
    const std::vector<Case> cases{
        {"bottle-cap", {{"grip", 0}}, {{"style", "barb"}}},
        {"bottle-cap", {}, {{"style", "hole"}}},
        {"mason-lid", {{"grip", 0}}, {{"mouth", "wide"}, {"style", "sprout"}}},
        {"mason-lid", {}, {{"style", "straw"}}},
        {"knob", {{"ridges", 0}}, {{"shape", "round"}}},
        {"gridfinity-bin", {{"units_x", 1}, {"magnets", 1}, {"dividers", 2}}, {}},
        {"gridfinity-baseplate", {{"units_x", 1}, {"units_y", 1}}, {}},
        {"board-enclosure", {{"vents", 0}}, {{"posts", "M3 screw"}}},
        {"snap-enclosure", {{"posts_x", 1}, {"posts_y", 3}}, {}},
        {"snap-enclosure", {{"posts_x", 0}}, {}},
        {"hose-adapter", {{"barbs", 0}}, {}},
        {"hose-adapter", {{"a", 10}, {"b", 30}, {"count", 6}}, {}},
        {"plant-pot", {{"saucer", 0}, {"drain", 0}}, {}},
        {"name-tag", {{"ring", 0}}, {}},
        {"wall-hook", {{"plate", 35}, {"screw", 6}}, {}},
        {"spur-gear", {{"teeth", 50}, {"bore", 0}}, {}},
        {"stackable-box", {{"dividers", 0}}, {}},
        {"drawer-tray", {{"columns", 1}, {"rows", 1}}, {}},
        {"hinged-box", {{"knuckles", 4}}, {}},
    };
    for (const auto& c : cases) {
        // Adds the first text in key order to the id, so a row with both mouth and style is traced
        // by its mouth, as in "mason-lid wide".
        SCOPED_TRACE(c.id + (c.texts.empty() ? "" : " " + c.texts.begin()->second));
        built(withValues(c.id, c.values, c.texts));
    }
}

TEST(BuiltInParts, FitTestMakesAPlateAndFivePegs) {
    const auto [project, result] = built(PartLibrary::part("fit-test")->source);
    EXPECT_EQ(project.features.size(), 21u);
    // Asserted rather than expected, since the first body is read next and would not exist after a
    // failed build.
    ASSERT_EQ(result.bodies.size(), 6u);
    const auto bounds = result.bodies[0].shape->bounds();
    EXPECT_EQ(project.bodies.at(result.bodies[0].id).name, "Fit test");
    EXPECT_NEAR(bounds.max.x - bounds.min.x, 94, 1e-6);
    EXPECT_NEAR(bounds.max.y - bounds.min.y, 26, 1e-6);
    EXPECT_NEAR(bounds.max.z - bounds.min.z, 4, 1e-6);
}

TEST(BuiltInParts, ThreadFitTestMakesTwoToFiveNutsOfItsSize) {
    struct Case {
        std::string size;
        double nuts;
        size_t made;
        double diameter;
    };
    // Values outside what the script offers: 1 nut is raised to 2 and 7 are cut to 5, the ends of
    // the range of nuts. M7 is not among the choices and falls back to the default M8, hence the
    // diameter of 8.
    for (const auto& c : std::vector<Case>{{"M12", 1, 2, 12}, {"M7", 7, 5, 8}}) {
        // Just the script runs here. Body names and thread sizes stand in the project itself, so
        // no shapes need building.
        const Project project =
            ScriptRunner::run(withValues("thread-fit-test", {{"nuts", c.nuts}}, {{"size", c.size}}));
        const auto nuts = std::count_if(project.bodies.begin(), project.bodies.end(),
                                        [](const auto& body) { return body.second.name == "Nut"; });
        EXPECT_EQ(size_t(nuts), c.made) << c.nuts;
        for (const Feature& f : project.features)
            if (f.operation.is<ScrewThread>()) {
                // The bolt and the nuts must share one size, so each thread in the project is
                // checked, not just the first.
                EXPECT_EQ(f.operation.get<ScrewThread>().size.diameter, c.diameter) << c.size;
            }
    }
}

// What a run made, in step order: the cylinders (radius, height, position), circular pattern
// counts and thread clearances.
struct Made {
    std::vector<std::tuple<double, double, TolvaKernel::Vec2>> cylinders;
    std::vector<int> patterns;
    std::vector<double> clearances;
};

// Reads the dimensions from the script's steps without regenerating, so tests compare the inputs
// themselves rather than measure shapes. The lists keep step order and tests index into them, so a
// cylinder added earlier in a script shifts the positions they read.
Made made(const std::string& source) {
    Made out;
    for (const Feature& f : ScriptRunner::run(source).features) {
        if (f.operation.is<Primitive>() && f.operation.get<Primitive>().kind.is<Primitive::Kind::Cylinder>()) {
            const auto& p = f.operation.get<Primitive>();
            const auto& c = p.kind.get<Primitive::Kind::Cylinder>();
            out.cylinders.emplace_back(c.radius, c.height, p.position);
        }
        if (f.operation.is<BodyPattern>()) out.patterns.push_back(f.operation.get<BodyPattern>().count);
        if (f.operation.is<ScrewThread>()) out.clearances.push_back(f.operation.get<ScrewThread>().clearance);
    }
    return out;
}

TEST(BuiltInParts, ScrewLidsAreSizedForTheirNecks) {
    const Made cap = made(PartLibrary::part("bottle-cap")->source);
    // Step order puts the outside first and the bore second. Both are indexed below, so fewer than
    // two must stop the test.
    ASSERT_GE(cap.cylinders.size(), 2u);
    EXPECT_EQ(std::get<0>(cap.cylinders[0]), 33 / 2.0);
    EXPECT_EQ(std::get<1>(cap.cylinders[0]), 14);
    EXPECT_EQ(std::get<0>(cap.cylinders[1]), 25 / 2.0);
    EXPECT_EQ(cap.patterns, std::vector<int>{26});
    // The thread takes twice the script's clearance of 0.3, a gap on both sides of the diameter.
    // Doubling is exact in binary, so an exact comparison holds.
    EXPECT_EQ(cap.clearances, std::vector<double>{0.6});

    struct Lid {
        std::string mouth;
        double bore, outer;
        std::vector<int> patterns;
    };
    // Wide adds 16 to both bore and outer diameter, so the difference between them stays 8.6. The
    // first pattern count grows with the outer diameter; the rest equal 2πn rounded, 6, 13, 19 and
    // 25 for n from 1 to 4, and the wide lid adds 31 for n = 5.
    for (const auto& lid : std::vector<Lid>{{"regular", 67.05, 75.65, {48, 6, 13, 19, 25}},
                                            {"wide", 83.05, 91.65, {58, 6, 13, 19, 25, 31}}}) {
        const Made m = made(withValues("mason-lid", {}, {{"mouth", lid.mouth}, {"style", "sprout"}}));
        ASSERT_GE(m.cylinders.size(), 2u);
        // The steps hold radii, the table diameters. These decimals have no exact binary form, so
        // a tolerance replaces the exact comparison used for the cap.
        EXPECT_NEAR(std::get<0>(m.cylinders[0]) * 2, lid.outer, 1e-9) << lid.mouth;
        EXPECT_NEAR(std::get<0>(m.cylinders[1]) * 2, lid.bore, 1e-9) << lid.mouth;
        EXPECT_EQ(m.patterns, lid.patterns) << lid.mouth;
    }
}

TEST(BuiltInParts, ThreadFitTestNutsStepLooserAlongTheRow) {
    const Made m = made(PartLibrary::part("thread-fit-test")->source);
    // The bolt's shank, then each nut's bore: Ø minor + 2 c at x = 21, 42, 63, 84.
    ASSERT_EQ(m.cylinders.size(), 5u);
    for (int i = 0; i < 4; ++i) {
        const auto& [radius, height, at] = m.cylinders[size_t(i) + 1];
        // 6.646875 is the minor diameter for 8 with a lead of 1.25: 8 - 1.0825 × 1.25. Each side
        // gains the clearance c, from the default start of 0.1 in steps of 0.1, so the bores run
        // 6.846875, 7.046875, 7.246875 and 7.446875.
        EXPECT_NEAR(radius * 2, 6.646875 + 2 * (0.1 + i * 0.1), 1e-9);
        EXPECT_NEAR(height, 6.4, 1e-9);
        EXPECT_NEAR(at.x, 21.0 * (i + 1), 1e-9);
    }
    ASSERT_EQ(m.clearances.size(), 5u);
    // The bolt's thread gets no clearance, so all the play lies in the nuts.
    EXPECT_EQ(m.clearances[0], 0);
    // Twice c again, as the thread's clearance counts on the diameter: 0.2, 0.4, 0.6 and 0.8.
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(m.clearances[size_t(i) + 1], 0.2 * (i + 1), 1e-9);
}

} // namespace
} // namespace TolvaCore
