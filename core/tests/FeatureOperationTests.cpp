/*
 * Checks FeatureOperation, which holds one of 32 kinds of modelling record, for its derived
 * properties, its equality and its JSON form. everyCase builds one filled-in record of each kind,
 * in the order of the kind numbering. The later tests send those records through JSON text, remove
 * required keys from some of them, and put them all into one project that is encoded and decoded.
 * Its order matters, because tests pick records by index and compare the index with kind().
 */
#include <gtest/gtest.h>

#include "core/tests/Failure.h"

#include <cmath>
#include <limits>

#include "core/document/FeatureOperation.h"
#include "core/document/ProjectFile.h"

using namespace TolvaCore;

namespace {

// Fixed UUIDs that the records use as references. They point to no real feature or body, which is
// enough here because the records are compared and coded but not computed.
const UUID a = *UUID::fromString("AAAAAAAA-0000-4000-8000-000000000001");
const UUID b = *UUID::fromString("BBBBBBBB-0000-4000-8000-000000000002");
const UUID c = *UUID::fromString("CCCCCCCC-0000-4000-8000-000000000003");

// An extrude whose mode is the one thing that varies, so differences between the expected results
// come from the mode.
Extrude extrude(ResultMode mode) { return {a, {{1, 2}}, {{b, 3}}, -4.5, true, mode, c}; }

} // namespace

TEST(FeatureOperation, DerivedProperties) {
    // One operation with the answers expected from its four derived properties. The mode is empty
    // where resultMode reports none.
    struct Case {
        FeatureOperation operation;
        std::string name;
        std::string symbol;
        std::optional<ResultMode> mode;
        bool createsBody;
    };
    Move move{{a}, {1, 2, 3}, {0, 0, 0}, {}, true};
    Move plainMove = move;
    // With copy set the same record is called Copy and creates a body; without it, it is Move and
    // creates none.
    plainMove.copy = false;
    BodyPattern circular{{a}, BodyPattern::Kind::circular};
    BodyPattern rectangular{{a}, BodyPattern::Kind::rectangular};
    // The circular pattern above leaves join at its default and is expected to create no body.
    // Turning join off leaves the copies as separate bodies, so this one does.
    rectangular.join = false;
    Emboss deboss;
    deboss.deboss = true;
    Emboss notInlay;
    notInlay.inlay = false;
    Emboss inlay;
    // Both flags are set to show which wins: the operation is named Inlay, not Deboss, and it
    // creates a body.
    inlay.inlay = true;
    inlay.deboss = true;
    Primitive sphere{{Primitive::Kind::Sphere{3}}, PlaneRef::standard(StandardPlane::xy), {}, ResultMode::join, {}};
    Mirror mirror{{a}, std::nullopt, false};
    // Combine holds a result mode, yet resultMode is expected to be empty for it and the mode
    // shows in the name instead: plain Combine for join, Combine Cut for cut. Imports take their
    // display name from the record, as with Scan and Motor. Pipe, Sweep and Loft show that their
    // default mode is a new body.
    for (const Case& k : std::vector<Case>{
             {Sketch{}, "Sketch", "pencil.and.outline", std::nullopt, false},
             {extrude(ResultMode::cut), "Extrude", "square.stack.3d.up", ResultMode::cut, false},
             {extrude(ResultMode::newBody), "Extrude", "square.stack.3d.up", ResultMode::newBody, true},
             {sphere, "Sphere", "circle.circle", ResultMode::join, false},
             {FeatureOperation::fillet({a, {1}, 2}), "Fillet", "square.dashed.inset.filled", std::nullopt, false},
             {FeatureOperation::chamfer({a, {1}, 2}), "Chamfer", "skew", std::nullopt, false},
             {move, "Copy", "move.3d", std::nullopt, true},
             {plainMove, "Move", "move.3d", std::nullopt, false},
             {circular, "Circular Pattern", "square.grid.3x3", std::nullopt, false},
             {rectangular, "Rectangular Pattern", "square.grid.3x3", std::nullopt, true},
             {Combine{{}, {a}, ResultMode::join, false}, "Combine", "square.on.square.intersection.dashed",
              std::nullopt, false},
             {Combine{{}, {a}, ResultMode::intersect, false}, "Combine Intersect",
              "square.on.square.intersection.dashed", std::nullopt, false},
             {Combine{{}, {a}, ResultMode::cut, false}, "Combine Cut", "square.on.square.intersection.dashed",
              std::nullopt, false},
             {Split{}, "Split", "square.split.diagonal", std::nullopt, true},
             {Hole{}, "Hole", "circle.circle", std::nullopt, false},
             {Pipe{}, "Pipe", "point.topleft.down.to.point.bottomright.curvepath", ResultMode::newBody, true},
             {Sweep{}, "Sweep", "scribble.variable", ResultMode::newBody, true},
             {Loft{}, "Loft", "cone", ResultMode::newBody, true},
             {Rib{}, "Rib", "rectangle.portrait", std::nullopt, false},
             {deboss, "Deboss", "textformat", std::nullopt, false},
             {notInlay, "Emboss", "textformat", std::nullopt, false},
             {inlay, "Inlay", "textformat", std::nullopt, true},
             {Shell{}, "Shell", "cube.transparent", std::nullopt, false},
             {mirror, "Mirror", "arrow.left.and.right.righttriangle.left.righttriangle.right", std::nullopt, true},
             {MeshImport{"Scan", {}}, "Scan", "square.and.arrow.down", std::nullopt, true},
             {StepImport{"Motor", "motor.step"}, "Motor", "shippingbox", std::nullopt, true},
             {OffsetFaces{}, "Offset Face", "arrow.up.and.down.square", std::nullopt, false},
         }) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(k.operation.displayName(), k.name);
        EXPECT_EQ(k.operation.symbolName(), k.symbol);
        EXPECT_EQ(k.operation.resultMode(), k.mode);
        EXPECT_EQ(k.operation.createsBody(), k.createsBody);
    }
}

TEST(FeatureOperation, UsesFit) {
    Split split;
    EXPECT_FALSE(FeatureOperation(split).usesFit());
    // A default connector already carries a fit, so adding one is enough.
    split.connector = SplitConnector{};
    EXPECT_TRUE(FeatureOperation(split).usesFit());
    Split twist;
    twist.twist = TwistLock{};
    // Unlike a connector, a twist lock has no fit until one is set, so its presence alone does not
    // count.
    EXPECT_FALSE(FeatureOperation(twist).usesFit());
    twist.twist->fit = Fit::slide;
    EXPECT_TRUE(FeatureOperation(twist).usesFit());
    Hole hole;
    EXPECT_FALSE(FeatureOperation(hole).usesFit());
    // The fit of a hole is optional too, and a plain hole does not depend on one.
    hole.fit = Fit::loose;
    EXPECT_TRUE(FeatureOperation(hole).usesFit());
    EXPECT_FALSE(FeatureOperation(extrude(ResultMode::join)).usesFit());
}

TEST(FeatureOperation, JSONForm) {
    FeatureOperation hole = Hole::make(PlaneRef::standard(StandardPlane::xz, 1), {{1, 2}});
    Json j = toJSON(hole);
    // The form is an object with one key naming the kind, holding an object whose key _0 holds the
    // record, as in {"hole": {"_0": {...}}}.
    ASSERT_EQ(j.size(), 1u);
    ASSERT_EQ(j["hole"].size(), 1u);
    EXPECT_TRUE(j["hole"].contains("_0"));
    EXPECT_EQ(decode<FeatureOperation>(j), hole);

    // Keys the decoder does not know are ignored at both levels. The outer object now has two keys
    // but still names just one kind, so it is accepted.
    j["unknown"] = 1;
    j["hole"]["extra"] = 2;
    EXPECT_EQ(decode<FeatureOperation>(j), hole);

    // No known key, two known keys, and a key in the wrong case, which counts as unknown and so
    // leaves none.
    for (const char* bad : {"{}", R"({"hole": {"_0": {}}, "sketch": {"_0": {}}})", R"({"Hole": {"_0": {}}})"})
        EXPECT_EQ(failureMessage([&] { decode<FeatureOperation>(Json::parse(bad)); }),
                  "Invalid number of keys found, expected one.");
    // The message gives the path down to the missing key, here hole._0, so the place can be found
    // in a large file.
    EXPECT_EQ(failureMessage([] { decode<FeatureOperation>(Json::parse(R"({"hole": {}})")); }),
              "A required key is missing. (at hole._0)");
    EXPECT_EQ(failureMessage([] { decode<FeatureOperation>(Json::parse(R"({"hole": 3})")); }),
              "Expected an object. (at hole)");

    // Fillet and chamfer share one record type, so the kind has to take part in equality. Their
    // JSON differs in the outer key while the contents are the same.
    EdgeTreatment edges{a, {1, 2}, 0.5};
    Json fillet = toJSON(FeatureOperation::fillet(edges)), chamfer = toJSON(FeatureOperation::chamfer(edges));
    EXPECT_NE(FeatureOperation::fillet(edges), FeatureOperation::chamfer(edges));
    EXPECT_EQ(fillet["fillet"], chamfer["chamfer"]);
}

TEST(FeatureOperation, EqualityIsExact) {
    // NaN is not equal to itself and equality compares the numbers as they are, so even one
    // operation compared with itself differs.
    FeatureOperation nan = Extrude{a, {}, {}, NAN, false, ResultMode::join, {}};
    EXPECT_NE(nan, nan);
    Split split, moved;
    // The value of apart takes part in equality but is not written to JSON. Both splits give the
    // same JSON, and decoding the moved one gives back the default split.
    moved.apart = 5;
    EXPECT_NE(FeatureOperation(split), FeatureOperation(moved));
    EXPECT_EQ(toJSON(FeatureOperation(split)), toJSON(FeatureOperation(moved)));
    EXPECT_EQ(decode<FeatureOperation>(toJSON(FeatureOperation(moved))), FeatureOperation(split));
}

namespace {

// One operation of every case, each record holding values that differ from its defaults.
std::vector<FeatureOperation> everyCase() {
    using Geometry = SketchEntity::Geometry;
    using TolvaKernel::Vec2;
    PlaneRef face = PlaneRef::face(b, 4, -1.5);
    // Holds one entity of each geometry used here, from point to text, with the construction flag
    // both on and off. The random UUIDs differ on every call, so results of two calls to everyCase
    // are not equal; compare within one call.
    Sketch sketch{face,
                  {{a, {Geometry::Point{{1, 2}}}, true},
                   {b, {Geometry::Line{{0, 0}, {3, 4}}}, false},
                   {c, {Geometry::Circle{{1, 1}, 2.5}}, false},
                   {UUID::random(), {Geometry::Arc{{0, 0}, {1, 0}, {0, 1}, false}}, false},
                   {UUID::random(), {Geometry::Bezier{{0, 0}, {1, 2}, {3, 2}, {4, 0}}}, false},
                   {UUID::random(), {Geometry::Ellipse{{5, 5}, {3, 1}, 1.5}}, true},
                   {UUID::random(), {Geometry::Spline{{{0, 0}, {1, 1}, {2, 0}}}}, false},
                   {UUID::random(), {SketchText::make("Quarvel", {1, 1}, 5, 15, "Helvetica")}, false}}};
    Revolve revolve{a, {{1, 1}}, {{b, 2}}, Revolve::Axis::sketchLine(a, b), 270, ResultMode::intersect, c};
    Primitive coil{{Primitive::Kind::Coil{10, 6, 3.5, 1.5}}, face, {1, -1}, ResultMode::cut, a};
    Move move{{a, b}, {1, 2, 3}, {10, 20, 30}, {4, 5, 6}, true};
    BodyPattern pattern{{a}, BodyPattern::Kind::circular, 2, 4,   12.5, 0, 2,
                        7.5, Revolve::Axis::edge(b, 3),   8, 180, false};
    Scale scale{{a}, {2, 3, 0.5}, {1, 1, 1}};
    Combine combine{a, {b, c}, ResultMode::intersect, true};
    // The factory fills a valid split first, and the lines below then switch on the optional
    // parts: an override, a twist lock, a bed grid and a connector.
    Split split = Split::make(a, face);
    split.mode = Split::Mode::bed;
    split.overrides = {{1, 2.5, Split::LockOverride::Change::add()}};
    split.twist = TwistLock{4, 40, 15, 0.3, false, true, 2, Fit::tight};
    split.bed = BedGrid{{200, 200, 180}, 2, 3, std::nullopt, false};
    split.connector = SplitConnector::make(SplitConnector::Kind::pin);
    // Two points and most optional fields are set, so a field dropped while coding shows up as an
    // inequality.
    Hole hole = Hole::make(face, {{1, 2}, {-3, 4}});
    hole.kind = Hole::Kind::countersink;
    hole.throughAll = true;
    hole.roof = Hole::Roof::flat;
    hole.bridgeLayer = 0.2;
    hole.fit = Fit::printInPlace;
    hole.fastener = Fastener::make(Fastener::Kind::insert);
    hole.target = b;
    Pipe pipe{CurveRef{a, {b, c}}, 8, 1, ResultMode::join, b};
    Sweep sweep{{{a, {1, 2}}, {a, {3, 4}}}, CurveRef{b, {c}}, ResultMode::cut, c};
    Loft loft{{{a, {0, 0}}, {b, {0, 0}}}, true, ResultMode::intersect, c};
    Rib rib{CurveRef{a, {}}, 3, 12, b};
    Emboss emboss{{{a, {1, 1}}}, 0.8, true, b, false};
    Shell shell{a, {0, 5}, 1.5};
    Mirror mirror{{a, b}, PlaneRef::standard(StandardPlane::yz, 3), false};
    ScrewThread thread = ScrewThread::make(a, 7);
    // A quarter-inch thread in millimetres: 6.35 is 25.4 / 4, and 20 turns per inch give a pitch
    // of 25.4 / 20 = 1.27.
    thread.size = ScrewThread::Size::make(6.35, 25.4 / 20, ScrewThread::Standard::unc);
    thread.clearance = 0.3;
    thread.length = 12;
    thread.fit = Fit::slide;
    // Nine numbers are three corners of x, y and z, so this is a mesh of one triangle.
    MeshImport mesh = MeshImport::make("Scan", {0, 0, 0, 1, 0, 0, 0, 1, 0});
    SurfaceTexture texture{a, {1, 2}, TexturePattern::voronoi, 0.4, -2, 30, 7, 0.5, true};
    SurfaceWaves waves{b, {3}, {{1, 2, 3}}, 1.2, 6, 0, 90, 1, true};
    PlaceCopies copies = PlaceCopies::make(c, {PlaceCopies::Placement::Grid{face, 3, 2, {10, 12}}});
    copies.values = {{"width", 12.5}};
    copies.turn = 45;
    copies.mode = ResultMode::join;
    DataBody data{"Sales", "sales.csv", DataBody::Kind::columns, 4, 0, 50, 0, true, DataBody::Missing::zero, 5,
                  face,    {7, 8},      ResultMode::cut,         a};
    BrimEars ears{a, 12, 0.6, 80};
    FunctionBody function = FunctionBody::make("Waves", FunctionBody::Kind::parametric, {"u", "v", "sin(u)"},
                                               {{0, 6.28}, {-1, 1}}, {{"k", 2, 0, 5}}, true, 64, std::nullopt);
    function.mode = ResultMode::join;
    MapImport map = MapImport::make("Alps", {MapImport::Source::File{"alps.tif"}}, {MapImport::Values::Grey{true}});
    // JSON has no literal for infinity, so this value checks that the writer and the reader agree
    // on a way to carry it.
    map.width = std::numeric_limits<double>::infinity();
    map.mode = ResultMode::intersect;
    FlowLines flow;
    flow.name = "Vase";
    flow.count = 12;
    flow.mode = ResultMode::cut;
    OffsetFaces offset{a, {1, 2}, -0.5};
    GearSystem gears;
    gears.name = "Clock";
    gears.layers = 3;
    gears.fit = Fit::slide;
    // The order has to follow the numbering behind kind(). Other tests also rely on positions: 1
    // is the extrude, 2 the revolve, 11 the hole, 18 the mirror and 20 the mesh import. A record
    // put in the middle shifts those indexes.
    return {sketch,
            Extrude{a, {{1, 2}}, {{b, 3}}, -4.5, true, ResultMode::cut, c},
            revolve,
            coil,
            FeatureOperation::fillet({a, {1, 2}, 0.5}),
            FeatureOperation::chamfer({b, {3}, 1.25}),
            move,
            pattern,
            scale,
            combine,
            split,
            hole,
            pipe,
            sweep,
            loft,
            rib,
            emboss,
            shell,
            mirror,
            thread,
            mesh,
            StepImport{"Motor", "motor 2.step"},
            texture,
            waves,
            copies,
            data,
            ears,
            function,
            map,
            flow,
            offset,
            gears};
}

} // namespace

TEST(FeatureOperation, EveryCaseRoundTripsLosslessly) {
    std::vector<FeatureOperation> operations = everyCase();
    // A new kind needs a record in everyCase and a higher count here. An assertion is used so that
    // the loop does not run on an incomplete list.
    ASSERT_EQ(operations.size(), 32u);
    for (size_t i = 0; i < operations.size(); ++i) {
        const FeatureOperation& operation = operations[i];
        // The position has to equal the kind's number, which also shows that no kind is listed
        // twice or left out among the first 32.
        ASSERT_EQ(size_t(operation.kind()), i) << "cases out of order";
        SCOPED_TRACE(FeatureOperation::key(operation.kind()));
        Json json = toJSON(operation);
        EXPECT_EQ(json.begin().key(), FeatureOperation::key(operation.kind()));
        // Goes through text, not just the JSON object, so number formatting and parsing are
        // covered as well. The comparison is exact, so a double that lost its last digit would
        // fail.
        EXPECT_EQ(decode<FeatureOperation>(parseJSON(dumpJSON(json))), operation);
    }
}

TEST(FeatureOperation, MissingRequiredKeysNameTheirPath) {
    struct Case {
        FeatureOperation operation;
        const char* key;
        const char* path;
    };
    // One list serves the whole test, and the numbers in the cases below are positions in it.
    std::vector<FeatureOperation> all = everyCase();
    for (const Case& k : std::vector<Case>{{all[1], "distance", "extrude._0.distance"},
                                           {all[2], "axis", "revolve._0.axis"},
                                           {all[11], "points", "hole._0.points"},
                                           {all[18], "join", "mirror._0.join"},
                                           {all[20], "triangles", "meshImport._0.triangles"}}) {
        Json json = toJSON(k.operation);
        // The outer object has a single key, so its first value is the wrapper, and _0 in it is
        // the record. Erasing one key there leaves the rest valid, so the error can only be about
        // that key.
        json.begin().value()["_0"].erase(k.key);
        EXPECT_EQ(failureMessage([&] { decode<FeatureOperation>(json); }),
                  std::string("A required key is missing. (at ") + k.path + ")");
    }
}

TEST(FeatureOperation, AProjectOfEveryCaseReadsBackEqual) {
    Project project;
    // The vector returned by everyCase lives until the loop ends, so its elements can be moved
    // into the project.
    for (FeatureOperation& operation : everyCase()) project.append(std::move(operation));
    // Anchors, suppression and rollback belong to the project and its features, not to the
    // operations, so the round trips above do not cover them.
    project.features[3].anchors = std::vector<Anchor>{{Anchor::Kind::face, a, 2, {1, 2, 3}, {0, 0, 1}, 4}};
    project.features[5].suppressed = true;
    // A value below the number of appended operations, so the stored position differs from the end
    // of the list.
    project.rollback = 20;
    // Encodes and decodes in memory, without a package on disk, and compares the whole project at
    // once.
    EXPECT_EQ(ProjectFile::decode(ProjectFile::encode(project)), project);
}
