// The search tree of the booleans' broad phase: a query reports every box it meets, once, on one
// thread or on many, and in one order whether it starts at the root or at the leaves a box around
// it meets, or passes over branches; searched against another tree or itself, every overlapping pair once; and the boxes
// of large meshes, made in ranges.
#include "kernel/core/Parallel.h"
#include "kernel/geo/engine/Bvh.h"
#include "kernel/geo/engine/EngineInternal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <random>
#include <string>
#include <vector>

using namespace TolvaKernel;
using namespace TolvaKernel::geo;

namespace {

// Boxes at random in a cube of 100, up to 2 on a side; the first tenth at one place, whose codes
// tie and split in the middle.
std::vector<Box> randomBoxes(size_t count) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> place(0, 100), size(0, 2);
    std::vector<Box> boxes(count);
    for (Box& b : boxes) {
        const Vec3 lo{place(random), place(random), place(random)};
        b.add(lo), b.add(lo + Vec3{size(random), size(random), size(random)});
    }
    for (size_t i = 0; i < count / 10; ++i) boxes[i] = boxes[0];
    return boxes;
}

TEST(GeoBvh, QueryMeetsEveryOverlappingBoxOnce) {
    const size_t cores = hardwareThreads();
    // Empty, one leaf, and trees whose keys are made and sorted in one range and in several.
    for (const size_t count : {size_t(0), size_t(3), size_t(1000), size_t(150000)}) {
        const std::vector<Box> boxes = randomBoxes(count);
        Box all, small, none;
        all.add(Vec3{-1, -1, -1}), all.add(Vec3{101, 101, 101});
        small.add(Vec3{40, 40, 40}), small.add(Vec3{45, 43, 41});
        none.add(Vec3{200, 200, 200}), none.add(Vec3{201, 201, 201});
        for (const size_t threads : {size_t(1), cores}) {
            limitThreads(threads);
            const Bvh tree(boxes);
            limitThreads(cores);
            // Past the most leaves asked for, the descent says so: a list cut short would miss
            // boxes. Every box meets `all`, and only the smallest trees have one leaf.
            std::vector<uint32_t> few;
            EXPECT_EQ(tree.leavesMeeting(all, 1, few), count <= 3) << count << " boxes";
            for (const Box& query : {all, small, none, boxes.empty() ? small : boxes[0]}) {
                std::vector<int> met(count, 0);
                tree.query(query, [&](uint32_t i) { ++met[i]; });
                for (size_t i = 0; i < count; ++i)
                    ASSERT_EQ(met[i], boxes[i].overlaps(query) ? 1 : 0) << count << " boxes, box " << i;
                // Among the leaves a box around it meets, the query meets the same boxes in the
                // same order as from the root: the crossing search relies on both.
                Box around = query;
                around.add(query.lo - Vec3{5, 5, 5}), around.add(query.hi + Vec3{5, 5, 5});
                std::vector<uint32_t> leaves, fromRoot, fromLeaves;
                if (!tree.leavesMeeting(around, count, leaves)) ADD_FAILURE() << "more leaves than items";
                tree.query(query, [&](uint32_t i) { fromRoot.push_back(i); });
                tree.queryLeaves(leaves, query, [&](uint32_t i) { fromLeaves.push_back(i); });
                EXPECT_EQ(fromLeaves, fromRoot) << count << " boxes";
                // Searches that meet the items some other way sort them by their places in the
                // order every query meets them.
                const std::vector<uint32_t> place = tree.visitingOrder();
                EXPECT_TRUE(std::is_sorted(fromRoot.begin(), fromRoot.end(),
                                           [&](uint32_t i, uint32_t j) { return place[i] < place[j]; }))
                    << count << " boxes";
                // Passing over the branches wholly beyond x = 50 keeps every box that reaches below
                // it, in the order of the whole query, and nothing the query does not meet.
                std::vector<uint32_t> kept;
                tree.queryKept(query, [](const Box& b) { return b.lo.x < 50; }, [&](uint32_t i) { kept.push_back(i); });
                std::vector<uint32_t> below, keptBelow;
                std::copy_if(fromRoot.begin(), fromRoot.end(), std::back_inserter(below),
                             [&](uint32_t i) { return boxes[i].lo.x < 50; });
                std::copy_if(kept.begin(), kept.end(), std::back_inserter(keptBelow),
                             [&](uint32_t i) { return boxes[i].lo.x < 50; });
                EXPECT_EQ(keptBelow, below) << count << " boxes";
                EXPECT_TRUE(std::includes(fromRoot.begin(), fromRoot.end(), kept.begin(), kept.end(),
                                          [&](uint32_t i, uint32_t j) { return place[i] < place[j]; }))
                    << count << " boxes";
            }
            // The tree keeps boxes of its own: one built from a list gone at once answers alike.
            const Bvh copied{std::vector<Box>(boxes)};
            std::vector<uint32_t> fromCopy, fromTree;
            copied.query(small, [&](uint32_t i) { fromCopy.push_back(i); });
            tree.query(small, [&](uint32_t i) { fromTree.push_back(i); });
            EXPECT_EQ(fromCopy, fromTree) << count << " boxes";
        }
    }
}

// Two trees searched against each other, or one against itself, from pairs of subtrees to share
// out: every two boxes that overlap once, and no others, however many pairs it starts from. A
// fan's boxes all hold one point, so every node pair overlaps.
TEST(GeoBvh, PairsOfSubtreesMeetEveryOverlappingPairOnce) {
    std::vector<Box> fan(200), shifted = randomBoxes(3000);
    for (size_t i = 0; i < fan.size(); ++i) {
        const double turn = 0.0314 * double(i);
        fan[i].add(Vec3{0, 0, 0}), fan[i].add(Vec3{std::cos(turn), std::sin(turn), 0});
    }
    for (Box& b : shifted) b.lo += Vec3{0.5, 0.5, 0.5}, b.hi += Vec3{0.5, 0.5, 0.5};
    const std::vector<Box> none, three = randomBoxes(3), many = randomBoxes(5000);
    struct Case {
        const std::vector<Box>* a;
        const std::vector<Box>* b; // null: a against itself
    };
    for (const auto& [a, b] : {Case{&none, nullptr}, Case{&three, nullptr}, Case{&many, nullptr}, Case{&fan, nullptr},
                               Case{&many, &shifted}, Case{&fan, &many}, Case{&three, &none}}) {
        const Bvh first(*a), second(b ? *b : *a);
        const Bvh& other = b ? second : first;
        const std::vector<Box>& boxesB = b ? *b : *a;
        std::vector<std::pair<uint32_t, uint32_t>> expected;
        for (uint32_t i = 0; i < a->size(); ++i)
            for (uint32_t j = b ? 0 : i + 1; j < boxesB.size(); ++j)
                if ((*a)[i].overlaps(boxesB[j])) expected.push_back({i, j});
        const std::string name = std::to_string(a->size()) + " against " + (b ? std::to_string(b->size()) : "itself");
        for (const size_t atLeast : {size_t(1), size_t(64), size_t(100000)}) {
            std::vector<std::pair<uint32_t, uint32_t>> met;
            for (const auto& [x, y] : first.pairRoots(other, atLeast))
                EXPECT_FALSE(first.pairsUnder(other, x, y, [&](uint32_t i, uint32_t j) {
                    met.push_back(b ? std::pair{i, j} : std::pair<uint32_t, uint32_t>(std::minmax(i, j)));
                    return false;
                }));
            std::sort(met.begin(), met.end());
            EXPECT_EQ(met, expected) << name << ", from " << atLeast << " pairs";
        }
        // A visit that returns true ends the search there.
        if (!expected.empty()) {
            size_t visits = 0;
            EXPECT_TRUE(first.pairsUnder(other, 0, 0, [&](uint32_t, uint32_t) { return ++visits == 3; })) << name;
            EXPECT_EQ(visits, std::min<size_t>(3, expected.size())) << name;
        }
    }
}

// The boxes of a mesh's points and of the points its triangles use, made in several ranges: the
// extremes lie in the first range and in the last, and a point no triangle uses lies outside.
TEST(GeoBvh, BoxesOfLargeMeshesReachEveryRange) {
    TaggedMesh m;
    for (int i = 0; i < 300000; ++i) m.points.push_back({double(i % 1000), double(i / 1000), 0});
    m.points[0] = {-5, 0, 0}, m.points[299999] = {0, 0, 7};
    for (uint32_t t = 0; t + 2 < 299999; t += 3) m.tris.push_back({t, t + 1, t + 2});
    m.points.push_back({100000, 0, 0}); // in no triangle
    Box points, used;
    points.add(Vec3{-5, 0, 0}), points.add(Vec3{100000, 299, 7});
    used.add(Vec3{-5, 0, 0}), used.add(Vec3{999, 299, 0});
    for (const size_t threads : {size_t(1), hardwareThreads()}) {
        limitThreads(threads);
        const Box all = boxOf(m), tris = triangleBox(m);
        EXPECT_EQ(all.lo, points.lo) << threads;
        EXPECT_EQ(all.hi, points.hi) << threads;
        EXPECT_EQ(tris.lo, used.lo) << threads;
        EXPECT_EQ(tris.hi, used.hi) << threads;
    }
}

// A triangle meets a box where no separating axis holds them apart: one whose box overlaps the
// box can still miss it (the long thin triangles of a face cut around many holes), and one with
// no corner inside can pass through it. Far from the origin, a touch must still count.
TEST(GeoBvh, TriangleMeetsBoxUnlessAnAxisHoldsThemApart) {
    Box unit;
    unit.add(Vec3{0, 0, 0}), unit.add(Vec3{1, 1, 1});
    struct Case {
        const char* what;
        Vec3 a, b, c;
        bool meets;
    } cases[] = {
        {"a corner inside", {0.5, 0.5, 0.5}, {3, 0, 0}, {0, 3, 0}, true},
        {"through it, no corner inside", {-1, 0.5, -1}, {2, 0.5, -1}, {0.5, 0.5, 3}, true},
        {"touching a corner", {1, 1, 1}, {2, 1, 1}, {1, 2, 1}, true},
        {"touching along a face", {-1, -1, 1}, {3, -1, 1}, {-1, 3, 1}, true},
        {"a thin diagonal passing by", {-5, 2, 0.5}, {2, -5, 0.5}, {2.1, -5, 0.5}, false},
        {"its plane beyond the corner", {3, 0, 0}, {0, 3, 0}, {0, 0, 3.1}, false},
        {"its plane through the corner", {3, 0, 0}, {0, 3, 0}, {0, 0, 3}, true},
        {"above it", {0, 0, 1.5}, {1, 0, 1.5}, {0, 1, 1.5}, false},
        {"a segment through it", {-1, -1, -1}, {2, 2, 2}, {2, 2, 2}, true},
        {"a segment passing by a corner", {2.2, 0, 0.5}, {0, 2.2, 0.5}, {0, 2.2, 0.5}, false},
    };
    for (const Vec3 shift : {Vec3{0, 0, 0}, Vec3{1e6, -1e6, 1e6}}) {
        Box moved;
        moved.add(unit.lo + shift), moved.add(unit.hi + shift);
        for (const Case& k : cases)
            EXPECT_EQ(moved.meetsTriangle(k.a + shift, k.b + shift, k.c + shift), k.meets)
                << k.what << " at " << shift.x;
    }
}

} // namespace
