// Chains of booleans on turned boxes, prisms and balls that share faces, caps, corners and
// centres up to rounding: every result closed and index-manifold, volumes adding up. The oracle
// suite runs the same chains with a self-intersection check and holds the stress run.
#include "kernel/tests/support/SolidChains.h"

#include <gtest/gtest.h>

using namespace TolvaKernel::geo::fixtures;

namespace {

TEST(GeoBooleanSolidChains, TurnedSolidsOnASharedGrid) {
    for (unsigned seed : quickSolidChainSeeds()) {
        std::mt19937 rng(seed);
        const auto failure = solidChainFailure(randomSolidChain(rng, quickSolidChainSteps));
        EXPECT_FALSE(failure) << "seed " << seed << " " << failure->what();
    }
}

} // namespace
