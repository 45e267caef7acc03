// Placing copies of smart objects: spots of points, grids and faces, values per copy, the
// object's body from its script, and the united copies with their shared bodies.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/foundation/Json.h"
#include "core/regen/Regenerator.h"
#include "core/script/ScriptRunner.h"
#include "core/script/SmartObjects.h"
#include "core/tests/Failure.h"
#include "core/tests/RegenFixtures.h"
#include "kernel/modelling/Primitives.h"

namespace TolvaCore {
namespace {

using namespace SmartObjects;
using Placement = PlaceCopies::Placement;
using TolvaKernel::Plane;
using TolvaKernel::ShapeRef;
using TolvaKernel::Vec2;
using TolvaKernel::Vec3;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
// Tolerance for coordinates that come out of kernel geometry. Points computed directly from a grid
// are compared exactly instead.
constexpr double near = 1e-6;

// The builders handed to copies below ignore this source and make boxes of their own, so those
// tests depend on spots and values and not on the script.
const SmartObject peg{UUID::random(), "Peg", "box 1, 1, 1"};

// A grid plane whose x direction is world +y, so the tests see the plane's axes being used.
const Plane turnedPlane = Plane::make({1, 2, 3}, {0, 0, 1}, {0, 1, 0});

std::vector<Spot> gridSpots(int columns, int rows, Vec2 spacing = {10, 10}) {
    // The plane lookup ignores the reference it is given and answers turnedPlane, so the xy
    // reference here only fills the field. Columns then advance along world +y and rows along
    // world −x.
    return spots({Placement::Grid{PlaneRef::standard(StandardPlane::xy), columns, rows, spacing}}, {},
                 [](const PlaneRef&) { return turnedPlane; });
}

// A box standing on the xy plane with its top face centred over the origin.
ShapeRef standingBox(double width) {
    // The plane's origin is the corner of the box, hence the shift by half the width. The top face
    // lies at z = 5.
    return TolvaKernel::Kernel::box({width, width, 5}, Plane::make({-width / 2, -width / 2, 0}, {0, 0, 1}, {1, 0, 0}));
}

std::vector<Spot> topSpots(const ShapeRef& box, double spacing, double inset) {
    return surfaceSpots(*box, {RegenFixtures::faceFacing(*box, {0, 0, 1})}, spacing, inset);
}

// The spots' points in the plane of the top face, sorted.
std::vector<Vec2> topPoints(const std::vector<Spot>& spots) {
    std::vector<Vec2> out;
    // Rounding to six decimals comes before the sort: noise in x from the kernel would otherwise
    // change the order and break the exact comparisons.
    for (const Spot& s : spots) out.push_back({std::round(s.point.x * 1e6) / 1e6, std::round(s.point.y * 1e6) / 1e6});
    std::sort(out.begin(), out.end(), [](Vec2 a, Vec2 b) { return std::tie(a.x, a.y) < std::tie(b.x, b.y); });
    return out;
}

// Counts the bodies built, each a small box.
struct CountingBuilder {
    int runs = 0;
    std::vector<Values> seen;
    // The returned function holds a pointer to this counter, so the counter must outlive it. Runs
    // and values add up over all calls made with the same counter. The box ignores the values, so
    // only `runs` and `seen` tell what was asked for.
    BodyBuilder builder() {
        return [this](const SmartObject&, const Values& values) {
            ++runs;
            seen.push_back(values);
            return TolvaKernel::Kernel::box({1, 1, 1}, Plane::xy());
        };
    }
};

// Tests that call copies or values pass the spots separately, so they leave the placement's own
// points empty.
PlaceCopies atPoints(std::vector<Vec3> points) { return PlaceCopies::make(peg.id, {Placement::Points{points}}); }

std::vector<Spot> pointSpots(int count, double step = 10) {
    std::vector<Spot> out;
    for (int k = 0; k < count; ++k) out.push_back({{step * k, 0, 0}});
    return out;
}

TEST(PlaceCopies, GridsStartAtThePlaneOriginAndFollowItsAxes) {
    // Zero columns and rows still give one copy, at the plane's origin.
    const auto one = gridSpots(0, 0);
    ASSERT_EQ(one.size(), 1u);
    // The spot carries the plane's normal and x direction as well as the point, since the copy is
    // oriented by them.
    EXPECT_EQ(one[0], (Spot{{1, 2, 3}, {0, 0, 1}, {0, 1, 0}}));

    const auto row = gridSpots(3, 1);
    ASSERT_EQ(row.size(), 3u);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(row[size_t(c)].point, (Vec3{1, 2.0 + 10 * c, 3})) << c;
    // Rows follow the plane's y direction, here world −x.
    EXPECT_EQ(gridSpots(1, 2, {10, 7})[1].point, (Vec3{-6, 2, 3}));

    // 50 × 40 is exactly the limit and passes; one more row makes 2050 and is refused.
    EXPECT_EQ(gridSpots(50, 40).size(), 2000u);
    EXPECT_EQ(failureMessage([] { gridSpots(50, 41); }),
              "That would be 2050 copies; 2000 at most. Use fewer columns or rows.");
    // NaN compares false with everything, so a plain range check could let it through; it has its
    // own refusal.
    EXPECT_EQ(failureMessage([] { gridSpots(2, 2, {nan, 10}); }), "The spacing of the copies is not a finite number.");
    // The plane's own refusal reaches the step unchanged.
    EXPECT_EQ(failureMessage([] {
                  spots({Placement::Grid{}}, {}, [](const PlaneRef&) -> Plane { throw Failure("No such face."); });
              }),
              "No such face.");
}

TEST(PlaceCopies, PointsKeepTheirOrderAndMustBeFinite) {
    // Points refer to neither a body nor a plane, so both lookups can stay empty.
    const auto placed = spots({Placement::Points{{{1, 2, 3}, {-4, 5, 6}}}}, {}, {});
    EXPECT_EQ(placed, (std::vector<Spot>{{{1, 2, 3}}, {{-4, 5, 6}}}));
    // Messages count copies from one: the bad point has index 1 and is reported as copy 2.
    EXPECT_EQ(failureMessage([] {
                  spots({Placement::Points{{{0, 0, 0}, {0, inf, 0}}}}, {}, {});
              }),
              "The point of copy 2 is not a finite number.");
}

TEST(PlaceCopies, FlatFacesGetACentredGridKeptInsideTheInset) {
    const ShapeRef box = standingBox(20);
    std::vector<Vec2> nine;
    for (double x : {-5, 0, 5})
        for (double y : {-5, 0, 5}) nine.push_back({x, y});
    // The face reaches from −10 to 10 and the inset leaves −9 to 9. A grid of step 5 about the
    // centre keeps −5, 0 and 5 each way, while ±10 falls outside.
    const auto spots = topSpots(box, 5, 1);
    EXPECT_EQ(topPoints(spots), nine);
    for (const Spot& s : spots) EXPECT_NEAR(s.point.z, 5, near);
    EXPECT_NEAR(spots[0].normal.z, 1, near);

    // A spacing wider than the face still leaves the point at its centre.
    EXPECT_EQ(topPoints(topSpots(box, 30, 0)), (std::vector<Vec2>{{0, 0}}));
    // A face narrower than twice the inset has no room.
    EXPECT_TRUE(topSpots(standingBox(3), 1, 2).empty());
}

TEST(PlaceCopies, SurfaceSpacingAndInsetOutOfRangeFallBack) {
    const ShapeRef box = standingBox(2);
    // With no inset, points on the edge count: −1, −0.5, 0, 0.5 and 1 each way make 25.
    const auto half = topPoints(topSpots(box, 0.5, 0));
    EXPECT_EQ(half.size(), 25u);
    // Each of these is read as a spacing of 0.5, the smallest allowed. Taken literally, 0.2 would
    // give 11 × 11 points.
    for (double spacing : {0.2, 0.0, -3.0, inf, nan}) EXPECT_EQ(topPoints(topSpots(box, spacing, 0)), half) << spacing;
    // An unusable inset is read as 0.
    for (double inset : {-1.0, inf, nan}) EXPECT_EQ(topPoints(topSpots(box, 0.5, inset)), half) << inset;
}

TEST(PlaceCopies, SurfacePlacementsFindTheirBodyAndSkipMissingFaces) {
    const ShapeRef box = standingBox(20);
    const UUID body = UUID::random();
    const int top = RegenFixtures::faceFacing(*box, {0, 0, 1});
    // Indices 99 and −1 name no face of the box and are passed over without a failure. The spacing
    // of 30 leaves one spot on the top face. A missing body, by contrast, is refused.
    const auto placed = spots({Placement::Surface{body, {99, -1, top}, 30, 0}}, {{body, box}}, {});
    EXPECT_EQ(placed.size(), 1u);
    EXPECT_EQ(failureMessage([&] {
                  spots({Placement::Surface{UUID::random(), {top}, 5, 0}}, {{body, box}}, {});
              }),
              "The body to place the copies on no longer exists.");
}

TEST(PlaceCopies, CrowdedFacesStopAtTheCopyLimit) {
    // The message gives no exact count, because the search ends before one is known.
    const std::string tooMany = "That would be more than 2000 copies; 2000 at most. Make the spacing wider.";
    // 201 × 201 grid points lie on this face: the 2001st spot ends the search.
    EXPECT_EQ(failureMessage([] { topSpots(standingBox(100), 0.5, 0); }), tooMany);
    // 4001 × 4001 grid points are refused before any is tested.
    EXPECT_EQ(failureMessage([] { topSpots(standingBox(2000), 0.5, 0); }), tooMany);
}

TEST(PlaceCopies, CurvedFacesAreSampledOnTheirRefinedMesh) {
    const ShapeRef can = TolvaKernel::Kernel::cylinder(10, 30, Plane::xy());
    const double spacing = 6;
    const auto spots = surfaceSpots(*can, {0}, spacing, 1);
    // Without this the loop below would pass on an empty result.
    ASSERT_GT(spots.size(), 10u);
    for (size_t k = 0; k < spots.size(); ++k) {
        const Spot& s = spots[k];
        // Points on the flat triangles of a mesh lie slightly inside the true radius of 10, hence
        // the wider tolerance.
        EXPECT_NEAR(std::hypot(s.point.x, s.point.y), 10, 0.05) << k;
        // The side is 30 high, so an inset of 1 leaves z from 1 to 29.
        EXPECT_GT(s.point.z, 1 - near) << k;
        EXPECT_LT(s.point.z, 29 + near) << k;
        // Outward normals; x runs round the side counter-clockwise seen from above.
        EXPECT_GT(dot(s.normal, Vec3{s.point.x, s.point.y, 0} / 10), 0.99) << k;
        EXPECT_GT(dot(s.xDir, cross(Vec3{0, 0, 1}, s.normal)), 0.99) << k;
        // Compares each pair once. With a spacing of 6, no two spots may be closer than 5.7.
        for (size_t j = 0; j < k; ++j) EXPECT_GE(distance(s.point, spots[j].point), 0.95 * spacing - near);
    }
}

TEST(PlaceCopies, BindingsGiveEachCopyItsValues) {
    PlaceCopies record = atPoints({});
    record.values = {{"w", 1}, {"h", 4}};
    // Formulas see the copy's own variables: i counts from 0, n is the number of copies and x is
    // the spot's coordinate. So n + x gives 3 − 2 = 1 for the first copy and 3 + 2 = 5 for the
    // last, and d comes to 2 for both.
    record.bindings = {{"w", "10 + 2 * i"}, {"d", "d"}, {"n", "n + x"}};
    const auto perCopy = values(record, {{{-2, 0, 0}}, {{0, 0, 0}}, {{2, 0, 0}}});
    ASSERT_EQ(perCopy.size(), 3u);
    // w is replaced by its binding, h has none and keeps the record's value, and d and n are added
    // though the record has no values for them.
    EXPECT_EQ(perCopy[0], (Values{{"w", 10}, {"h", 4}, {"d", 2}, {"n", 1}}));
    EXPECT_EQ(perCopy[2], (Values{{"w", 14}, {"h", 4}, {"d", 2}, {"n", 5}}));
    // A later binding of the same value wins.
    record.bindings = {{"w", "1"}, {"w", "i"}};
    EXPECT_EQ(values(record, pointSpots(2))[1].at("w"), 1);
    EXPECT_TRUE(values(record, {}).empty());

    record.bindings = {{"w", "1"}, {"h", "2 +* x"}};
    EXPECT_EQ(failureMessage([&] { values(record, pointSpots(1)); }), "The formula for h does not read: 2 +* x");
    // The first copy gets 1 / 1; the second has i = 1 and divides by zero. The formula reads well,
    // so the failure shows only when it is worked out for that copy.
    record.bindings = {{"h", "1 / (1 - i)"}};
    EXPECT_EQ(failureMessage([&] { values(record, pointSpots(3)); }),
              "The formula for h gives no finite number for copy 2.");
}

TEST(PlaceCopies, CopiesWithEqualValuesShareOneBody) {
    struct Case {
        const char* name;
        std::string formula;
        int runs;
    };
    // The third formula runs from 1.0000001 to 1.0000004. All five values round to 1.000000, so
    // they count as equal and one body serves every copy.
    for (const Case& c : {Case{"distinct", "10 + 2 * i", 5}, Case{"same", "3 + 0 * i", 1},
                          Case{"equal to six decimals", "1.0000001 + 0.0000003 * i / 4", 1}, Case{"none", "", 1}}) {
        PlaceCopies record = atPoints({});
        if (!c.formula.empty()) record.bindings = {{"w", c.formula}};
        CountingBuilder counting;
        const ShapeRef shape = copies(record, peg, pointSpots(5), counting.builder());
        EXPECT_EQ(counting.runs, c.runs) << c.name;
        // The last spot is at x = 40 and the box is 1 wide, so sharing a body must not lose the
        // outer copies.
        EXPECT_NEAR(shape->bounds().max.x - shape->bounds().min.x, 41, near) << c.name;
    }
    PlaceCopies record = atPoints({});
    record.bindings = {{"w", "10 + 2 * i"}};
    CountingBuilder counting;
    copies(record, peg, pointSpots(5), counting.builder());
    std::vector<double> built;
    for (const Values& v : counting.seen) built.push_back(v.at("w"));
    // Bodies are built in the order of the copies.
    EXPECT_EQ(built, (std::vector<double>{10, 12, 14, 16, 18}));
}

TEST(PlaceCopies, TurnsCopiesAboutTheirNormal) {
    // A bar along the object's x axis ends up along +y, its width along −x.
    PlaceCopies record = atPoints({});
    record.turn = 90;
    const BodyBuilder bar = [](const SmartObject&, const Values&) {
        return TolvaKernel::Kernel::box({10, 2, 1}, Plane::xy());
    };
    // A quarter turn about +z takes (x, y) to (−y, x): the width from 0 to 2 becomes x from −2 to
    // 0, and the length becomes y from 0 to 10.
    const auto bounds = copies(record, peg, {{{0, 0, 0}}}, bar)->bounds();
    EXPECT_NEAR(bounds.min.x, -2, near);
    EXPECT_NEAR(bounds.max.x, 0, near);
    EXPECT_NEAR(bounds.min.y, 0, near);
    EXPECT_NEAR(bounds.max.y, 10, near);
    // A spot's x direction is made perpendicular to its normal first.
    record.turn = 0;
    // The normal (0, 0, 2) need not have unit length. Taking its part out of (1, 0, 1) leaves (1,
    // 0, 0), so the bar lies flat; used as it stands, the x direction would tilt it above z = 1.
    const auto tilted = copies(record, peg, {{{0, 0, 0}, {0, 0, 2}, {1, 0, 1}}}, bar)->bounds();
    EXPECT_NEAR(tilted.max.x, 10, near);
    EXPECT_NEAR(tilted.max.z, 1, near);
}

TEST(PlaceCopies, CopiesRefuseWhatTheyCannotPlace) {
    CountingBuilder counting;
    PlaceCopies record = atPoints({});
    EXPECT_EQ(failureMessage([&] { copies(record, peg, {}, counting.builder()); }),
              "There is nowhere to place the copies (spacing too wide, or no faces).");
    EXPECT_EQ(failureMessage([&] { copies(record, peg, pointSpots(2001, 2), counting.builder()); }),
              "That would be 2001 copies; 2000 at most. Make the spacing wider.");
    record.turn = nan;
    EXPECT_EQ(failureMessage([&] { copies(record, peg, pointSpots(1), counting.builder()); }),
              "The turn of the copies is not a finite number.");
    // One counter serves all three refusals: each must come before any body is built.
    EXPECT_EQ(counting.runs, 0);
}

ShapeRef bodyOf(const std::string& source, const Values& values = {}) {
    // The name is fixed because the failure messages begin with it.
    return body({UUID::random(), "Peg", source}, values);
}

TEST(PlaceCopies, TheBodyRunsTheScriptWithTheCopysValues) {
    // The given w of 12 replaces the script's 5, and a value the script does not know is ignored.
    // The second box supplies the height of 3, which shows that the body unites both.
    const ShapeRef wide = bodyOf("w = 5  # Width\nbox w, 1, 1\nbox 1, 1, 3", {{"w", 12}, {"unknown", 4}});
    EXPECT_NEAR(wide->bounds().max.x - wide->bounds().min.x, 12, near);
    EXPECT_NEAR(wide->bounds().max.z - wide->bounds().min.z, 3, near);

    struct Case {
        std::string source;
        std::string message;
    };
    // Only the beginning of each message is compared, so the reason after "Box 2 –" is left open.
    // Boxes are counted from one in the order they run.
    for (const Case& c :
         {Case{"box 1, 1", "Peg, line 1: Expected \u201C,\u201D at the end of the line."},
          Case{"w = 5", "Peg makes no body."}, Case{"box 1, 1, 1\nbox 0, 1, 1\nbox 2, 2, 2", "Peg: Box 2 \u2013 "}})
        EXPECT_EQ(failureMessage([&] { bodyOf(c.source); }).substr(0, c.message.size()), c.message) << c.source;
}

// An object whose script defines and places an object, `depth` levels down to a plain box.
std::string nested(int depth) {
    std::string source = "box 1, 1, 1";
    for (int level = 0; level < depth; ++level) {
        std::string inner;
        // Indents the source line by line. On the last line find gives npos, min turns that into
        // the length, and start then passes the end and stops the loop.
        for (size_t start = 0; start <= source.size();) {
            const size_t end = std::min(source.find('\n', start), source.size());
            inner += "  " + source.substr(start, end - start) + "\n";
            start = end + 1;
        }
        // Each level may reuse the name o, since the inner definition sits inside the outer
        // object's script. There is no newline at the end, so the next round adds no blank line.
        source = "object o\n" + inner + "end\nplace o at (0, 0, 0)";
    }
    return source;
}

TEST(PlaceCopies, SmartObjectsNestOnlySoDeep) {
    // The outermost script counts as a level too: nested(7) holds eight scripts and passes,
    // nested(8) holds nine and fails.
    EXPECT_TRUE(bodyOf(nested(nestingLimit - 1)));
    const std::string message = failureMessage([] { bodyOf(nested(nestingLimit)); });
    EXPECT_NE(message.find("places smart objects more than 8 deep; 8 at most."), std::string::npos) << message;
}

TEST(PlaceCopies, TheRegenerationBuildsPlacedCopies) {
    const Project project = ScriptRunner::run("object peg \"Peg\"\n  h = 1\n  box 2, 2, h\nend\n"
                                              "place peg grid on xy 3 by 1 every 10 bind h \"1 + i\"");
    const auto state = RegenFixtures::run(project);
    const Feature& step = project.features.back();
    // An empty message means the step succeeded, which must hold before its shape is read.
    ASSERT_EQ(RegenFixtures::message(state, step), "");
    const auto bounds = state.shape(step.id)->bounds();
    // The columns start at 0, 10 and 20 and the box is 2 wide, so the row ends at 22. The last
    // copy has i = 2 and is 1 + 2 = 3 high.
    EXPECT_NEAR(bounds.max.x, 22, near);
    EXPECT_NEAR(bounds.max.z, 3, near);
    // The placement's refusals become the step's failure, word for word.
    const Project empty = ScriptRunner::run("object peg \"Peg\"\n  h = 1\nend\nplace peg at (0, 0, 0)");
    // Running the script succeeds even though the object makes no body; the refusal appears only
    // when the step is regenerated.
    EXPECT_EQ(RegenFixtures::message(RegenFixtures::run(empty), empty.features.back()), "Peg makes no body.");
}

TEST(PlaceCopies, AnEmptyObjectListIsStoredAbsent) {
    Project project = ScriptRunner::run("object peg \"Peg\"\n  box 1, 1, 1\nend");
    ASSERT_EQ(project.objects().size(), 1u);
    std::vector<SmartObject> objects = project.objects();
    objects.clear();
    // Setting an empty list must clear the optional member, not store an empty array, so that the
    // JSON has no key for it.
    project.setObjects(objects);
    EXPECT_FALSE(project.smartObjects);
    EXPECT_FALSE(toJSON(project).contains("smartObjects"));
}

} // namespace
} // namespace TolvaCore
