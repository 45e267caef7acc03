// The map and landscape rows on a real editor: typed values and choices against what the draft
// stores, the contour list read from the drawing, and the legend calibrated on the picture.
#include <gtest/gtest.h>

#include <stdexcept>

#include "app/commands/GeneratedCommands.h"
#include "app/fieldviews/FieldViews.h"
#include "app/fieldviews/MapFields.h"
#include "app/fieldviews/NoiseFields.h"
#include "app/tests/CommandPickFixtures.h"
#include "app/tests/FieldViewFixtures.h"

namespace Quarvel {
namespace {

using namespace CommandTests;
using Values = MapImport::Values;
using Scale = MapImport::ColourScale;
using Generator = NoiseSettings::Generator;

// ---- Noise ---------------------------------------------------------------------------------

// The rows of `noise` whose edits land in `stored`.
struct NoiseRows {
    NoiseSettings stored;
    std::vector<PanelRow> rows;
    // The edit callback holds this object's address, so the object must stay where it is while its
    // rows are used. The rows are built once from the settings passed in. An edit changes stored
    // but not the rows, so a test that needs rows for the new settings makes another NoiseRows.
    explicit NoiseRows(NoiseSettings noise) : stored(noise) {
        rows = noiseFields(noise, [this](const NoiseSettings& next) { stored = next; });
    }
};

// Forty craters with radii from 1 to 15, seed 7 and feature size 20. The tests below compare
// against these numbers.
NoiseSettings craters() { return NoiseSettings::make({Generator::Craters{40, 1, 15}}, 7, 20); }

// One edit and its outcome: the row's key, the number typed, how to read the setting back as a
// double, and the value it must then have.
struct NoiseCase {
    std::string row;
    double typed;
    std::function<double(const NoiseSettings&)> read;
    double stored;
};

TEST(NoiseFields, TypedValuesAreClampedCutOrRounded) {
    const auto seed = [](const NoiseSettings& n) { return double(n.seed); };
    const auto count = [](const NoiseSettings& n) {
        return double(std::get<Generator::Craters>(n.generator.value).count);
    };
    // The typed 4294967296 is 2 to the power of 32, one more than a 32-bit seed can hold, so it
    // ends at 4294967295. Fractions differ by row: a seed of 12.9 and a count of 12.7 are cut to
    // 12, while 2.5 octaves are rounded to 3.
    const NoiseCase cases[] = {
        {"value:Seed", 4294967296, seed, 4294967295},
        {"value:Seed", -5, seed, 0},
        {"value:Seed", 12.9, seed, 12},
        {"value:Feature size", 0.2, [](const NoiseSettings& n) { return n.featureSize; }, 0.5},
        {"value:Octaves", 2.5, [](const NoiseSettings& n) { return double(n.octaves); }, 3},
        {"value:Octaves", 0, [](const NoiseSettings& n) { return double(n.octaves); }, 1},
        {"value:Octaves", 14, [](const NoiseSettings& n) { return double(n.octaves); }, 10},
        {"value:Terraces", 40.5, [](const NoiseSettings& n) { return double(n.terraces); }, 30},
        {"value:Lacunarity", 1, [](const NoiseSettings& n) { return n.lacunarity; }, 1.5},
        {"value:Edge falloff", 1.2, [](const NoiseSettings& n) { return n.edgeFalloff; }, 1},
        {"value:Craters", 0, count, 1},
        {"value:Craters", 12.7, count, 12},
        {"value:Craters", 1000000, count, 500},
        {"slider:Roughness", 0.456, [](const NoiseSettings& n) { return n.roughness; }, 0.46},
    };
    for (const NoiseCase& c : cases) {
        NoiseRows noise(craters());
        // The result is dereferenced unchecked, so each key in the table must exist for the crater
        // generator.
        const PanelRow& row = *std::ranges::find(noise.rows, c.row, &PanelRow::key);
        if (const auto* v = std::get_if<ValueRow>(&row.content)) v->set(c.typed);
        if (const auto* s = std::get_if<SliderRow>(&row.content)) s->set(c.typed);
        EXPECT_EQ(c.read(noise.stored), c.stored) << c.row << " " << c.typed;
        // The feature size must leave 20 for its own row and stay 20 for the others, which catches
        // an edit written to the wrong setting.
        EXPECT_EQ(noise.stored.featureSize == 20, c.row != "value:Feature size") << c.row;
    }
}

TEST(NoiseFields, CraterRadiiKeepTheirOwnOrderRules) {
    NoiseRows noise(craters());
    rowOf<RangeRow>(noise.rows, "range:Radius").setLow(20);
    // A minimum above the maximum stays.
    EXPECT_EQ(noise.stored.generator, (Generator{Generator::Craters{40, 20, 15}}));
    // New rows are needed here, as the first ones were built with a minimum of 1. A maximum of 0.5
    // is then raised to the minimum of 20, so the order is enforced from the high end alone.
    NoiseRows again(noise.stored);
    rowOf<RangeRow>(again.rows, "range:Radius").setHigh(0.5);
    EXPECT_EQ(again.stored.generator, (Generator{Generator::Craters{40, 20, 20}}));
}

TEST(NoiseFields, AGeneratorChosenStartsFromItsOwnValuesAndKeepsTheRest) {
    NoiseSettings noise = NoiseSettings::make({Generator::Ridged{}}, 4711, 30);
    noise.octaves = 4;
    noise.tileable = true;
    NoiseRows rows(noise);
    const auto generator = rowOf<PickerRow>(rows.rows, "picker:Generator");
    EXPECT_EQ(generator.options, (std::vector<std::string>{"Clouds", "Ridged", "Billow", "Cells", "Craters"}));
    EXPECT_EQ(generator.selected, 1);
    // Numbers are positions in the options: 4 is Craters and 3 is Cells. Each starts with its own
    // values, while seed, octaves and tileable keep what was set above.
    generator.choose(4);
    EXPECT_EQ(rows.stored.generator, (Generator{Generator::Craters{40, 1, 15}}));
    generator.choose(3);
    EXPECT_EQ(rows.stored.generator, (Generator{Generator::Cells{false, 1}}));
    EXPECT_EQ(rows.stored.seed, 4711u);
    EXPECT_EQ(rows.stored.octaves, 4);
    EXPECT_TRUE(rows.stored.tileable);
    // The settings further down are in the closed "More" group.
    EXPECT_EQ(std::ranges::find(rows.rows, "value:Octaves", &PanelRow::key)->group, "group:More");
}

TEST(NoiseFields, TheDiceGivesSeedsFromOneTo99999) {
    // The seeds are random, so this samples 2000 of them against the limits. It can't show that
    // either limit is ever reached.
    for (int i = 0; i < 2000; ++i) {
        const uint32_t seed = randomSeed();
        ASSERT_GE(seed, 1u);
        ASSERT_LE(seed, 99999u);
    }
}

// ---- Map -----------------------------------------------------------------------------------

struct MapEditor {
    CommandHarness h;
    std::shared_ptr<Editor> editor = h.open();

    // Starting the import without an existing map gives a generated landscape, which the first
    // test below asserts. The regeneration ends here, so tests begin with none pending from the
    // start.
    MapEditor() {
        beginMapImport(*editor, std::nullopt, {});
        h.finishRegeneration();
    }
    // Rows are built anew at each call because they carry the values of that moment. Both
    // dereferences need an open command that has field rows.
    std::vector<PanelRow> rows() { return *fieldViewRows(*editor, *editor->command.get()); }
    const MapImport& map() { return draftRecord<MapImport>(editor); }
    // Types into a row the way the panel does, so the row's own limits apply. edit below goes
    // straight to the draft instead.
    void type(const std::string& key, double typed) { rowOf<ValueRow>(rows(), key).set(typed); }
    void edit(const std::function<void(MapImport&)>& change) { updateMap(*editor, change); }
};

TEST(MapFields, AGeneratedLandscapeIsRenamedByItsGeneratorAndSeed) {
    MapEditor m;
    ASSERT_TRUE(m.map().source.is<MapImport::Source::Generated>());
    EXPECT_TRUE(hasRow(m.rows(), "value:Depth"));
    EXPECT_FALSE(hasRow(m.rows(), "toggle:Correct longitude (lat/long maps)"));
    // Typing the seed changes two things: the noise settings and the map's name, which is made of
    // the generator's title and the seed.
    m.type("value:Seed", 4711);
    EXPECT_EQ(m.map().name, "Clouds 4711");
    EXPECT_EQ(std::get<MapImport::Source::Generated>(m.map().source.value).noise.seed, 4711u);
}

TEST(MapFields, SizesAndHeightsAreKeptInRange) {
    MapEditor m;
    // A scale is set first to show that typing a width removes it. The width itself is held
    // between 1 and 2000: 5000 becomes 2000 and 0.5 becomes 1.
    m.edit([](MapImport& map) { map.scale = 2; });
    m.type("value:Width", 5000);
    EXPECT_EQ(m.map().width, 2000);
    EXPECT_EQ(m.map().scale, std::nullopt);
    m.type("value:Width", 0.5);
    EXPECT_EQ(m.map().width, 1);
    m.type("value:Height", 1200);
    EXPECT_EQ(m.map().height, (MapImport::Height{MapImport::Height::Range{1000}}));
    // Changing the kind starts from that kind's own value. The exaggeration begins at 10, and
    // going back to the range gives 10 too, not the 1000 stored before.
    rowOf<PickerRow>(m.rows(), "picker:Height kind").choose(1);
    EXPECT_EQ(rowOf<ValueRow>(m.rows(), "value:× E").value, 10);
    m.type("value:× E", 0.001);
    EXPECT_EQ(m.map().height, (MapImport::Height{MapImport::Height::Exaggeration{0.01}}));
    rowOf<PickerRow>(m.rows(), "picker:Height kind").choose(0);
    EXPECT_EQ(rowOf<ValueRow>(m.rows(), "value:Height").value, 10);
    m.type("value:Grid", 0);
    EXPECT_EQ(m.map().spacing, 0.05);
    m.type("value:Smoothing", 9);
    EXPECT_EQ(m.map().smoothing, 5);
}

TEST(MapFields, FloorAndTopAreSwitchedOnAtZero) {
    MapEditor m;
    const auto rows = m.rows();
    EXPECT_EQ(std::ranges::find(rows, "toggle:Floor", &PanelRow::key)->group, "group:Adjust");
    // Switching on stores 0 and brings the value row, which may then go below zero. Switching off
    // clears the value and takes the row away, so an unset floor differs from a floor at 0.
    rowOf<ToggleRow>(m.rows(), "toggle:Floor").set(true);
    EXPECT_EQ(m.map().floor, 0);
    m.type("value:Floor value", -3);
    EXPECT_EQ(m.map().floor, -3);
    rowOf<ToggleRow>(m.rows(), "toggle:Floor").set(false);
    EXPECT_EQ(m.map().floor, std::nullopt);
    EXPECT_FALSE(hasRow(m.rows(), "value:Floor value"));
}

TEST(MapFields, BodiesStartFromTheirOwnValuesAndAGlobesWallStaysInside) {
    MapEditor m;
    const auto body = [&](int option) { rowOf<PickerRow>(m.rows(), "picker:Body").choose(option); };
    // Option 3 is the globe, which starts with radius 50 and wall 0.
    body(3);
    EXPECT_EQ(m.map().body, (SurfaceBodyMode{SurfaceBodyMode::Globe{50, 0}}));
    // The wall may reach the radius less 0.5: with radius 50, a typed 60 becomes 49.5. Below zero
    // it becomes 0.
    m.type("value:Wall", 60);
    EXPECT_EQ(m.map().body, (SurfaceBodyMode{SurfaceBodyMode::Globe{50, 49.5}}));
    m.type("value:Wall", -3);
    EXPECT_EQ(m.map().body, (SurfaceBodyMode{SurfaceBodyMode::Globe{50, 0}}));
    m.type("value:Wall", 30);
    // A smaller radius keeps the wall; typed again, it stays inside.
    m.type("value:Radius", 10);
    EXPECT_EQ(m.map().body, (SurfaceBodyMode{SurfaceBodyMode::Globe{10, 30}}));
    // The radius itself is at least 1, so 0.2 is stored as 1. The limit for the wall is then 1 -
    // 0.5, and the typed 5 becomes 0.5.
    m.type("value:Radius", 0.2);
    m.type("value:Wall", 5);
    EXPECT_EQ(m.map().body, (SurfaceBodyMode{SurfaceBodyMode::Globe{1, 0.5}}));
    body(1);
    EXPECT_EQ(m.map().body, (SurfaceBodyMode{SurfaceBodyMode::Thickness{1.6, ThicknessSide::below}}));
    body(0);
    EXPECT_EQ(m.map().body, (SurfaceBodyMode{SurfaceBodyMode::Solid{2}}));
    // The solid inside is shown by its title, and offers no rows.
    m.edit([](MapImport& map) { map.body.value = SurfaceBodyMode::Inside{}; });
    const auto picker = rowOf<PickerRow>(m.rows(), "picker:Body");
    EXPECT_EQ(picker.options[size_t(picker.selected)], "Solid inside");
    // Choosing the entry that is already selected must leave the body as it is, not replace it
    // with one of the ordinary kinds.
    picker.choose(picker.selected);
    EXPECT_TRUE(m.map().body.is<SurfaceBodyMode::Inside>());
}

TEST(MapFields, TheFaceIsAnOutlineOnlyOnAFaceAndAProfileIsPickedInTheView) {
    BoxView view;
    beginMapImport(*view.editor, std::nullopt, {});
    view.harness.finishRegeneration();
    // The rows are read again at each call because the options depend on where the map lies, and
    // this test moves it.
    const auto shapes = [&] {
        return rowOf<PickerRow>(*fieldViewRows(*view.editor, *view.editor->command.get()), "picker:Shape");
    };
    EXPECT_EQ(shapes().options,
              (std::vector<std::string>{"Rectangle", "Circle", "Where there is data", "Sketch profile"}));
    // Choosing the sketch profile stores no shape yet. It makes the profiles field active for a
    // pick in the view, and the outline stays a rectangle until then.
    shapes().choose(3);
    EXPECT_EQ(view.editor->command.get()->activeField, Field::profiles);
    EXPECT_TRUE(draftRecord<MapImport>(view.editor).shape.is<MapImport::Outline::Rectangle>());
    // With the map on the top face of the box, one more option appears at the end. The earlier
    // positions stay the same, so 1 is still the circle.
    placeGeneratedBody(*view.editor, PlaneRef::face(view.editor->result->bodies.front().id, topFace));
    EXPECT_EQ(shapes().options.back(), "The face");
    shapes().choose(1);
    EXPECT_TRUE(draftRecord<MapImport>(view.editor).shape.is<MapImport::Outline::Circle>());
}

// A drawing of `loops` nested squares.
std::vector<uint8_t> squares(int loops) {
    std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="2000" height="2000">)";
    for (int i = 0; i < loops; ++i) {
        // Each square lies 10 inside the one before: the first spans 10 to 1990, and the 55th
        // starts at 550 with size 900. At 100 loops the last size would be 0, so loops must stay
        // below that.
        const int a = 10 + i * 10, size = 1980 - i * 20;
        svg += "<rect x=\"" + std::to_string(a) + "\" y=\"" + std::to_string(a) + "\" width=\"" + std::to_string(size) +
               "\" height=\"" + std::to_string(size) + "\"/>";
    }
    svg += "</svg>";
    return {svg.begin(), svg.end()};
}

TEST(MapFields, AContourDrawingListsItsFirstFortyLoops) {
    MapEditor m;
    // The drawing is attached before the map refers to it by name, so the rows can find it when
    // they are built.
    m.editor->project.modify([](Project& p) { p.attachments["hills.svg"] = squares(55); });
    m.edit([](MapImport& map) { map.source.value = MapImport::Source::Contours{"hills.svg"}; });
    auto rows = m.rows();
    // The title counts all 55 loops, while rows are made for the first 40.
    EXPECT_EQ(rowOf<GroupRow>(rows, "group:Contours").title, "Contours (55)");
    EXPECT_EQ(std::ranges::count(rows, std::string("group:Contours"), &PanelRow::group), 40);
    EXPECT_TRUE(hasRow(rows, "value:Contour 40"));
    EXPECT_FALSE(hasRow(rows, "value:Contour 41"));
    // Rows count from 1 but levels are stored from 0, so the level typed for "Contour 2" is found
    // under key 1.
    m.type("value:Contour 2", 3);
    EXPECT_EQ(m.map().contourLevels, (std::map<int64_t, double>{{1, 3}}));
    m.type("value:Interval", 0);
    EXPECT_EQ(m.map().contourInterval, 0.001);
    // A drawing that is gone hides the list and keeps the other rows.
    m.editor->project.modify([](Project& p) { p.attachments.clear(); });
    EXPECT_FALSE(hasRow(m.rows(), "group:Contours"));
    EXPECT_TRUE(hasRow(m.rows(), "value:Interval"));
}

TEST(MapFields, AContourDrawingIsReadOnceWhileItStaysTheSame) {
    MapEditor m;
    m.editor->project.modify([](Project& p) { p.attachments["hills.svg"] = squares(5); });
    m.edit([](MapImport& map) { map.source.value = MapImport::Source::Contours{"hills.svg"}; });
    EXPECT_EQ(rowOf<GroupRow>(m.rows(), "group:Contours").title, "Contours (5)");
    const auto read = [] {
        // Any reading now stops at once: a map given comes from the one the rows read.
        TolvaKernel::Cancellation cancel;
        // The cancellation is set before the scope begins, and the scope ends with this function,
        // so later readings run normally. squares(5) makes a new buffer at each call, so a match
        // has to come from the bytes and not from their address.
        cancel.cancel();
        const TolvaKernel::CancellationScope scope(&cancel);
        return contourMapOf(squares(5));
    };
    const auto map = read();
    ASSERT_TRUE(map);
    EXPECT_EQ(map->loops.size(), 5u);
    EXPECT_EQ(rowOf<GroupRow>(m.rows(), "group:Contours").title, "Contours (5)");
    EXPECT_EQ(read(), map) << "built again";
    // The name stays the same and only the bytes change. The title must follow with 7, so the kept
    // map can't be tied to the attachment's name.
    m.editor->project.modify([](Project& p) { p.attachments["hills.svg"] = squares(7); });
    EXPECT_EQ(rowOf<GroupRow>(m.rows(), "group:Contours").title, "Contours (7)");
}

TEST(MapFields, ThePictureIsShownAtMost272By160) {
    // The smaller of the two ratios decides: 272 / 256 widens the first picture to 272 by 136, and
    // 160 / 200 shrinks the second to 80 by 160. A height of 0 counts as 1, so 10 by 0 becomes 272
    // by 27.2.
    const std::tuple<int, int, Vec2> cases[] = {{256, 128, {272, 136}}, {100, 200, {80, 160}}, {10, 0, {272, 27.2}}};
    for (const auto& [w, h, shown] : cases) EXPECT_EQ(pictureSize(w, h), shown) << w << " × " << h;
    // A point in the shown picture is scaled to the pixels of the real one: 68 of 272 is a
    // quarter, which is 1000 of 4000, and 34 of 136 gives 500 of 2000.
    EXPECT_EQ(rasterPoint({68, 34}, {272, 136}, {4000, 2000}), (Vec2{1000, 500}));
}

TEST(MapFields, TheLegendIsCalibratedByTwoClicksOnThePicture) {
    MapEditor m;
    // The values start as grey, so the colour scale found at the end must come from the two
    // clicks.
    m.edit([](MapImport& map) { map.values.value = Values::Grey{false}; });
    setLegendPoint(*m.editor, {1, 1}); // not calibrating: nothing
    EXPECT_FALSE(legendPick(*m.editor).picking);
    startLegendPick(*m.editor);
    setLegendPoint(*m.editor, {10, 20});
    EXPECT_EQ(legendPick(*m.editor).start, (Vec2{10, 20}));
    EXPECT_EQ(m.map().values, (Values{Values::Grey{false}})); // nothing stored before the second click
    // The second click ends the calibration and stores the legend from the first point to this
    // one. As there was no colour scale before, the rest takes the starting values: 0 to 100 and
    // tolerance 12.
    setLegendPoint(*m.editor, {30, 40});
    EXPECT_FALSE(legendPick(*m.editor).picking);
    EXPECT_EQ(m.map().values, (Values{Values::Scale{{{Scale::Ramp::Legend{{10, 20}, {30, 40}}}, 0, 100, false, 12}}}));
    // Again on that scale: its own low end stays.
    m.edit([](MapImport& map) { std::get<Values::Scale>(map.values.value).scale.low = 5; });
    startLegendPick(*m.editor);
    setLegendPoint(*m.editor, {1, 2});
    setLegendPoint(*m.editor, {3, 4});
    EXPECT_EQ(std::get<Values::Scale>(m.map().values.value).scale.low, 5);
    // Another command starts without a calibration.
    startLegendPick(*m.editor);
    beginMapImport(*m.editor, std::nullopt, {});
    EXPECT_FALSE(legendPick(*m.editor).picking);
}

TEST(MapFields, AColourScaleKeepsItsValuesAcrossRampsAndOnlyItsTolerancesAreClamped) {
    MapEditor m;
    // The attachment has no bytes. That is enough here, because the rows checked are about the
    // values and not the pixels.
    m.editor->project.modify([](Project& p) { p.attachments["heat.png"] = {}; });
    m.edit([](MapImport& map) {
        map.source.value = MapImport::Source::File{"heat.png"};
        map.values.value = Values::Grey{false};
    });
    auto values = rowOf<PickerRow>(m.rows(), "picker:Values");
    EXPECT_EQ(values.options, (std::vector<std::string>{"Grey", "Grey, inverted", "Data", "Colour scale"}));
    values.choose(3);
    EXPECT_EQ(m.map().values, (Values{Values::Scale{{{Scale::Ramp::Preset{"Viridis"}}, 0, 100, false, 12}}}));
    // The tolerance is held between 1 and 60: 0 becomes 1, and the 75 typed next shows up as 60 in
    // the comparison below.
    m.type("value:Tolerance", 0);
    EXPECT_EQ(std::get<Values::Scale>(m.map().values.value).scale.tolerance, 1);
    m.type("value:Tolerance", 75);
    // A low end of 500 lies above the high end of 100 and is stored as typed, unlike the
    // tolerance. Changing the ramp to Turbo afterwards must keep both ends and the tolerance.
    rowOf<RangeRow>(m.rows(), "range:Values").setLow(500);
    const auto ramps = rowOf<MenuRow>(m.rows(), "menu:Ramp");
    EXPECT_EQ(ramps.title, "Viridis");
    std::ranges::find(ramps.entries, "Turbo", &MenuEntry::title)->act();
    EXPECT_EQ(m.map().values, (Values{Values::Scale{{{Scale::Ramp::Preset{"Turbo"}}, 500, 100, false, 60}}}));
    m.edit([](MapImport& map) {
        std::get<Values::Scale>(map.values.value).scale.ramp.value = Scale::Ramp::Legend{{0, 0}, {1, 1}};
    });
    // The map already has a colour scale, so choosing that option again must keep the calibrated
    // legend and not return to the Viridis preset.
    rowOf<PickerRow>(m.rows(), "picker:Values").choose(3);
    EXPECT_TRUE(std::get<Values::Scale>(m.map().values.value).scale.ramp.is<Scale::Ramp::Legend>());
    EXPECT_EQ(rowOf<MenuRow>(m.rows(), "menu:Ramp").title, "Legend");
}

} // namespace
} // namespace Quarvel
