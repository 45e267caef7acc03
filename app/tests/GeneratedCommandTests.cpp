/*
 * Checks the commands that create function bodies and map landscapes: how a draft starts, how it
 * is sized and placed on a face, which body it joins, and how a loaded file sets its values.
 * placeFunction and placeMap return a changed record, whereas the begin, update and set calls act
 * on the editor's open command, whose draft the tests read back. Two parts of the command move
 * together with the target: targetChosen says whether that question is settled, and activeField
 * what is asked for next. Faces come from small extruded blocks whose sizes make the expected
 * widths easy to work out.
 */
#include <gtest/gtest.h>

#include "app/commands/DraftSetters.h"
#include "app/commands/GeneratedCommands.h"
#include "app/tests/CommandFixtures.h"

namespace Quarvel {
namespace {

using namespace CommandTests;

// A graph over x and y from -5 to 5, 10 mm wide and 5 mm high.
FunctionBody graph() {
    // The preset supplies what is not set here, such as the name; the kind, ranges and size that
    // the tests calculate with are fixed below.
    FunctionBody f = *FunctionBody::preset(FunctionBody::presets().front().name);
    f.kind = FunctionBody::Kind::graph;
    f.ranges = {{-5, 5}, {-5, 5}};
    f.width = 10;
    f.height = 5;
    return f;
}

// Builds elevation data as signed 16-bit samples, high byte first, as an HGT file holds them: -2
// becomes FF FE. Four samples make a square of two by two.
std::vector<uint8_t> hgt(std::initializer_list<int16_t> samples) {
    std::vector<uint8_t> bytes;
    for (const int16_t s : samples) {
        bytes.push_back(uint8_t(uint16_t(s) >> 8));
        bytes.push_back(uint8_t(s & 0xFF));
    }
    return bytes;
}

TEST(GeneratedCommands, AFunctionWaitsForATargetOnlyWhenABodyIsVisible) {
    for (const bool withBody : {true, false}) {
        CommandHarness h;
        auto editor = h.open(withBody ? Block::make({0, 0}, {10, 10}).project : Project{});
        beginFunctionBody(*editor, graph());
        const Command& open = *editor->command.get();
        EXPECT_EQ(open.kind, Kind::function);
        EXPECT_TRUE(open.modeLocked);
        // With no body in the project there is nothing to join, so the question counts as answered
        // and the command goes straight to the center field.
        EXPECT_EQ(open.targetChosen, !withBody);
        EXPECT_EQ(open.activeField, withBody ? Field::target : Field::center);
        EXPECT_EQ(open.draft->name, graph().name + " 1");
        // Once the draft's own body is shown, it still does not count as a body to add to.
        h.finishRegeneration();
        // Placing the draft on an origin plane decides targetChosen afresh, this time with the
        // draft's body in the result.
        placeGeneratedBody(*editor, PlaneRef::standard(StandardPlane::xz));
        EXPECT_EQ(editor->command.get()->targetChosen, !withBody);
    }
}

TEST(GeneratedCommands, TheDraftsOwnBodyIsNoBodyToAddTo) {
    // Clearing the target with nothing else in the project: no body is left to choose, though
    // the draft's own body is shown.
    CommandHarness h;
    auto editor = h.open();
    beginFunctionBody(*editor, graph());
    h.finishRegeneration();
    // Makes sure the draft's body really is in the result; without it the last expectation would
    // hold for the wrong reason.
    ASSERT_TRUE(editor->result->body(editor->command.get()->draft->id));
    clearPick(*editor, PickSlot::target);
    EXPECT_TRUE(editor->command.get()->targetChosen);
}

TEST(GeneratedCommands, AFunctionOnAFaceIsCentredSizedAndJoined) {
    FunctionBody oneRange = graph();
    oneRange.ranges.resize(1);
    FunctionBody parametric = graph();
    parametric.kind = FunctionBody::Kind::parametric;
    FunctionBody tall = graph();
    // y now spans 20 against 10 for x, so the body is twice as deep as it is wide.
    tall.ranges[1] = {-10, 10};
    struct Case {
        const char* what;
        FunctionBody record;
        double width, height;
        bool clipped;
    };
    // The face is 40 by 20 mm. A square graph is held to the 20 mm depth, and its height grows
    // with its width: 5 × 20 / 10 = 10. The tall graph can be just 10 wide, since it is then 20
    // deep, and keeps its height of 5. The graphs are clipped to the face, the parametric body is
    // not.
    const Case cases[] = {
        {"graph", graph(), 20, 10, true},
        {"parametric", parametric, 20, 10, false},
        {"graph twice as deep as wide", tall, 10, 5, true},
        // A graph should carry two ranges; with one it is placed as if square.
        {"graph with one range", oneRange, 20, 10, true},
    };
    const Block block = Block::make({-20, -10}, {20, 10});
    for (const Case& c : cases) {
        CommandHarness h;
        auto editor = h.open(block.project);
        const int top = upwardFace(*editor, block.body);
        // The face has to be selected before the command begins, as the plane, the size and the
        // target are taken from it at the start.
        editor->selection = Selection{Pick::face(block.body, top)};
        beginFunctionBody(*editor, c.record);
        const auto& f = draftRecord<FunctionBody>(editor);
        EXPECT_EQ(f.plane, PlaneRef::face(block.body, top)) << c.what;
        // The face runs from -20 to 20 and from -10 to 10, so its centre is the origin.
        EXPECT_NEAR(f.position.x, 0, 1e-9) << c.what;
        EXPECT_NEAR(f.position.y, 0, 1e-9) << c.what;
        EXPECT_EQ(f.width, c.width) << c.what;
        EXPECT_EQ(f.height, c.height) << c.what;
        EXPECT_EQ(f.clipToFace, c.clipped) << c.what;
        EXPECT_EQ(f.mode, ResultMode::join) << c.what;
        EXPECT_EQ(f.target, block.body) << c.what;
        // The face already names its body, so no target is asked for, unlike a start beside a
        // visible body with nothing selected.
        EXPECT_TRUE(editor->command.get()->targetChosen);
        EXPECT_EQ(editor->command.get()->activeField, Field::center);
    }
}

TEST(GeneratedCommands, FunctionsRoundTheirWidthDownAndLandscapesUp) {
    // 33.333 falls between two tenths, which tells the two roundings apart: down keeps a function
    // inside the face, up lets a landscape cover it.
    const Block block = Block::make({0, 0}, {33.333, 50});
    CommandHarness h;
    auto editor = h.open(block.project);
    const PlaneRef face = PlaneRef::face(block.body, upwardFace(*editor, block.body));
    FunctionBody parametric = graph();
    parametric.kind = FunctionBody::Kind::parametric;
    EXPECT_EQ(placeFunction(*editor, parametric, face).width, 33.3);
    const MapImport map = placeMap(*editor, MapImport::generated(3, 100), face, {});
    EXPECT_EQ(map.width, 33.4);
    EXPECT_EQ(map.depth, 50);
    // The height shrinks with the width so that the relief keeps its proportions; 3.34 is then
    // rounded to a tenth as well.
    EXPECT_EQ(map.height, (MapImport::Height{MapImport::Height::Range{3.3}})); // 10 × 33.4 / 100
    EXPECT_TRUE(map.shape.is<MapImport::Outline::Face>());
    EXPECT_FALSE(map.scale);
}

TEST(GeneratedCommands, AMapFileThatCannotBePreparedCoversTheFaceAsASquare) {
    const Block block = Block::make({-20, -10}, {20, 10});
    CommandHarness h;
    auto editor = h.open(block.project);
    const PlaneRef face = PlaneRef::face(block.body, upwardFace(*editor, block.body));
    // No data is passed for gone.png, so its proportions are unknown and a square is assumed: 40
    // mm, the longer side of the face, covers the 20 mm depth as well. The scale set on the next
    // line is dropped once the face decides the width.
    MapImport missing = MapImport::make("Gone", {MapImport::Source::File{"gone.png"}}, {});
    missing.scale = 25000;
    const MapImport placed = placeMap(*editor, missing, face, {});
    EXPECT_EQ(placed.width, 40);
    EXPECT_FALSE(placed.scale);
    // A grid of five columns and two rows is two fifths as deep as it is wide: covering the
    // face's 20 mm depth takes 50 mm of width.
    const std::string grid = "ncols 5\nnrows 2\n1 2 3 4 5\n6 7 8 9 10\n";
    MapImport wide = MapImport::make("Wide", {MapImport::Source::File{"wide.asc"}}, {MapImport::Values::Data{}});
    wide.spacing = 1;
    // At 40 mm the map would be 40 × 2 / 5 = 16 mm deep and leave part of the face bare. The
    // file's bytes are passed under the same name that its source holds.
    const MapImport placedWide =
        placeMap(*editor, wide, face, {{"wide.asc", std::vector<uint8_t>(grid.begin(), grid.end())}});
    EXPECT_EQ(placedWide.width, 50);
}

TEST(GeneratedCommands, AMapMovedOffItsFaceLeavesTheFacesBody) {
    const Block block = Block::make({-20, -10}, {20, 10});
    CommandHarness h;
    auto editor = h.open(block.project);
    const PlaneRef face = PlaneRef::face(block.body, upwardFace(*editor, block.body));
    MapImport globe = MapImport::generated(5, 100);
    // Placing a globe on a face turns it into a solid, and leaving the face does not bring the
    // globe back.
    globe.body.value = SurfaceBodyMode::Globe{40, 0};
    const MapImport onFace = placeMap(*editor, globe, face, {});
    EXPECT_EQ(onFace.body, (SurfaceBodyMode{SurfaceBodyMode::Solid{2}}));
    // What the face decided is undone here: outline, mode, target and position. The body kind
    // stays as it is.
    const MapImport back = placeMap(*editor, onFace, PlaneRef::standard(StandardPlane::xy), {});
    EXPECT_EQ(back.body, onFace.body);
    EXPECT_TRUE(back.shape.is<MapImport::Outline::Rectangle>());
    EXPECT_EQ(back.mode, ResultMode::newBody);
    EXPECT_FALSE(back.target);
    EXPECT_EQ(back.position, Vec2{});
    // A body joined by choice, not by the face, stays joined.
    MapImport chosen = onFace;
    // A random id cannot be that of the face's body, which is how a chosen target is told from one
    // the face supplied.
    chosen.target = UUID::random();
    EXPECT_EQ(placeMap(*editor, chosen, PlaneRef::standard(StandardPlane::xy), {}).target, chosen.target);
}

TEST(GeneratedCommands, MapFilesStartByTheirKind) {
    struct Case {
        std::string name;
        std::vector<uint8_t> data;
        MapImport::Source source;
        MapImport::Values values;
        std::optional<double> floor;
        MapImport::Height height;
    };
    const MapImport::Height range{MapImport::Height::Range{10}};
    const MapImport::Values data{MapImport::Values::Data{}}, grey{MapImport::Values::Grey{false}};
    // Elevation samples without a negative value start with a floor of 0, while a single -2 leaves
    // the floor unset. A name like N45E006, which gives a tile's latitude and longitude, starts
    // with an exaggeration of 10 in place of 1. Pictures and contours start with a height range of
    // 10. The extension is recognised in capitals too.
    const Case cases[] = {
        {"Valley.HGT",
         hgt({1, 2, 3, 4}),
         {MapImport::Source::File{"Valley.HGT"}},
         data,
         0,
         {MapImport::Height::Exaggeration{1}}},
        {"Valley.hgt",
         hgt({1, -2, 3, 4}),
         {MapImport::Source::File{"Valley.hgt"}},
         data,
         std::nullopt,
         {MapImport::Height::Exaggeration{1}}},
        {"N45E006.hgt",
         hgt({1, 2, 3, 4}),
         {MapImport::Source::File{"N45E006.hgt"}},
         data,
         0,
         {MapImport::Height::Exaggeration{10}}},
        {"plan.svg", {'<'}, {MapImport::Source::Contours{"plan.svg"}}, data, std::nullopt, range},
        {"photo.png", {1, 2, 3}, {MapImport::Source::File{"photo.png"}}, grey, std::nullopt, range},
        // A hidden file's attachment is not hidden in the package.
        {".hills.png", {1, 2, 3}, {MapImport::Source::File{"hills.png"}}, grey, std::nullopt, range},
        // A broken elevation file keeps the record's defaults; the build reports it.
        {"broken.asc", {'x'}, {MapImport::Source::File{"broken.asc"}}, grey, std::nullopt, range},
    };
    for (const Case& c : cases) {
        CommandHarness h;
        auto editor = h.open();
        beginMapImport(*editor, c.name, c.data);
        const Command& open = *editor->command.get();
        const auto& map = draftRecord<MapImport>(editor);
        EXPECT_EQ(open.kind, Kind::map);
        EXPECT_EQ(map.source, c.source) << c.name;
        EXPECT_EQ(map.values, c.values) << c.name;
        EXPECT_EQ(map.floor, c.floor) << c.name;
        EXPECT_EQ(map.height, c.height) << c.name;
        EXPECT_EQ(map.width, 100);
        EXPECT_EQ(map.spacing, 0.4);
        // stem() cuts the last extension, so Valley.HGT gives "Valley 1". For .hills.png it gives
        // .hills, and the draft's name keeps the dot that the source loses.
        EXPECT_EQ(open.draft->name, std::filesystem::path(c.name).stem().string() + " 1");
        ASSERT_TRUE(open.attachment);
        // The bytes are attached as they came, even those of the broken file.
        EXPECT_EQ(open.attachment->data, c.data);
    }
}

TEST(GeneratedCommands, AMapWithoutAFileIsAGeneratedLandscape) {
    CommandHarness h;
    auto editor = h.open();
    // A file import comes first, so that the second start has a source and an attachment to leave
    // behind. The layer takes the data before the name, the free function the name before the
    // data.
    h.layer.beginMapImport(*editor, hgt({1, 2, 3, 4}), "N45E006.hgt");
    EXPECT_TRUE(draftRecord<MapImport>(editor).source.is<MapImport::Source::File>());
    beginMapImport(*editor, std::nullopt, {});
    const auto& map = draftRecord<MapImport>(editor);
    ASSERT_TRUE(map.source.is<MapImport::Source::Generated>());
    // The caller gives no seed, so the test can check just the range it falls in.
    const uint32_t seed = std::get<MapImport::Source::Generated>(map.source.value).noise.seed;
    EXPECT_GE(seed, 1u);
    EXPECT_LE(seed, 99999u);
    EXPECT_EQ(map.width, 100);
    EXPECT_FALSE(editor->command.get()->attachment);

    // Changed before generating again, to show that a new landscape replaces the source and leaves
    // the outline alone.
    setMapOutline(*editor, {MapImport::Outline::Circle{}});
    generateLandscape(*editor);
    // Fetched again rather than read through the earlier reference, which may not survive a change
    // to the draft.
    const auto& again = draftRecord<MapImport>(editor);
    EXPECT_EQ(std::get<MapImport::Source::Generated>(again.source.value).noise.featureSize, 25);
    EXPECT_TRUE(again.shape.is<MapImport::Outline::Circle>());
}

TEST(GeneratedCommands, TheTargetDecidesTheMode) {
    CommandHarness h;
    auto editor = h.open(Block::make({0, 0}, {10, 10}).project);
    beginMapImport(*editor, std::nullopt, {});
    // Set while there is no target, so that the first target meets a mode other than newBody and
    // has to leave it alone.
    updateMap(*editor, [](MapImport& m) { m.mode = ResultMode::cut; });
    // This id belongs to no body in the project; the setter takes it all the same.
    const UUID body = UUID::random();
    setGeneratedTarget(*editor, body);
    EXPECT_EQ(draftRecord<MapImport>(editor).mode, ResultMode::cut);
    EXPECT_EQ(draftTarget(*editor), body);
    // Choosing no body is an answer too: the question counts as settled and the command moves on
    // to the center field, while the mode falls back to newBody.
    setGeneratedTarget(*editor, std::nullopt);
    EXPECT_EQ(draftRecord<MapImport>(editor).mode, ResultMode::newBody);
    EXPECT_TRUE(editor->command.get()->targetChosen);
    EXPECT_EQ(editor->command.get()->activeField, Field::center);
    // From newBody a target leads to join; the earlier cut is not remembered.
    setGeneratedTarget(*editor, body);
    EXPECT_EQ(draftRecord<MapImport>(editor).mode, ResultMode::join);
}

TEST(GeneratedCommands, ClickingAnotherBodysFaceMovesTheTarget) {
    Block two = Block::make({-20, -10}, {20, 10});
    // The profile of a second block, 40 by 20 mm and apart from the first: x runs from 40 to 80
    // against -20 to 20.
    const UUID sketch =
        two.project.append(Sketch{PlaneRef::standard(StandardPlane::xy), Sketch::rectangle({40, -10}, {80, 10})});
    // The profile is named by a point inside it; (60, 0) is the centre of the rectangle.
    const UUID other = two.project.append(Extrude{sketch, {{60, 0}}, {}, 10, false});
    CommandHarness h;
    auto editor = h.open(two.project);
    beginFunctionBody(*editor, graph());
    placeGeneratedBody(*editor, PlaneRef::face(two.body, upwardFace(*editor, two.body)));
    placeGeneratedBody(*editor, PlaneRef::face(other, upwardFace(*editor, other)));
    EXPECT_EQ(draftTarget(*editor), other);
    EXPECT_TRUE(editor->command.get()->targetChosen);
    // Back onto an origin plane: no target, and a body is still to be chosen.
    placeGeneratedBody(*editor, PlaneRef::standard(StandardPlane::xy));
    // Two bodies are still there to be joined, so leaving their faces opens the question of the
    // target again instead of settling it with none.
    EXPECT_FALSE(draftTarget(*editor));
    EXPECT_FALSE(editor->command.get()->targetChosen);
    EXPECT_EQ(editor->command.get()->activeField, Field::target);
}

TEST(GeneratedCommands, LoadingAFileKeepsAColourScaleButNotDataValues) {
    MapImport::ColourScale scale;
    scale.ramp.value = MapImport::ColourScale::Ramp::Preset{"Terrain"};
    const MapImport::Values scaled{MapImport::Values::Scale{scale}};
    struct Case {
        MapImport::Values before;
        std::string name;
        std::vector<uint8_t> data;
        MapImport::Values after;
    };
    // A picture holds no elevations, so Data falls back to Grey, whereas a colour scale can still
    // read a picture and stays. An elevation file puts Data in the place of Grey.
    const Case cases[] = {
        {{MapImport::Values::Data{}}, "photo.png", {1, 2}, {MapImport::Values::Grey{false}}},
        {scaled, "photo.png", {1, 2}, scaled},
        {{MapImport::Values::Grey{true}}, "Hill.hgt", hgt({1, 2, 3, 4}), {MapImport::Values::Data{}}},
    };
    for (const Case& c : cases) {
        CommandHarness h;
        auto editor = h.open();
        beginMapImport(*editor, std::nullopt, {});
        updateMap(*editor, [&](MapImport& m) {
            m.values = c.before;
            // A crop measured on the old raster would cut the new one in an unrelated place, so
            // loading has to remove it.
            m.crop = MapImport::Crop{{0, 0}, {0.5, 0.5}};
        });
        // The two names do different work: kept.png is what the source refers to, while the loaded
        // file's own name, without its extension, becomes the map's name.
        loadMapRaster(*editor, false, "kept.png", c.name, c.data);
        const auto& map = draftRecord<MapImport>(editor);
        EXPECT_EQ(map.values, c.after) << c.name;
        EXPECT_EQ(map.source, (MapImport::Source{MapImport::Source::File{"kept.png"}}));
        EXPECT_EQ(map.name, std::filesystem::path(c.name).stem().string());
        EXPECT_FALSE(map.crop);
    }
    CommandHarness h;
    auto editor = h.open();
    beginMapImport(*editor, std::nullopt, {});
    // With the flag set, the file becomes a contour source instead of a raster one.
    loadMapRaster(*editor, true, "plan 2.svg", "plan.svg", {'<'});
    EXPECT_EQ(draftRecord<MapImport>(editor).source, (MapImport::Source{MapImport::Source::Contours{"plan 2.svg"}}));
}

TEST(GeneratedCommands, FaceRectanglesNeedAFlatFaceOfAKnownBody) {
    const Block block = Block::make({-20, -10}, {20, 10});
    CommandHarness h;
    auto editor = h.open(block.project);
    const int top = upwardFace(*editor, block.body);
    const auto rect = faceRect(*editor, block.body, top);
    ASSERT_TRUE(rect);
    // 40 × 20 = 800. The product is compared because it is the same whichever side comes first.
    EXPECT_NEAR(rect->size.x * rect->size.y, 800, 1e-6);
    // An index past the last face, a negative one and an unknown body each give no rectangle, so a
    // caller has to check the result before using it.
    EXPECT_FALSE(faceRect(*editor, block.body, 1000));
    EXPECT_FALSE(faceRect(*editor, block.body, -1));
    EXPECT_FALSE(faceRect(*editor, UUID::random(), top));
}

} // namespace
} // namespace Quarvel
