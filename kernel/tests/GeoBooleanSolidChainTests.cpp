// Chains of booleans on turned boxes, prisms and balls that share faces, caps, corners and
// centres up to rounding: every result closed and index-manifold, volumes adding up. The oracle
// suite runs the same chains with a self-intersection check and holds the stress run.
#include "kernel/core/DisjointSetsInternal.h"
#include "kernel/tests/support/SolidChains.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <string>

using namespace TolvaKernel;
using namespace TolvaKernel::geo;
using namespace TolvaKernel::geo::fixtures;

namespace {

// Welded to their precision, almost every boolean of the chains ends with its first run; the rest
// of the ladder is a fallback.
TEST(GeoBooleanSolidChains, TurnedSolidsOnASharedGrid) {
    const RungCounts before = rungCounts();
    for (unsigned seed : quickSolidChainSeeds()) {
        std::mt19937 rng(seed);
        const auto failure = solidChainFailure(randomSolidChain(rng, quickSolidChainSteps));
        EXPECT_FALSE(failure) << "seed " << seed << " " << failure->what();
    }
    const RungCounts after = rungCounts();
    uint64_t total = 0;
    for (size_t i = 0; i < after.size(); ++i) total += after[i] - before[i];
    auto taken = [&](Rung rung) { return after[size_t(rung)] - before[size_t(rung)]; };
    const uint64_t first = taken(Rung::first), confirmed = taken(Rung::nearConfirmed);
    EXPECT_GE(double(first), 0.998 * double(total)) << first << " of " << total << " booleans in their first run";
    EXPECT_GE(double(first + confirmed), 0.999 * double(total))
        << first + confirmed << " of " << total << " booleans in their first run, or it and a near run it confirmed";
}

// Boxes of a turned grid whose faces lie a rounding apart where their corners are not shared. Two
// lying against each other on part of a face: the union's exact run keeps a sheet of void between
// them, which its clean-up joins, keeping the run's volume: no second run. The intersection and
// the differences are sound in their first run, though a near run would have settled near ties
// there against the exact signs. Two overlapping far from the origin, one corner in common: the
// difference's exact run keeps faces lying on each other as layers, which its clean-up resolves,
// again at the run's volume. Three scaled by 0.001, two apart as one operand: the union's exact run
// keeps layers a rounding apart that close only resolved as sheets are (a crossing beside a corner
// taken as the corner, slivers of rounding width dropped).
TEST(GeoBooleanSolidChains, BoxesAgainstEachOtherOnATurnedGridEndEarly) {
    struct Pair {
        const char* file;
        double common; // the intersection's volume
    };
    for (const Pair& pair : {Pair{"mesh_pair_turned_boxes_a_rounding_apart.txt", 0},
                             Pair{"mesh_pair_turned_boxes_sharing_a_corner.txt", 2},
                             Pair{"mesh_pair_turned_boxes_scaled_down.txt", 1e-9}}) {
        const std::vector<TaggedMesh> m =
            readMeshes(std::filesystem::path(QUARVEL_TEST_DATA) / "geo_boolean" / pair.file);
        ASSERT_EQ(m.size(), 2u);
        struct Case {
            const char* name;
            const TaggedMesh &a, &b;
            BooleanKind kind;
            double volume;
        };
        const double va = meshVolume(m[0]), vb = meshVolume(m[1]);
        const Case cases[] = {{"union", m[0], m[1], BooleanKind::add, va + vb - pair.common},
                              {"intersection", m[0], m[1], BooleanKind::intersect, pair.common},
                              {"difference", m[0], m[1], BooleanKind::subtract, va - pair.common},
                              {"reversed difference", m[1], m[0], BooleanKind::subtract, vb - pair.common}};
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(pair.file) + ", " + c.name);
            const RungCounts before = rungCounts();
            const TaggedMesh r = booleanMeshes(c.a, c.b, c.kind);
            const RungCounts after = rungCounts();
            EXPECT_EQ(problem(r), "");
            EXPECT_EQ(r.rank, ResultRank::sound);
            EXPECT_EQ(overlappingLayers(r, std::vector<bool>(r.points.size(), true)), Layering::none);
            EXPECT_NEAR(meshVolume(r), c.volume, 1e-12 * (va + vb));
            EXPECT_EQ(after[size_t(Rung::first)] - before[size_t(Rung::first)], 1u);
        }
    }
}

// A 1×3×4 box less a 24-sided prism through it, flush with two of its faces, united with the box
// again is the box. Its faces and the holed ones lie a rounding apart where the prism's cap points
// are; turned so those faces stand near upright, seen edge-on from above, the engine meets no
// near ties there and used to keep both layers.
TEST(GeoBooleanSolidChains, HoledBoxUnitedWithTheBoxIsTheBox) {
    struct Case {
        Vec3 axis;
        double angle;
    };
    for (const Case& c : {Case{{0, 0, 1}, 0}, Case{{0, 0, 1}, 0.01}, Case{{-0.434, 0.818, -0.491}, 8e-4}}) {
        const SolidStep box{BooleanKind::add, SolidStep::box, {0, 1, 0, 1, 4, 4}, 0, c.axis, c.angle, {}};
        const SolidStep prism{BooleanKind::subtract, SolidStep::prism, {1.5, 1, 0, 0.4, 1, 24}, 1, c.axis, c.angle, {}};
        const TaggedMesh holed = numberedAsOneOperand(booleanMeshes(box.mesh(0), prism.mesh(1), BooleanKind::subtract));
        const TaggedMesh r = booleanMeshes(holed, box.mesh(1), BooleanKind::add);
        EXPECT_EQ(problem(r), "") << c.angle;
        EXPECT_NEAR(meshVolume(r), 12, 1e-9) << c.angle;
        EXPECT_EQ(overlappingLayers(r, std::vector<bool>(r.points.size(), true)), Layering::none) << c.angle;
    }
}

// A prism and a box standing on its base, united, cut and intersected, both turned a little about
// assorted axes (the base then often stands near upright): where the box's corners lie a rounding
// off the base plane, no decision of the run was a near tie (heights over a steep plane are none),
// so the result was never looked at for layers, and one boolean in ten kept a sheet between the
// bases.
TEST(GeoBooleanSolidChains, BoxOnAPrismsBaseTurnedALittle) {
    std::mt19937 rng(1);
    std::uniform_real_distribution<double> u(-1, 1);
    for (int variant = 0; variant < 20; ++variant) {
        const Vec3 axis{u(rng), u(rng), u(rng)};
        const double angle = std::pow(10.0, -1 - 1.5 * (u(rng) + 1)); // 1e-4 to 1e-1
        const int axes = int(rng() % 3);
        const Vec3 offset{u(rng), u(rng), u(rng)};
        const SolidStep prism{BooleanKind::add, SolidStep::prism, {2.5, 3, 1, 1.5, 3, 16}, axes, axis, angle, offset};
        const SolidStep box{BooleanKind::subtract, SolidStep::box, {2, 1, 1, 3, 4, 3}, axes, axis, angle, offset};
        for (const Frame& frame : {Frame{}, frameNamed("large")}) {
            const TaggedMesh a = numberedAsOneOperand(frame(prism.mesh(0))), b = frame(box.mesh(1));
            for (const BooleanKind kind : {BooleanKind::add, BooleanKind::subtract, BooleanKind::intersect}) {
                const TaggedMesh r = booleanMeshes(a, b, kind);
                SCOPED_TRACE("variant " + std::to_string(variant) + " scale " + std::to_string(frame.scale) + " kind " +
                             std::to_string(int(kind)));
                EXPECT_EQ(problem(r), "");
                EXPECT_EQ(r.rank, ResultRank::sound);
                EXPECT_EQ(overlappingLayers(r, std::vector<bool>(r.points.size(), true)), Layering::none);
            }
        }
    }
}

// The shape a chain builds before its last step, placed in `frame` and numbered as `numbers` says.
TaggedMesh shapeBeforeLastStep(const SolidChain& chain, const Frame& frame, ShapeNumbers numbers) {
    TaggedMesh shape;
    for (size_t step = 0; step + 1 < chain.size(); ++step) {
        if (numbers == ShapeNumbers::asCaller) shape = numberedAsOneOperand(std::move(shape));
        shape = booleanMeshes(shape, frame(chain[step].mesh(1)), chain[step].op);
    }
    return numbers == ShapeNumbers::asCaller ? numberedAsOneOperand(std::move(shape)) : shape;
}

// A corner of the shape, where a prism met a box, lies on a face of the next box, two of its
// edges running along that face. Such an edge meets the face where the motion carries its ends
// apart, and the motion of the corner runs along the face but for the rounding of the vertex
// normals' grid: taken as an offset, that rounding put both cuts some 4e-9 of the part's size from
// the corner, and the fold they left made every run of the intersection with a ball there keep a
// sheet, so that it was handed out flawed.
TEST(GeoBooleanSolidChains, CutsOfEdgesAlongAFaceMeetAtTheirCorner) {
    const SolidChain chain =
        readSolidChain(std::filesystem::path(QUARVEL_TEST_DATA) / "geo_boolean/solid_chain_large_200510.txt");
    ASSERT_EQ(chain.size(), 5u);
    for (const Frame& frame : {Frame{}, frameNamed("large")}) {
        const TaggedMesh shape = shapeBeforeLastStep(chain, frame, ShapeNumbers::kept);
        const TaggedMesh r = booleanMeshes(shape, frame(chain.back().mesh(1)), chain.back().op);
        EXPECT_EQ(problem(r), "") << frame.scale;
        EXPECT_EQ(r.rank, ResultRank::sound) << frame.scale;
    }
}

// A prism less the shape a chain built before it, whose faces lie a rounding off the prism's, as
// built and moved by (1000, 1000, 1000): closed, with nothing lying on anything, of its volume.
// - The same prism cut by two balls: between the balls, its faces lie a rounding inside the prism's
//   upright faces, turned about its edges, where the near run meets no near ties. Moved, two such
//   sheets touch along an edge and rounding lays one flat, so that no run of the operands as given
//   closes; the tiny turn's first run kept the sheets, which snapping back laid into a wall, and
//   was handed out flawed.
// - The prism's intersection with a ball, less which the prism came from a large turn. Moved,
//   snapping that back reached coordinates of the operands 1e-4 away, and the change of volume it
//   made (3e-7 of the result) passed as rounding against the largest coordinate.
TEST(GeoBooleanSolidChains, PrismLessTheShapeCutFromIt) {
    for (const char* file : {"solid_chain_moved_511489.txt", "solid_chain_moved_902705.txt"}) {
        const SolidChain chain = readSolidChain(std::filesystem::path(QUARVEL_TEST_DATA) / "geo_boolean" / file);
        ASSERT_GE(chain.size(), 2u) << file;
        for (const Frame& frame : {Frame{}, frameNamed("moved")}) {
            const TaggedMesh shape = shapeBeforeLastStep(chain, frame, ShapeNumbers::asCaller);
            const TaggedMesh prism = frame(chain.back().mesh(1));
            const TaggedMesh r = booleanMeshes(prism, shape, BooleanKind::subtract);
            const double expected =
                frame.volume(prism) - frame.volume(booleanMeshes(shape, prism, BooleanKind::intersect));
            SCOPED_TRACE(std::string(file) + (frame.offset.x != 0 ? " moved" : " as built"));
            EXPECT_EQ(problem(r), "");
            EXPECT_NE(r.rank, ResultRank::flawed);
            EXPECT_EQ(overlappingLayers(r, std::vector<bool>(r.points.size(), true)), Layering::none);
            EXPECT_NEAR(frame.volume(r), expected, 1e-9 * frame.volume(prism));
        }
    }
}

// Two prisms touching along an edge and a box face passing through that edge, less the first
// prism: the first run keeps a sheet in the plane of the prism's face, which the second prism's
// face continues beyond the edge. Resolving that plane joined both faces into triangles across the
// edge, which the box face then crossed by 0.03 (the prism is 1 wide), and the result was handed
// out as sound. Resolved planes that cross the rest are refused; the near run gives the difference.
TEST(GeoBooleanSolidChains, ShapeLessAPrismItTouchesAlongAnEdge) {
    const SolidChain chain =
        readSolidChain(std::filesystem::path(QUARVEL_TEST_DATA) / "geo_boolean/solid_chain_built_1035374.txt");
    ASSERT_EQ(chain.size(), 6u);
    const TaggedMesh shape = shapeBeforeLastStep(chain, Frame{}, ShapeNumbers::asCaller);
    const TaggedMesh prism = chain.back().mesh(1);
    const TaggedMesh r = booleanMeshes(shape, prism, BooleanKind::subtract);
    EXPECT_EQ(problem(r), "");
    EXPECT_EQ(r.rank, ResultRank::sound);
    EXPECT_FALSE(crossesAtPoints(r, std::vector<bool>(r.points.size(), true)));
    EXPECT_NEAR(meshVolume(r), meshVolume(shape) - meshVolume(booleanMeshes(shape, prism, BooleanKind::intersect)),
                1e-9 * meshVolume(shape));
}

// How many shells, joined by their edges, the mesh has.
size_t shellCount(const TaggedMesh& m) {
    SmallestRootSets<uint32_t> shells(m.tris.size());
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> firstAlong;
    for (uint32_t t = 0; t < m.tris.size(); ++t)
        for (size_t k = 0; k < 3; ++k) {
            const auto [at, added] = firstAlong.emplace(std::minmax(m.tris[t][k], m.tris[t][(k + 1) % 3]), t);
            if (!added) shells.unite(at->second, t);
        }
    size_t count = 0;
    for (uint32_t t = 0; t < m.tris.size(); ++t) count += shells.find(t) == t;
    return count;
}

// A prism united with itself as a chain rebuilt it, moved by (1000, 1000, 1000), its numbers kept:
// a ball less the prism, united with it and cut back to it. That shape's top face held triangles
// of no area along a line; the union's clean-up left four of them as a closed shell of no volume
// lying on the face and touching it at one corner, whose long side a triangle of the face, tilted
// by rounding, met, and the result was handed out as sound. The union is one shell.
TEST(GeoBooleanSolidChains, PrismUnitedWithItselfRebuiltIsOneShell) {
    const SolidChain chain =
        readSolidChain(std::filesystem::path(QUARVEL_TEST_DATA) / "geo_boolean/solid_chain_moved_713663.txt");
    ASSERT_EQ(chain.size(), 5u);
    const Frame frame = frameNamed("moved");
    const TaggedMesh shape = shapeBeforeLastStep(chain, frame, ShapeNumbers::kept);
    const TaggedMesh r = booleanMeshes(shape, frame(chain.back().mesh(1)), chain.back().op);
    EXPECT_EQ(problem(r), "");
    EXPECT_EQ(shellCount(r), 1u);
}

} // namespace
