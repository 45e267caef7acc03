// The records of other subsystems that the project file stores: their stored forms, defaults
// on reading and failures.
#include <gtest/gtest.h>

#include <cmath>
#include <unordered_set>

#include "core/formula/DataBody.h"
#include "core/formula/FlowLines.h"
#include "core/formula/FunctionBody.h"
#include "core/gears/GearSystem.h"
#include "core/maps/MapImport.h"
#include "core/print/BedGrid.h"
#include "core/print/BrimEars.h"
#include "core/print/PrintSettings.h"
#include "core/print/SplitConnector.h"
#include "core/model/Anchor.h"
#include "core/model/PlaceCopies.h"
#include "core/model/SmartObject.h"
#include "core/surface/SurfaceTexture.h"
#include "core/surface/SurfaceWaves.h"
#include "core/tests/Failure.h"

using namespace TolvaCore;
using TolvaKernel::Vec2;
using TolvaKernel::Vec3;

namespace {

// The same number gives the same id on each call, so two records built separately can compare
// equal. The number is cut to one byte: 0 to 255 stay distinct, while 256 would give the id of 0.
UUID id(int n) {
    UUID u;
    u.bytes[15] = static_cast<uint8_t>(n);
    u.bytes[0] = 0xAB;
    return u;
}

// Goes through text and not just through the Json value, so the writing and reading of numbers and
// strings is tested as well.
template <class T>
T roundTrip(const T& value) {
    return decode<T>(parseJSON(dumpJSON(toJSON(value))));
}

// A plane on a face carries an id, a number and an offset, so a record that stored a plane by name
// alone would lose data here.
const PlaneRef facePlane = PlaneRef::face(id(9), 4, -1.5);

// Records of every kind with values that differ from their defaults.
Anchor anchor() { return {Anchor::Kind::edge, id(1), 12, {1, 2, 3}, {0, 0, -1}, 4.5}; }

// The caller picks the placement, and the other fields stay the same, so one builder serves all
// placements.
PlaceCopies placeCopies(PlaceCopies::Placement placement) {
    PlaceCopies r = PlaceCopies::make(id(2), std::move(placement));
    // The values are stored as an object, while the bindings are a list of pairs and are stored as
    // an array.
    r.values = {{"width", 12.5}, {"holes", 3}};
    r.bindings = {{"width", "10 + i"}, {"height", "d / 2"}};
    r.turn = 45;
    r.mode = ResultMode::cut;
    r.target = id(3);
    return r;
}

// The first output sets both of its optional fields and the second leaves them empty, so both
// forms are stored within one list. The layout is set too, since a default system has none and
// would not test it.
GearSystem gearSystem() {
    GearSystem g;
    g.name = "Clock";
    g.plane = facePlane;
    g.module = 1.5;
    g.pressureAngle = 14.5;
    g.width = 8;
    g.layerGap = 0.4;
    g.layers = 3;
    g.teeth = {10, 60};
    g.input = {{5, -5}, 14, GearSystem::Turn::counter};
    g.outputs = {{{1, 3}, GearSystem::Direction::same, Vec2{40, 0}, 2},
                 {{5, 2}, GearSystem::Direction::opposite, {}, {}}};
    g.fit = Fit::slide;
    g.axle = {GearSystem::Axle::Hole{5}};
    g.bore = {GearSystem::Bore::DShaft{4.5}};
    g.frame = {GearSystem::Frame::None{}};
    g.layout = GearLayout{
        {{{0, 0}, true, {}}, {{30, 0}, false, {0, 1}}}, {{0, 1, 12, 0, false}, {1, 1, 36, 7.5, true}}, {{0, 1}}};
    return g;
}

FunctionBody functionBody() {
    FunctionBody f = FunctionBody::make("Waves", FunctionBody::Kind::parametric, {"u", "v", "sin(u)"},
                                        {{0, 6.28}, {-1, 1}}, {{"k", 2, 0, 5}}, true, 64, std::nullopt);
    // These fields are not passed to make, so they are set afterwards. A field left at its default
    // would pass the round trip even if it were not stored at all.
    f.width = 50;
    f.height = 12;
    f.plane = facePlane;
    f.position = {3, 4};
    f.clipToFace = true;
    f.mode = ResultMode::join;
    f.target = id(4);
    return f;
}

// Each optional part is filled here, because the default record leaves these keys out. A field
// added to MapImport should get a value here that differs from its default, or the round trip will
// not notice when it is lost.
MapImport mapImport() {
    // The seed lies above 2147483647, the largest signed 32-bit number, so reading it as a signed
    // int would change it.
    NoiseSettings noise = NoiseSettings::make({NoiseSettings::Generator::Craters{12, 1, 8}}, 4000000000u, 25);
    noise.octaves = 4;
    noise.tileable = true;
    noise.offset = {1, -2};
    MapImport m = MapImport::make(
        "Alps", {MapImport::Source::File{"alps.tif"}},
        {MapImport::Values::Scale{{{MapImport::ColourScale::Ramp::Legend{{1, 2}, {3, 400}}}, 100, 2500, true, 8}}});
    m.addNoise = MapImport::NoiseMix{noise, 0.2};
    m.crop = MapImport::Crop{{0.1, 0.2}, {0.9, 0.8}};
    m.noDataValue = -9999;
    // Zero is a real value for an optional field. A writer that tested the number and not its
    // presence would drop it, and the floor would come back unset.
    m.floor = 0;
    m.clampTop = 3000;
    m.smoothing = 1.5;
    m.invert = true;
    m.plane = facePlane;
    m.position = {10, 20};
    m.width = 120;
    m.depth = 80;
    m.scale = 25000;
    m.longitudeCorrection = false;
    m.height = {MapImport::Height::Exaggeration{2}};
    m.spacing = 0.5;
    m.body = {SurfaceBodyMode::Globe{40, 2}};
    m.shape = {MapImport::Outline::Profile{{id(5), {1, 2}}}};
    m.mode = ResultMode::intersect;
    m.target = id(6);
    m.contourInterval = 5;
    // The levels are whole numbers, but the keys of a JSON object are strings. The negative one
    // checks that the sign survives the way there and back.
    m.contourLevels = {{2, 40}, {-1, 12.5}};
    m.terraces = true;
    return m;
}

} // namespace

// The builders are called once for the value that is stored and again for the one expected. This
// works because their ids are fixed; random ones would make the two differ.
TEST(StoredRecords, EveryRecordRoundTripsWithNonDefaultValues) {
    EXPECT_EQ(roundTrip(anchor()), anchor());
    const SmartObject object{id(7), "Peg", "width = 10\nbox width 10 10"};
    EXPECT_EQ(roundTrip(object), object);
    // Tries each form of the placement in turn, since a record holds one at a time.
    for (const auto& placement : {PlaceCopies::Placement{PlaceCopies::Placement::Points{{{1, 2, 3}, {4, 5, 6}}}},
                                  PlaceCopies::Placement{PlaceCopies::Placement::Grid{facePlane, 3, 2, {10, 12}}},
                                  PlaceCopies::Placement{PlaceCopies::Placement::Surface{id(8), {0, 5}, 4, 1}}})
        EXPECT_EQ(roundTrip(placeCopies(placement)), placeCopies(placement));

    // An empty optional field stands between filled ones here, so a mix-up of neighbouring fields
    // would show. The last value is false because true is the default.
    const BedGrid grid{{246, 246, 251}, 2, std::nullopt, 3, false};
    EXPECT_EQ(roundTrip(grid), grid);
    SplitConnector connector = SplitConnector::make(SplitConnector::Kind::magnet);
    connector.count = 4;
    EXPECT_EQ(roundTrip(connector), connector);
    const BrimEars ears{id(10), 12, 0.6, 80};
    EXPECT_EQ(roundTrip(ears), ears);
    PrintSettings settings = PrintSettings::make(0.6, 0.3);
    // An unknown printer name is kept as it stands. Replacing it on reading would lose the user's
    // choice in a file that names a printer this program does not list.
    settings.printer = "not-a-printer";
    settings.bridge = 25;
    EXPECT_EQ(roundTrip(settings), settings);
    EXPECT_EQ(roundTrip(PrinterProfile::named("prusa-mk4")), PrinterProfile::named("prusa-mk4"));

    EXPECT_EQ(roundTrip(gearSystem()), gearSystem());
    // The gear system above holds the hole axle and the D-shaft bore, so the remaining forms are
    // tried here on their own.
    for (const auto& axle :
         {GearSystem::Axle{GearSystem::Axle::ScrewM3{}}, GearSystem::Axle{GearSystem::Axle::Filament175{}},
          GearSystem::Axle{GearSystem::Axle::Filament285{}}, GearSystem::Axle{GearSystem::Axle::Pin{3}}})
        EXPECT_EQ(roundTrip(axle), axle);
    for (const auto& bore : {GearSystem::Bore{GearSystem::Bore::Round{}}, GearSystem::Bore{GearSystem::Bore::Hex{}}})
        EXPECT_EQ(roundTrip(bore), bore);

    SurfaceTexture texture{id(11), {1, 2}, TexturePattern::woodGrain, 0.4, -2, 30, 7, 0.5, true};
    EXPECT_EQ(roundTrip(texture), texture);
    SurfaceWaves waves{id(12), {3}, {{1, 2, 3}}, 1.2, 6, 0, 90, 1, true};
    EXPECT_EQ(roundTrip(waves), waves);

    // The values go in by position, so this list must stay in step with the order in which
    // DataBody takes them.
    DataBody data{"Sales",   "sales.csv", DataBody::Kind::columns, 4,     0, 50, 0, true, DataBody::Missing::zero, 5,
                  facePlane, {7, 8},      ResultMode::cut,         id(13)};
    EXPECT_EQ(roundTrip(data), data);
    EXPECT_EQ(roundTrip(functionBody()), functionBody());
    // The false and ThicknessSide::above differ from what a record reads when the keys are left
    // out, so a writer that forgot them would fail here.
    FlowLines flow{"Vase",
                   "40 + 5*t",
                   120,
                   18,
                   10,
                   "p * t",
                   false,
                   2,
                   1.2,
                   ThicknessSide::above,
                   0,
                   4,
                   0.5,
                   {{"k", 3, 0.5, 8}},
                   facePlane,
                   {1, 1},
                   ResultMode::join,
                   id(14)};
    EXPECT_EQ(roundTrip(flow), flow);
    // The globe mode is tested as part of the map import, so it is not repeated here.
    for (const auto& mode : {SurfaceBodyMode{SurfaceBodyMode::Thickness{2, ThicknessSide::both}},
                             SurfaceBodyMode{SurfaceBodyMode::Surface{}}, SurfaceBodyMode{SurfaceBodyMode::Inside{}}})
        EXPECT_EQ(roundTrip(mode), mode);

    EXPECT_EQ(roundTrip(mapImport()), mapImport());
    // The crater generator is part of mapImport. These go through the generated source and the
    // grey values, which that record does not use.
    for (const auto& generator : {NoiseSettings::Generator{NoiseSettings::Generator::Cells{true, 0.7}},
                                  NoiseSettings::Generator{NoiseSettings::Generator::Ridged{}},
                                  NoiseSettings::Generator{NoiseSettings::Generator::Billow{}}}) {
        const MapImport generated =
            MapImport::make("Noise", {MapImport::Source::Generated{NoiseSettings::make(generator, 7, 3)}},
                            {MapImport::Values::Grey{true}});
        EXPECT_EQ(roundTrip(generated), generated);
    }
    MapImport contours =
        MapImport::make("Hill", {MapImport::Source::Contours{"hill.svg"}}, {MapImport::Values::Data{}});
    // Replaces the values after make, to store a colour scale with a named preset. The map import
    // above covers the scale with a legend of its own.
    contours.values = {MapImport::Values::Scale{{{MapImport::ColourScale::Ramp::Preset{"Terrain"}}, 0, 1, false, 12}}};
    EXPECT_EQ(roundTrip(contours), contours);
}

// Each case takes one required key away and expects two things in the message: that a key is
// missing, and the full path to it. The path lets a user find the damage in a large project file.
TEST(StoredRecords, MissingRequiredKeysFailWithTheirPath) {
    struct Case {
        const char* name;
        // The reading is kept as a function and run in the loop, where its failure can be caught.
        // Called while the table is being built, it would end the test at the first case.
        std::function<void()> read;
        const char* path;
    };
    // Takes the record by value, so removing the key leaves the shared records below complete for
    // the next case.
    auto without = [](Json json, const char* key) {
        json.erase(key);
        return json;
    };
    // Does the same one level down, for a key inside a part of the record.
    auto inner = [](Json json, const char* outer, const char* key) {
        json[outer].erase(key);
        return json;
    };
    // The grid placement is chosen because one case below removes the rows of a grid.
    const Json placed = toJSON(placeCopies({PlaceCopies::Placement::Grid{facePlane, 3, 2, {10, 12}}}));
    const Json map = toJSON(mapImport());
    for (
        const Case& c : std::vector<Case>{
            {"anchor size", [&] { decode<Anchor>(without(toJSON(anchor()), "size")); }, "size"},
            {"smart object source",
             [&] {
                 decode<SmartObject>(Json{{"id", toJSON(id(1))}, {"name", "a"}});
             },
             "source"},
            {"place copies turn", [&] { decode<PlaceCopies>(without(placed, "turn")); }, "turn"},
            {"place copies values", [&] { decode<PlaceCopies>(without(placed, "values")); }, "values"},
            {"grid rows",
             [&] {
                 Json json = placed;
                 // The name of the chosen form is a step of the path, so the key is found at
                 // placement.grid.rows and not at placement.rows.
                 json["placement"]["grid"].erase("rows");
                 decode<PlaceCopies>(json);
             },
             "placement.grid.rows"},
            {"bed piece",
             [&] {
                 // The labels are optional and the piece is not, so an object with just the labels
                 // must fail.
                 decode<BedGrid>(Json{{"labels", true}});
             },
             "piece"},
            {"connector fit",
             [&] { decode<SplitConnector>(without(toJSON(SplitConnector::make(SplitConnector::Kind::pin)), "fit")); },
             "fit"},
            {"brim sharperThan", [&] { decode<BrimEars>(without(toJSON(BrimEars{}), "sharperThan")); }, "sharperThan"},
            {"print layer",
             [&] {
                 decode<PrintSettings>(Json{{"nozzle", 0.4}});
             },
             "layer"},
            {"printer nozzle", [&] { decode<PrinterProfile>(without(toJSON(PrinterProfile::all()[0]), "nozzle")); },
             "nozzle"},
            {"gear output ratio",
             [&] {
                 Json json = toJSON(gearSystem());
                 // List positions in a path count from 0, so this is the second output. The
                 // optional fields it lacks are no error; the missing ratio is.
                 json["outputs"][1].erase("ratio");
                 decode<GearSystem>(json);
             },
             "outputs[1].ratio"},
            {"gear layout teeth",
             [&] {
                 Json json = toJSON(gearSystem());
                 // The layout as a whole may be left out, but once it is there its gears must be
                 // complete.
                 json["layout"]["gears"][0].erase("teeth");
                 decode<GearSystem>(json);
             },
             "layout.gears[0].teeth"},
            {"axle pin diameter", [&] { decode<GearSystem>(parseJSON(R"({"axle": {"pin": {}}})")); },
             "axle.pin.diameter"},
            {"data missing",
             [&] {
                 // The key itself is called "missing": it is the field that DataBody::Missing
                 // fills, and not a note about the test.
                 decode<DataBody>(without(toJSON(DataBody{"a", "b"}), "missing"));
             },
             "missing"},
            {"function ranges", [&] { decode<FunctionBody>(without(toJSON(functionBody()), "ranges")); }, "ranges"},
            {"parameter min",
             [&] {
                 // The formulas and ranges are present but empty, and the parameter lacks its min.
                 // The error must name the parameter, so the empty lists may not fail before it.
                 decode<FunctionBody>(parseJSON(
                     R"({"name": "a", "kind": "graph", "formulas": [], "ranges": [], "parameters": [{"name": "k", "value": 1, "max": 2}]})"));
             },
             "parameters[0].min"},
            {"flow path", [&] { decode<FlowLines>(without(toJSON(FlowLines{}), "path")); }, "path"},
            {"map terraces", [&] { decode<MapImport>(without(map, "terraces")); }, "terraces"},
            {"map longitudeCorrection", [&] { decode<MapImport>(without(map, "longitudeCorrection")); },
             "longitudeCorrection"},
            {"map contour levels", [&] { decode<MapImport>(without(map, "contourLevels")); }, "contourLevels"},
            {"noise mix amount", [&] { decode<MapImport>(inner(map, "addNoise", "amount")); }, "addNoise.amount"},
            {"grey inverted",
             [&] {
                 Json json = map;
                 // The record holds a colour scale, so its values are replaced as a whole to reach
                 // the grey form. An empty object names the form but lacks what it requires.
                 json["values"] = parseJSON(R"({"grey": {}})");
                 decode<MapImport>(json);
             },
             "values.grey.inverted"},
            {"noise seed",
             [&] {
                 Json json = map;
                 json["addNoise"]["noise"].erase("seed");
                 decode<MapImport>(json);
             },
             "addNoise.noise.seed"},
        }) {
        // The text of the failure is taken here. If nothing fails, the result is "no failure",
        // which contains neither of the texts looked for, so the case still fails.
        const std::string message = failureMessage(c.read);
        EXPECT_NE(message.find("A required key is missing."), std::string::npos) << c.name << ": " << message;
        // The brackets are part of the search, so the path must match from start to end. Looking
        // for "rows" alone would also accept placement.grid.rows and hide a lost prefix.
        EXPECT_NE(message.find(std::string("(at ") + c.path + ")"), std::string::npos) << c.name << ": " << message;
    }
}

// A choice is stored as an object whose one key names the form. Reading counts the names it knows
// and ignores others, so an unknown key next to a known one is harmless, while an unknown key
// alone counts as none.
TEST(StoredRecords, ChoiceObjectsNeedExactlyOneCase) {
    const std::string oneKey = "Invalid number of keys found, expected one.";
    Json map = toJSON(mapImport());
    // Two known names, no name, and a name with the wrong capital letter, which is not recognised.
    // All three end in the same message.
    for (const char* shape : {R"({"circle": {}, "face": {}})", R"({})", R"({"Circle": {}})"}) {
        map["shape"] = parseJSON(shape);
        EXPECT_NE(failureMessage([&] { decode<MapImport>(map); }).find(oneKey), std::string::npos) << shape;
    }
    // The note is not a form of the shape, so one known name remains and the circle is read.
    map["shape"] = parseJSON(R"({"circle": {}, "note": 1})");
    EXPECT_TRUE(decode<MapImport>(map).shape.is<MapImport::Outline::Circle>());
    // The name alone is not enough: its value must be an object, even for a form without fields.
    map["shape"] = parseJSON(R"({"circle": true})");
    EXPECT_NE(failureMessage([&] { decode<MapImport>(map); }), "no failure");

    // The same rule inside a gear system: an axle with no form and one with two.
    for (const char* axle : {R"({"axle": {}})", R"({"axle": {"pin": {"diameter": 2}, "hole": {"diameter": 2}}})"})
        EXPECT_NE(failureMessage([&] { decode<GearSystem>(parseJSON(axle)); }).find(oneKey), std::string::npos) << axle;
    EXPECT_NE(failureMessage([] {
                  decode<SurfaceBodyMode>(parseJSON(R"({"surface": {}, "solid": {"base": 1}})"));
              }).find(oneKey),
              std::string::npos);
    EXPECT_EQ(decode<SurfaceBodyMode>(parseJSON(R"({"surface": {}, "note": 1})")),
              SurfaceBodyMode{SurfaceBodyMode::Surface{}});
    // The value of a form without field names is stored under "_0". Both keys here are known
    // forms, so the object is refused.
    EXPECT_NE(failureMessage([] {
                  decode<PlaceCopies::Placement>(parseJSON(R"({"points": {"_0": []}, "grid": {}})"));
              }).find(oneKey),
              std::string::npos);
    // A generator that this program does not know fails, and no other one is put in its place.
    EXPECT_NE(failureMessage([] { decode<NoiseSettings::Generator>(parseJSON(R"({"mountains": {}})")); }).find(oneKey),
              std::string::npos);
}

// A gear system, a texture and waves can be read from an empty object. Other records here require
// some keys and fill in the rest.
TEST(StoredRecords, DefaultsOnReading) {
    EXPECT_EQ(decode<GearSystem>(Json::object()), GearSystem{});
    const GearSystem defaults;
    ASSERT_EQ(defaults.outputs.size(), 1u);
    EXPECT_EQ(defaults.outputs[0].ratio, (GearRatio{1, 4}));
    EXPECT_EQ(defaults.outputs[0].direction, GearSystem::Direction::opposite);
    EXPECT_EQ(defaults.input.teeth, std::nullopt);
    // The count changes when a field is added to the stored form, which is a reminder to decide
    // how files without that key are read.
    EXPECT_EQ(toJSON(defaults).size(), 14u); // no layout
    // The range runs downwards, from 40 to 20. It is refused on reading, and the message names the
    // key.
    EXPECT_NE(failureMessage([] { decode<GearSystem>(parseJSON(R"({"teeth": [40, 20]})")); }).find("teeth"),
              std::string::npos);
    // A missing key gets the default, but a value that is present and unknown is an error.
    EXPECT_NE(failureMessage([] { decode<GearSystem>(parseJSON(R"({"fit": "snug"})")); }), "no failure");

    EXPECT_EQ(decode<SurfaceTexture>(Json::object()), SurfaceTexture{});
    // A null counts as a missing key and gives the default. The name "knurl" in the next check is
    // a real value that matches no pattern, so it fails.
    EXPECT_EQ(decode<SurfaceTexture>(parseJSON(R"({"pattern": null})")).pattern, TexturePattern::knurlDiamond);
    EXPECT_NE(failureMessage([] { decode<SurfaceTexture>(parseJSON(R"({"pattern": "knurl"})")); }), "no failure");
    // A texture without a body leaves the key out, and does not write a null.
    EXPECT_FALSE(toJSON(SurfaceTexture{}).contains("body"));
    EXPECT_EQ(decode<SurfaceWaves>(Json::object()), SurfaceWaves{});

    // The piece alone is enough. The optional counts stay empty, and the labels are on unless the
    // file says otherwise.
    const BedGrid grid = decode<BedGrid>(parseJSON(R"({"piece": [100, 100, 100]})"));
    EXPECT_EQ(grid, (BedGrid{{100, 100, 100}, std::nullopt, std::nullopt, std::nullopt, true}));
    EXPECT_NE(failureMessage([] {
                  // The other keys are complete and valid, so the unknown kind is the one thing
                  // that can fail.
                  decode<SplitConnector>(parseJSON(R"({"kind": "dowel", "diameter": 3, "depth": 8, "fit": "slide"})"));
              }),
              "no failure");
    // The nozzle and the layer are required, while the printer and the bridge length have
    // defaults.
    const PrintSettings print = decode<PrintSettings>(parseJSON(R"({"nozzle": 0.4, "layer": 0.2})"));
    EXPECT_EQ(print.printer, "bambu-x1");
    EXPECT_EQ(print.bridge, 10);
    EXPECT_EQ(decode<BrimEars>(parseJSON(R"({"diameter": 10, "thickness": 0.4, "sharperThan": 100})")).body,
              std::nullopt);

    const FunctionBody graph = decode<FunctionBody>(
        parseJSON(R"({"name": "g", "kind": "graph", "formulas": ["x"], "ranges": [[0, 1], [0, 1]]})"));
    // The default body depends on the kind: a graph gets a solid with a base of 2, and an implicit
    // function, read below, gets its inside filled. The kind must therefore be known before the
    // body is settled.
    EXPECT_EQ(graph.body, SurfaceBodyMode{SurfaceBodyMode::Solid{2}});
    EXPECT_EQ(graph.resolution, 80);
    EXPECT_EQ(graph.plane, PlaneRef::standard(StandardPlane::xy));
    EXPECT_EQ(
        decode<FunctionBody>(parseJSON(R"({"name": "i", "kind": "implicit", "formulas": ["x"], "ranges": []})")).body,
        SurfaceBodyMode{SurfaceBodyMode::Inside{}});
    EXPECT_NE(failureMessage([] {
                  // The empty lists would be accepted for a known kind, as the implicit one above
                  // shows for its ranges. The kind "polar" is what fails.
                  decode<FunctionBody>(parseJSON(R"({"name": "p", "kind": "polar", "formulas": [], "ranges": []})"));
              }),
              "no failure");

    const FlowLines flow = decode<FlowLines>(parseJSON(R"({"profile": "50", "height": 100, "count": 0, "path": "0"})"));
    EXPECT_EQ(flow.name, "Flow Lines");
    EXPECT_TRUE(flow.crossing);
    EXPECT_EQ(flow.side, ThicknessSide::both);
    // A count of 0 is kept as read. Reading does not correct it, so code that uses the count has
    // to cope with 0.
    EXPECT_EQ(flow.count, 0);

    // A place-copies record reads no defaults, and writes its empty parts.
    const PlaceCopies fresh = PlaceCopies::make(id(1), {PlaceCopies::Placement::Points{}});
    const Json written = toJSON(fresh);
    // Both are written even when empty, because reading requires the keys. Leaving out the empty
    // values would produce a file that cannot be opened again.
    EXPECT_TRUE(written["values"].is_object() && written["values"].empty());
    EXPECT_TRUE(written["bindings"].is_array() && written["bindings"].empty());
    EXPECT_EQ(written["mode"], "newBody");
    // The target is optional, and is left out when unset.
    EXPECT_FALSE(written.contains("target"));
}

TEST(StoredRecords, MapImportStoredForm) {
    MapImport plain = MapImport::make("Dem", {MapImport::Source::File{"dem.hgt"}}, {MapImport::Values::Data{}});
    const Json json = toJSON(plain);
    // Optional fields without a value are left out, which keeps small records short and lets the
    // reader tell "unset" from zero.
    for (const char* key : {"addNoise", "crop", "noDataValue", "floor", "clampTop", "depth", "scale", "target"})
        EXPECT_FALSE(json.contains(key)) << key;
    // A value without a field name is stored under "_0", while a named one uses its name, as the
    // base of the solid does below. Both spellings are part of the file format, so changing one
    // would make stored projects unreadable.
    EXPECT_EQ(json["source"], parseJSON(R"({"file": {"_0": "dem.hgt"}})"));
    EXPECT_EQ(json["height"], parseJSON(R"({"range": {"_0": 10}})"));
    EXPECT_EQ(json["body"], parseJSON(R"({"solid": {"base": 2}})"));
    EXPECT_EQ(json["shape"], parseJSON(R"({"rectangle": {}})"));
    // Without levels this is an empty object and not an empty array, the same type as when it is
    // filled.
    EXPECT_EQ(json["contourLevels"], Json::object());
    // Counts the keys that remain after the eight optional ones above are left out. Any other key
    // that slips into the file changes this number.
    EXPECT_EQ(json.size(), 17u);

    Json nulls = json;
    // Files may hold a null where this writer leaves the key out, and both must read as unset.
    nulls["crop"] = nullptr;
    nulls["target"] = nullptr;
    EXPECT_EQ(decode<MapImport>(nulls), plain);

    EXPECT_EQ(toJSON(mapImport())["contourLevels"], parseJSON(R"({"-1": 12.5, "2": 40})"));
    Json badLevels = json;
    // The key starts with a number but does not end with it. Reading it as 2 would quietly accept
    // a damaged file.
    badLevels["contourLevels"] = parseJSON(R"({"2x": 40})");
    EXPECT_NE(failureMessage([&] { decode<MapImport>(badLevels); }).find("contourLevels"), std::string::npos);

    // Equality covers the name, and NaN is never equal.
    MapImport renamed = plain;
    renamed.name = "Other";
    EXPECT_NE(renamed, plain);
    MapImport nan = plain;
    nan.noDataValue = NAN;
    // Compares the record with itself. By the rules of floating point NaN differs from NaN, so
    // code that looks for changes by comparing will see such a record as changed each time.
    EXPECT_NE(nan, nan);

    // The sizes follow from the second argument. For 120 the features measure 120 / 4 = 30, the
    // height is 120 / 10 = 12 and the spacing is 120 / 400 = 0.3.
    const MapImport generated = MapImport::generated(7, 120);
    EXPECT_EQ(generated.name, "Clouds 7");
    EXPECT_EQ(std::get<MapImport::Source::Generated>(generated.source.value).noise.featureSize, 30);
    EXPECT_EQ(generated.height, MapImport::Height{MapImport::Height::Range{12}});
    EXPECT_DOUBLE_EQ(generated.spacing, 0.3);
    // Here 80 / 400 would give 0.2, but the spacing does not go below 0.25, which keeps small maps
    // from getting too fine a grid.
    EXPECT_EQ(MapImport::generated(7, 80).spacing, 0.25);
    EXPECT_EQ(title(MapImport::Values{MapImport::Values::Grey{true}}), "Grey, inverted");
    EXPECT_EQ(title(MapImport::Outline{MapImport::Outline::Data{}}), "Where there is data");

    Json badSeed = toJSON(generated);
    // Seeds are unsigned. A negative one must be refused, because a plain conversion would wrap it
    // round to a large and valid seed.
    badSeed["source"]["generated"]["_0"]["seed"] = -1;
    EXPECT_NE(failureMessage([&] { decode<MapImport>(badSeed); }).find("source.generated._0.seed"), std::string::npos);
}

TEST(StoredRecords, TitlesAndTables) {
    EXPECT_EQ(title(TexturePattern::hexagons), "Honeycomb");
    EXPECT_EQ(title(TexturePattern::sand), "Sand (fuzzy)");
    // Changes with the table of printers, so a printer added there needs a new number here.
    EXPECT_EQ(PrinterProfile::all().size(), 10u);
    EXPECT_EQ(PrinterProfile::named("prusa-mk4").bed, (Vec2{250, 210}));
    // The lookup goes by id and not by the name shown to the user. An id that is not found gives
    // the default printer, so the caller gets a usable profile and no error.
    EXPECT_EQ(PrinterProfile::named("Prusa MK4").id, "bambu-x1");
    const PrintSettings settings = PrintSettings::make(0.6, 0.3);
    EXPECT_EQ(settings.printer, "bambu-x1");
    EXPECT_DOUBLE_EQ(settings.minWall(), 0.45);
    // For this nozzle and layer a wall counts as weak up to twice the smallest printable one, 2 *
    // 0.45 = 0.9. The comparisons allow for rounding in the last digits.
    EXPECT_DOUBLE_EQ(settings.weakWall(), 0.9);
    EXPECT_DOUBLE_EQ(settings.minGap(), 0.3);
    EXPECT_EQ(SplitConnector::make(SplitConnector::Kind::pin),
              (SplitConnector{SplitConnector::Kind::pin, 1.75, 6, Fit::slide, std::nullopt}));
    EXPECT_EQ(title(GearSystem::Axle{GearSystem::Axle::Filament175{}}), "1.75 mm filament");
    EXPECT_EQ(title(DataBody::Kind::columns), "Columns at x, y");
    // The order of the modes matters, as they are checked by position. For an implicit function
    // the thin wall comes last.
    EXPECT_EQ(bodyModes(FunctionBody::Kind::implicit).back(),
              (SurfaceBodyMode{SurfaceBodyMode::Thickness{1.2, ThicknessSide::both}}));
    EXPECT_EQ(title(SurfaceBodyMode{SurfaceBodyMode::Inside{}}), "Solid inside");
}

TEST(StoredRecords, TextureGroupsAndFinestDetail) {
    EXPECT_EQ(group(TexturePattern::ribs), TexturePatternGroup::grip);
    EXPECT_EQ(group(TexturePattern::scales), TexturePatternGroup::geometric);
    EXPECT_EQ(group(TexturePattern::carbon), TexturePatternGroup::fabric);
    // The raw value is a word that can be shown as it is, so changing it also changes what is
    // displayed or stored from it.
    EXPECT_EQ(rawValue(group(TexturePattern::sand)), "Natural");
    EXPECT_DOUBLE_EQ(SurfaceTexture{}.finestDetail(), 1.5);
    SurfaceTexture honeycomb;
    honeycomb.pattern = TexturePattern::hexagons;
    // The finest detail grows with the scale: for the honeycomb it is 0.12 of it, so a scale of 2
    // gives 0.24.
    honeycomb.scale = 2;
    EXPECT_DOUBLE_EQ(honeycomb.finestDetail(), 0.24);
    // The sign of the scale is carried through. Code that takes the result as a length has to
    // expect a negative number.
    honeycomb.scale = -2;
    EXPECT_DOUBLE_EQ(honeycomb.finestDetail(), -0.24);
}

// Values that compare equal must have equal hashes, or an unordered set would keep both and fail
// to find one by the other.
TEST(StoredRecords, ProfilesAndMeshesHashByValue) {
    PrinterProfile renamed = PrinterProfile::all()[0];
    // The id stays the same and just the name changes, yet the set holds two profiles. Equality
    // covers the whole profile and not its id alone.
    renamed.name = "Other";
    std::unordered_set<PrinterProfile> profiles{PrinterProfile::all()[0], PrinterProfile::all()[0], renamed};
    EXPECT_EQ(profiles.size(), 2u);
    // Zero and negative zero compare equal but differ in their bits, so a hash taken straight from
    // the bits would break the rule. The hash has to treat both as one value.
    PrinterProfile zero{"z", "Zero", {0, 0}, 0}, negativeZero{"z", "Zero", {-0.0, 0}, -0.0};
    EXPECT_EQ(zero, negativeZero);
    EXPECT_EQ(std::hash<PrinterProfile>{}(zero), std::hash<PrinterProfile>{}(negativeZero));
    // The order within a pair counts, so {0, 1} and {1, 0} are two meshes, while the repeated {0,
    // 1} is dropped.
    std::unordered_set<GearLayout::Mesh> meshes{{0, 1}, {1, 0}, {0, 1}};
    EXPECT_EQ(meshes.size(), 2u);
}
