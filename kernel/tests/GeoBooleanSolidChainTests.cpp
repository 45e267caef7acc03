// Chains of booleans on turned boxes, prisms and balls that share faces, caps, corners and
// centres up to rounding: every result closed and index-manifold, volumes adding up. The oracle
// suite runs the same chains with a self-intersection check and holds the stress run.
#include "kernel/tests/support/SolidChains.h"

#include <gtest/gtest.h>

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
    EXPECT_GE(double(first), 0.97 * double(total)) << first << " of " << total << " booleans in their first run";
    EXPECT_GE(double(first + confirmed), 0.995 * double(total))
        << first + confirmed << " of " << total << " booleans in their first run, or it and a near run it confirmed";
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

} // namespace
