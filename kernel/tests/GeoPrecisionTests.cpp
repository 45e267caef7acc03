// Operands welded to their precision before a boolean, and which operand a first run moves.
#include "kernel/geo/engine/EngineInternal.h"
#include "kernel/geo/engine/Precision.h"
#include "kernel/tests/support/BodyChecks.h"
#include "kernel/tests/support/MeshFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

using namespace TolvaKernel;
using namespace TolvaKernel::geo;
using namespace TolvaKernel::geo::fixtures;

namespace {

// A point takes the nearest of the other operand's points in reach, and a coordinate of any other
// point near it (or of a triangle reaching it) the nearest of its values in reach on its axis;
// points that would then share a place with another of their own mesh's stay (an edge would lose
// its length).
TEST(GeoPrecision, WeldMovesCoordinatesWithoutMergingPlaces) {
    const double reach = 1e-14, off = 0.5e-14;
    const TaggedMesh fixed = box({0, 0, 0}, {1, 1, 1});
    struct Case {
        const char* name;
        std::vector<Vec3> moving;
        std::vector<Vec3> extraFixed; // places added to the fixed mesh
        std::vector<Vec3> expected;
        std::vector<std::array<uint32_t, 3>> tris = {}; // the moving mesh's
    };
    const Case cases[] = {
        {"within reach", {{1 + off, 1, 1 - off}}, {}, {{1, 1, 1}}},
        {"onto a face's plane", {{0.5, 0.25, 1 + off}}, {}, {{0.5, 0.25, 1}}},
        {"out of reach", {{1 + 3 * off, 1, 1}}, {}, {{1 + 3 * off, 1, 1}}},
        {"two values in reach", {{1 + off, 1, 1}}, {{1 + 1.5 * off, 1, 1}}, {{1 + 1.5 * off, 1, 1}}},
        {"two of its own places reach one",
         {{1 + off, 1, 1}, {1 - off, 1, 1}, {0.5, 0.5, 1 + off}},
         {},
         {{1 + off, 1, 1}, {1 - off, 1, 1}, {0.5, 0.5, 1}}},
        {"copies of one place move together", {{1 + off, 1, 1}, {1 + off, 1, 1}}, {}, {{1, 1, 1}, {1, 1, 1}}},
        {"onto a place of its own that stays", {{1 + off, 1, 1}, {1, 1, 1}}, {}, {{1 + off, 1, 1}, {1, 1, 1}}},
        {"a copy of the fixed place is one value", {{1 + off, 1, 1}}, {{1, 1, 1}}, {{1, 1, 1}}},
        {"far from the other mesh", {{3, 0.5, 1 + off}}, {}, {{3, 0.5, 1 + off}}},
        {"each coordinate in reach of another point's",
         {{0.5 + off, 0.25 - off, 1 + off}},
         {{0.5, 0.25, 0.75}},
         {{0.5, 0.25, 1}}},
        {"a point takes its twin whole, not another point's equal value",
         {{0.25, 0.5 + off, 1}},
         {{0.25, 0.5, 1}, {0.75, 0.5 + off, 1}},
         {{0.25, 0.5, 1}}},
        {"a face reaching in, its corners beyond",
         {{1 + off, -1, 0.5}, {1 + off, 2, 0.5}, {1 + off, 0.5, 3}},
         {},
         {{1, -1, 0.5}, {1, 2, 0.5}, {1, 0.5, 3}},
         {{0, 1, 2}}},
    };
    for (const Case& c : cases) {
        TaggedMesh f = fixed;
        f.points.insert(f.points.end(), c.extraFixed.begin(), c.extraFixed.end());
        TaggedMesh m;
        m.points = c.moving;
        m.tris = c.tris;
        const std::optional<TaggedMesh> w = welded(m, f, boxOf(m), boxOf(f), reach);
        EXPECT_EQ(w ? w->points : m.points, c.expected) << c.name;
        EXPECT_EQ(bool(w), c.expected != c.moving) << c.name;
    }
}

// The nearest of a list of values, found within one of equal width ranges: values crowded into
// one range, bunched at the ends, negative, or beyond the first and last must not lead it astray.
TEST(GeoPrecision, NearestValueOfAList) {
    struct Case {
        const char* name;
        std::vector<double> values;
        std::vector<std::pair<double, double>> asked; // a number and the nearest value to it
    };
    const Case cases[] = {
        {"evenly spread", {3, 0, 1, 2}, {{1.2, 1}, {1.7, 2}, {-5, 0}, {9, 3}, {2, 2}}},
        {"a tie takes the higher", {0, 1}, {{0.5, 1}}},
        {"one value", {4, 4}, {{-1, 4}, {4, 4}, {7, 4}}},
        {"crowded into one range",
         {0, 1e-9, 2e-9, 3e-9, 100},
         {{1.4e-9, 1e-9}, {1.6e-9, 2e-9}, {60, 100}, {40, 3e-9}, {-1, 0}}},
        {"rounding at the range bounds", {0.1, 0.2, 0.3, 0.7}, {{0.3, 0.3}, {0.30000000000000004, 0.3}, {0.45, 0.3}}},
        {"negative values below the positive ones",
         {2, -3, 0.5, -0.25, 0, -1e-300},
         {{-2, -3}, {-0.2, -0.25}, {-1e-299, -1e-300}, {0.3, 0.5}, {1.5, 2}}},
    };
    for (const Case& c : cases) {
        const NearestValues nearest(c.values);
        for (const auto& [x, expected] : c.asked) EXPECT_EQ(nearest(x), expected) << c.name << " at " << x;
    }
    // As many values as a large mesh has coordinates, sorted digit by digit rather than compared:
    // -1250 to 1249.5 by halves, in no order.
    std::vector<double> many;
    for (int i = 0; i < 5000; ++i) many.push_back(((i * 7919) % 5000 - 2500) * 0.5);
    const NearestValues nearest(many);
    for (const auto& [x, expected] :
         {std::pair{-1000.3, -1000.5}, std::pair{-0.2, 0.0}, std::pair{1249.8, 1249.5}, std::pair{-9999.0, -1250.0}})
        EXPECT_EQ(nearest(x), expected) << "many values at " << x;
}

// An operand whose parts touch overlaps itself once moved: two boxes touching along an edge, with
// points in common or none, or with a corner on the other's edge. Filling the notch beside the
// edge, the first run moves the box instead and is sound.
TEST(GeoPrecision, OperandTouchingItselfDoesNotMove) {
    auto twoBoxes = [](const TaggedMesh& a, const TaggedMesh& b) {
        TaggedMesh m = a;
        m.append(b);
        return m;
    };
    struct Case {
        const char* name;
        TaggedMesh pinched, box;
        double volume;
    };
    const Case cases[] = {
        {"points in common", booleanMeshes(box({0, 2, 1}, {1, 3, 2}), box({1, 2, 2}, {2, 5, 4}, 1), BooleanKind::add),
         box({1, 2, 1}, {2, 3, 2}, 2), 8},
        {"along an edge, no point in common", twoBoxes(box({1, 2, 2}, {3, 4, 5}), box({3, 1, 0}, {5, 2, 4})),
         box({3, 2, 3}, {5, 3, 5}, 1), 24},
        {"corner on an edge", twoBoxes(box({2, 0, 1}, {5, 3, 3}), box({3, 3, 3}, {5, 4, 5})),
         box({1, 1, 1}, {4, 3, 3}, 1), 26},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(problem(c.pinched), "") << c.name;
        const RungCounts before = rungCounts();
        const TaggedMesh filled = booleanMeshes(c.pinched, c.box, BooleanKind::add);
        EXPECT_EQ(problem(filled), "") << c.name;
        EXPECT_NEAR(meshVolume(filled), c.volume, 1e-12) << c.name;
        EXPECT_EQ(filled.rank, ResultRank::sound) << c.name;
        const RungCounts after = rungCounts();
        EXPECT_EQ(after[size_t(Rung::first)] - before[size_t(Rung::first)], 1u) << c.name;
    }
}

// A box whose face lies a rounding out of its plane, its corners beyond the other box, against a
// box at that plane: welded whole, the face meets the other in exact ties, and the first run joins
// them where it used to leave a sheet of void between them.
TEST(GeoPrecision, FaceReachingIntoTheOtherBoxIsWeldedWhole) {
    const std::vector<TaggedMesh> m = readMeshes(std::filesystem::path(QUARVEL_TEST_DATA) / "geo_boolean" /
                                                 "mesh_pair_face_out_of_plane_by_rounding.txt");
    ASSERT_EQ(m.size(), 2u);
    const RungCounts before = rungCounts();
    const TaggedMesh r = booleanMeshes(m[0], m[1], BooleanKind::add);
    EXPECT_EQ(problem(r), "");
    EXPECT_NEAR(meshVolume(r), meshVolume(m[0]) + meshVolume(m[1]), 1e-21);
    EXPECT_EQ(r.rank, ResultRank::sound);
    const RungCounts after = rungCounts();
    EXPECT_EQ(after[size_t(Rung::first)] - before[size_t(Rung::first)], 1u);
}

// The staying operand's coordinates beside a plane of the other's faces across an axis join that
// plane where rounding scattered them (they differ among themselves), and nowhere else: one value
// a rounding off is the weld's to settle, by moving the other operand.
TEST(GeoPrecision, ScatteredFaceJoinsThePlaneOfTheOther) {
    const double reach = 1e-14, off = 0.25e-14;
    const TaggedMesh other = box({0, 0, 0}, {1, 1, 1});
    struct Case {
        const char* name;
        std::vector<Vec3> points, expected;
    };
    const Case cases[] = {
        {"scattered around a face's plane",
         {{0.5, 0.5, 1 - off}, {0.25, 0.75, 1}, {0.75, 0.25, 1 + off}},
         {{0.5, 0.5, 1}, {0.25, 0.75, 1}, {0.75, 0.25, 1}}},
        {"scattered, none in the plane",
         {{0.5, 0.5, 1 - off}, {0.25, 0.75, 1 + off}},
         {{0.5, 0.5, 1}, {0.25, 0.75, 1}}},
        {"one value a rounding off", {{0.5, 0.5, 1 - off}, {0.25, 0.75, 1 - off}}, {}},
        {"out of reach", {{0.5, 0.5, 1 - 5 * off}, {0.25, 0.75, 1}}, {}},
        {"two places would become one", {{0.5, 0.5, 1 - off}, {0.5, 0.5, 1}}, {}},
    };
    for (const Case& c : cases) {
        TaggedMesh m;
        m.points = c.points;
        const std::optional<TaggedMesh> joined = joinedToPlanes(m, other, boxOf(m), boxOf(other), reach);
        EXPECT_EQ(joined ? joined->points : std::vector<Vec3>{}, c.expected) << c.name;
    }
}

// A tool whose end face lies in a face of the body, its points scattered around that plane by a
// unit in the last place or two (cut points of the boolean that made it, each rounded on its own),
// some of them a rounding off one of the body's edges in that plane: the exact run met them as a
// face tilted by a rounding, and left points at one place and folded slivers, at which a file
// written with its corners merged by places is open. The faces now merge cleanly: the difference
// is a clean solid by its points' places, not only by their numbers.
TEST(GeoPrecision, ToolFaceScatteredAroundABodyFaceMergesCleanly) {
    // A pocket whose floor is the plane z = 2, and a prism standing on it across the pocket's
    // wall, one corner a rounding below the floor and a rounding off the floor's diagonal.
    const TaggedMesh pocket =
        booleanMeshes(box({0, 0, 0}, {10, 10, 4}), box({3, 3, 2}, {7, 7, 5}, 1), BooleanKind::subtract);
    TaggedMesh prism;
    prism.points = {{4, std::nextafter(6.0, 7.0), std::nextafter(2.0, 0.0)}, {2, 6.5, 2}, {2.5, 5, 2}};
    for (int k = 0; k < 3; ++k) prism.points.push_back(prism.points[k] + Vec3{0, 0, 3});
    prism.tris = {{0, 2, 1}, {3, 4, 5}, {0, 1, 4}, {0, 4, 3}, {1, 2, 5}, {1, 5, 4}, {2, 0, 3}, {2, 3, 5}};
    prism.origin.assign(prism.tris.size(), 2), prism.faceIDs.assign(prism.tris.size(), 0);
    const std::vector<TaggedMesh> lid =
        readMeshes(std::filesystem::path(QUARVEL_TEST_DATA) / "geo_boolean" / "mesh_pair_groove_end_in_a_ceiling.txt");
    ASSERT_EQ(lid.size(), 2u);
    for (const auto& [name, body, tool] : {std::tuple{"a prism on a pocket's floor", pocket, prism},
                                           std::tuple{"a lid's thread groove ending in its ceiling", lid[0], lid[1]}}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(problem(tool), "");
        const TaggedMesh r = booleanMeshes(body, tool, BooleanKind::subtract);
        EXPECT_EQ(r.rank, ResultRank::sound);
        std::vector<uint32_t> corners;
        for (const auto& t : r.tris) corners.insert(corners.end(), t.begin(), t.end());
        EXPECT_EQ(TolvaKernel::testing::placeCheck(r.points, corners), "ok");
    }
}

// Each boolean rounds new points: its result's precision is worse than its operands'.
TEST(GeoPrecision, GrowsWithEachBoolean) {
    TaggedMesh shape = box({0, 0, 0}, {2, 2, 2});
    double last = precisionOf(shape, boxOf(shape));
    for (int i = 0; i < 3; ++i) {
        shape = booleanMeshes(shape, box({0.5 + i, 0.5, 0.5}, {1.5 + i, 1.5, 3}, 1), BooleanKind::subtract);
        EXPECT_GT(precisionOf(shape, boxOf(shape)), last) << "boolean " << i;
        last = precisionOf(shape, boxOf(shape));
    }
}

} // namespace
