/*
 * Checks the geometry and the JSON form of the records that modelling steps are made of. The
 * transform tests build matrices from moves, scales, mirrors and patterns, then send points
 * through Affine::apply and compare positions, which tests order and pivot handling together. The
 * record tests cover rib outlines, derived part ids, mesh bytes and the rules for reading JSON.
 * Bad input has to end in an exception, and many checks compare the exact message, including the
 * path to the failing key.
 */
#include <gtest/gtest.h>

#include "core/tests/Failure.h"

#include <cmath>

#include "core/model/Affine.h"
#include "core/document/BodyPattern.h"
#include "core/document/Combine.h"
#include "core/model/DocumentError.h"
#include "core/document/Extrude.h"
#include "core/document/MeshImport.h"
#include "core/document/Mirror.h"
#include "core/model/Move.h"
#include "core/document/Primitive.h"
#include "core/document/Rib.h"
#include "core/document/Scale.h"
#include "core/document/StepImport.h"

using namespace TolvaCore;
using TolvaKernel::Vec2;
using TolvaKernel::Vec3;

namespace {

// The tolerance is needed because a cosine of 90 degrees computed in doubles is about 6e-17, not
// 0.
void expectNear(const Vec3& a, const Vec3& b) {
    EXPECT_NEAR(a.x, b.x, 1e-9);
    EXPECT_NEAR(a.y, b.y, 1e-9);
    EXPECT_NEAR(a.z, b.z, 1e-9);
}

// The text must be a valid UUID, since the parse result is dereferenced without a check.
UUID id(const char* text) { return *UUID::fromString(text); }

} // namespace

TEST(Transforms, MoveScaleAndMirrorMapPoints) {
    struct Case {
        const char* name;
        std::vector<double> matrix;
        Vec3 from, to;
    };
    Move turnZ{{}, {10, 0, 0}, {0, 0, 90}, {0, 0, 0}, false};
    // The pivot is subtracted before turning and added back after: (0, 1, 5) becomes (0, 1, 0),
    // turns to (0, 0, 1) and ends at (0, 0, 6).
    Move turnX{{}, {0, 0, 0}, {90, 0, 0}, {0, 0, 5}, false};
    // Turning about x first takes (0, 1, 0) to (0, 0, 1), and y then takes it to (1, 0, 0). In the
    // other order the point would end at (0, 0, 1).
    Move turnXY{{}, {0, 0, 0}, {90, 90, 0}, {0, 0, 0}, false};
    Scale scale{{}, {2, 2, 2}, {1, 1, 1}};
    // The mirror plane's normal and the rotation axis are given with length 2 on purpose, as both
    // must be normalised. Mirroring at x = 5 takes x = 1 to 2 * 5 - 1 = 9.
    for (const Case& c : std::vector<Case>{
             {"move z", turnZ.matrix(), {1, 0, 0}, {10, 1, 0}},
             {"move x about pivot", turnX.matrix(), {0, 1, 5}, {0, 0, 6}},
             {"move keeps pivot", turnX.matrix(), {0, 0, 5}, {0, 0, 5}},
             {"x turn before y", turnXY.matrix(), {0, 1, 0}, {1, 0, 0}},
             {"scale keeps pivot", scale.matrix(), {1, 1, 1}, {1, 1, 1}},
             {"scale", scale.matrix(), {2, 1, 1}, {3, 1, 1}},
             {"mirror xy", Mirror::matrix(TolvaKernel::Plane::xy()), {1, 2, 3}, {1, 2, -3}},
             {"mirror offset plane", Mirror::matrix({{5, 0, 0}, {2, 0, 0}, {0, 1, 0}}), {1, 7, 7}, {9, 7, 7}},
             {"rotation about axis", Affine::rotation(90, {0, 0, 2}, {1, 0, 0}), {2, 0, 0}, {1, 1, 0}},
         }) {
        SCOPED_TRACE(c.name);
        // Three rows of four values, with each row's translation last, so the move's 10 sits at
        // index 3.
        ASSERT_EQ(c.matrix.size(), 12u);
        expectNear(Affine::apply(c.matrix, c.from), c.to);
    }
    auto rows = turnZ.matrix();
    std::vector<double> expected{0, -1, 0, 10, 1, 0, 0, 0, 0, 0, 1, 0};
    for (size_t i = 0; i < 12; ++i) EXPECT_NEAR(rows[i], expected[i], 1e-12);
    EXPECT_EQ(Mirror::matrix({{5, 0, 0}, {2, 0, 0}, {0, 1, 0}}),
              (std::vector<double>{-1, 0, 0, 10, 0, 1, 0, 0, 0, 0, 1, 0}));
    EXPECT_TRUE(scale.isUniform());
    EXPECT_FALSE((Scale{{}, {2, 2, 1}, {}}).isUniform());
}

// A zero-length direction cannot be normalised; dividing by its length would spread NaN through
// the matrix, so these calls throw.
TEST(Transforms, DegenerateInputFailsInsteadOfGivingNaN) {
    EXPECT_EQ(failureMessage([] {
                  Mirror::matrix({{0, 0, 0}, {0, 0, 0}, {1, 0, 0}});
              }),
              "The mirror plane has no direction.");
    EXPECT_EQ(failureMessage([] {
                  Affine::rotation(30, {0, 0, 0}, {0, 0, 0});
              }),
              "The rotation axis has no direction.");
    BodyPattern circular{{}, BodyPattern::Kind::circular};
    circular.count = 4;
    // The second argument is the axis, and a circular pattern cannot turn about a zero one.
    EXPECT_THROW(circular.motions({0, 0, 0}, {0, 0, 0}), DocumentError);
    // One zero factor is enough to fail, as it would flatten the body.
    EXPECT_EQ(failureMessage([] { (Scale{{}, {1, 0, 1}, {}}).matrix(); }), "Scale factors must be greater than 0.");
    EXPECT_THROW((Move{{}, {0, 0, 0}, {NAN, 0, 0}, {}, false}).matrix(), DocumentError);
}

TEST(Transforms, CircularPatternAngles) {
    struct Case {
        int count;
        double sweep;
        std::vector<double> angles;
    };
    // The count includes the original, so 4 gives three motions. A full turn is divided by the
    // count, 360 / 4 = 90, while a partial sweep is divided by count - 1, 180 / 3 = 60, so its
    // last copy lands on the end angle. A sweep within rounding of 360 must count as full, or the
    // last copy would fall on the original.
    for (const Case& c : std::vector<Case>{{4, 360, {90, 180, 270}},
                                           {4, 180, {60, 120, 180}},
                                           {4, 360 + 1e-10, {90, 180, 270}},
                                           {4, -360, {-90, -180, -270}},
                                           {1, 360, {}},
                                           {0, 360, {}}}) {
        BodyPattern p{{}, BodyPattern::Kind::circular};
        p.count = c.count;
        p.sweep = c.sweep;
        auto motions = p.motions({0, 0, 0}, {0, 0, 1});
        ASSERT_EQ(motions.size(), c.angles.size()) << c.count << " " << c.sweep;
        for (size_t i = 0; i < motions.size(); ++i) {
            double a = c.angles[i] * M_PI / 180;
            expectNear(Affine::apply(motions[i], {1, 0, 0}), {std::cos(a), std::sin(a), 0});
        }
    }
    BodyPattern many{{}, BodyPattern::Kind::circular};
    many.count = 5000;
    // The count is held to 3600, and leaving out the original gives 3599 motions.
    EXPECT_EQ(many.motions({}, {0, 0, 1}).size(), 3599u);
}

TEST(Transforms, RectangularPatternPositions) {
    BodyPattern p{{}, BodyPattern::Kind::rectangular};
    p.count1 = 3;
    p.count2 = 2;
    p.spacing1 = 20;
    p.spacing2 = 10;
    std::vector<Vec3> offsets;
    for (const auto& m : p.motions({}, {})) offsets.push_back(Affine::apply(m, {0, 0, 0}));
    // The grid has 3 * 2 = 6 places, less the original at the origin. The first direction runs
    // fastest, and this order is part of the result.
    EXPECT_EQ(offsets, (std::vector<Vec3>{{20, 0, 0}, {40, 0, 0}, {0, 10, 0}, {20, 10, 0}, {40, 10, 0}}));
    for (int count : {1, 0, -4}) {
        p.count1 = p.count2 = count;
        EXPECT_TRUE(p.motions({}, {}).empty());
    }
    p.count1 = 2;
    p.count2 = 1;
    p.direction1 = 7;
    // A direction index outside 0 to 2 is clamped: 7 becomes 2, the z axis, and -1 becomes 0, the
    // x axis. Wrapping 7 round would have given y.
    EXPECT_EQ(Affine::apply(p.motions({}, {})[0], {}), (Vec3{0, 0, 20}));
    p.direction1 = -1;
    EXPECT_EQ(Affine::apply(p.motions({}, {})[0], {}), (Vec3{20, 0, 0}));
}

TEST(Records, RibOutline) {
    using Path = std::vector<Vec2>;
    // Thickness 2 puts each side 1 from the path; the outline runs forward along the left side and
    // back along the right.
    EXPECT_EQ(Rib::outline({{0, 0}, {10, 0}}, 2), (Path{{0, 1}, {10, 1}, {10, -1}, {0, -1}}));
    // Repeated points are dropped first, since a segment without length has no normal. Fewer than
    // two distinct points give an empty outline.
    EXPECT_EQ(Rib::outline({{0, 0}, {0, 0}, {10, 0}, {10, 0}}, 2), (Path{{0, 1}, {10, 1}, {10, -1}, {0, -1}}));
    for (const Path& degenerate : {Path{}, Path{{1, 1}}, Path{{1, 1}, {1, 1 + 1e-10}}})
        EXPECT_TRUE(Rib::outline(degenerate, 2).empty());
    // A right-angle corner: the mitre reaches (10 - 1, 0 + 1) on the inside.
    Path corner = Rib::outline({{0, 0}, {10, 0}, {10, 10}}, 2);
    ASSERT_EQ(corner.size(), 6u);
    EXPECT_NEAR(corner[1].x, 9, 1e-12);
    EXPECT_NEAR(corner[1].y, 1, 1e-12);
    // Folding straight back uses the incoming normal; a very sharp turn is held at 4 h.
    Path back = Rib::outline({{0, 0}, {10, 0}, {0, 0}}, 2);
    // The normals before and after the fold cancel out, so there is no mitre direction to follow.
    EXPECT_EQ(back[1], (Vec2{10, 1}));
    Path sharp = Rib::outline({{0, 0}, {10, 0}, {0, 0.1}}, 2);
    // The unlimited mitre here would be about 200 long, since the segments meet at only 0.01
    // radians.
    EXPECT_NEAR(distance(sharp[1], Vec2{10, 0}), 4, 1e-9);
}

TEST(Records, PartIDs) {
    UUID f = id("00000000-0000-0000-0000-000000000000");
    // Numbers of 0 and below return the step's own id unchanged.
    EXPECT_EQ(StepImport::partID(0, f), f);
    EXPECT_EQ(StepImport::partID(-3, f), f);
    EXPECT_EQ(StepImport::partID(1, f).string(), "00000000-0000-0000-0000-0000A5000001");
    // An all-zero id shows the added bits plainly: 258 is 0x0102, held in the last two bytes with
    // the high byte first.
    EXPECT_EQ(StepImport::partID(258, f).string(), "00000000-0000-0000-0000-0000A5000102");
    UUID g = UUID::random();
    std::set<UUID> seen;
    // Covers the full range of two bytes, so no two parts may share an id and none may equal the
    // step's own; 65536 would no longer fit and throws.
    for (int n = 1; n <= 65535; ++n) seen.insert(StepImport::partID(n, g));
    EXPECT_EQ(seen.size(), 65535u);
    EXPECT_FALSE(seen.count(g));
    EXPECT_EQ(failureMessage([&] { StepImport::partID(65536, g); }), "A step can make at most 65,535 parts.");
}

TEST(Records, MeshImportData) {
    MeshImport empty = MeshImport::make("m", {});
    EXPECT_TRUE(empty.triangles.empty());
    EXPECT_TRUE(empty.floats().empty());
    EXPECT_EQ(empty.triangleCount(), 0u);
    // Forty bytes hold ten floats but only one whole triangle of nine; the float left over is not
    // counted.
    MeshImport m{"m", std::vector<uint8_t>(40)};
    EXPECT_EQ(m.floats().size(), 10u);
    EXPECT_EQ(m.triangleCount(), 1u);
    // The two bytes beyond nine floats are ignored instead of being read as part of a tenth.
    m.triangles = std::vector<uint8_t>(38);
    EXPECT_EQ(m.floats().size(), 9u);
    EXPECT_EQ(m.triangleCount(), 1u);
    MeshImport mesh = MeshImport::make("part", {1.5f, -2, 3e-7f, 0, 0, 0, 1, 1, 1});
    EXPECT_EQ(mesh.floats(), (std::vector<float>{1.5f, -2, 3e-7f, 0, 0, 0, 1, 1, 1}));
    EXPECT_EQ(mesh.triangles.get()[0], 0x00); // 1.5f = 0x3FC00000, little-endian
    EXPECT_EQ(mesh.triangles.get()[3], 0x3F);
    // The triangles must come through base64 bit for bit, including values such as 3e-7f with no
    // exact decimal form.
    EXPECT_EQ(decode<MeshImport>(parseJSON(dumpJSON(toJSON(mesh)))), mesh);
    Json bad = toJSON(mesh);
    bad["triangles"] = "not base64!";
    EXPECT_EQ(failureMessage([&] { decode<MeshImport>(bad); }), "Expected base64 data. (at triangles)");
}

TEST(Records, ReadingRules) {
    UUID sketch = UUID::random();
    Extrude bare{sketch, {}, {}, 5, false, ResultMode::join, std::nullopt};
    Json j = toJSON(bare);
    EXPECT_EQ(j["profiles"], Json::array());
    EXPECT_FALSE(j.contains("target"));
    // Missing lists read as empty, so this extrude still equals the one written with empty arrays.
    j.erase("profiles");
    j.erase("faces");
    EXPECT_EQ(decode<Extrude>(j), bare);

    EXPECT_EQ(decode<Revolve::Axis>(Json::parse(R"({"sketchX": {}})")), Revolve::Axis::sketchX());
    EXPECT_EQ(decode<Revolve::Axis>(Json::parse(R"({"world": {"_0": 1}})")), Revolve::Axis::world(1));
    // The single key names the kind of axis, so two keys are ambiguous and none says nothing.
    for (const char* bad : {R"({"sketchX": {}, "sketchY": {}})", "{}"})
        EXPECT_EQ(failureMessage([&] { decode<Revolve::Axis>(Json::parse(bad)); }),
                  "Invalid number of keys found, expected one.");
    EXPECT_EQ(failureMessage([&] {
                  decode<Revolve::Axis>(Json::parse(R"({"edge": {"body": "00000000-0000-0000-0000-000000000000"}})"));
              }),
              "A required key is missing. (at edge.index)");
    // The same sketch id appears in both, so the kind of axis has to take part in the comparison.
    EXPECT_NE(Revolve::Axis::line(sketch), Revolve::Axis::sketchLine(sketch, sketch));
    EXPECT_NE(std::hash<Revolve::Axis>{}(Revolve::Axis::world(0)), std::hash<Revolve::Axis>{}(Revolve::Axis::world(1)));

    auto box = decode<Primitive::Kind>(Json::parse(R"({"box": {"_0": [40, 20, 10]}})"));
    EXPECT_EQ(box, (Primitive::Kind{Primitive::Kind::Box{{40, 20, 10}}}));
    EXPECT_EQ(box.displayName(), "Box");
    EXPECT_EQ((Primitive::Kind{Primitive::Kind::Sphere{1}}).symbolName(), "circle.circle");
    EXPECT_EQ(failureMessage([&] { decode<Primitive::Kind>(Json::parse(R"({"cylinder": {"radius": 5}})")); }),
              "A required key is missing. (at cylinder.height)");
    Primitive a{box, PlaneRef::standard(StandardPlane::xy), {0, 1}, ResultMode::newBody, {}};
    Primitive b = a;
    // Equality goes by numeric value, where -0.0 equals 0.0; comparing bytes would tell the two
    // apart.
    b.position.x = -0.0;
    EXPECT_EQ(a, b);

    Combine combine{std::nullopt, {sketch}, ResultMode::cut, true};
    Json c = toJSON(combine);
    EXPECT_EQ(decode<Combine>(c), combine);
    // Unlike the extrude's lists, this flag has no default on reading, so leaving it out is an
    // error; the pattern's join key follows the same rule.
    c.erase("keepTools");
    EXPECT_THROW(decode<Combine>(c), JsonError);
    Json pattern = toJSON(BodyPattern{{sketch}, BodyPattern::Kind::circular});
    pattern.erase("join");
    EXPECT_EQ(failureMessage([&] { decode<BodyPattern>(pattern); }), "A required key is missing. (at join)");
}
