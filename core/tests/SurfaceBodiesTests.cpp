/*
 * Checks the volumes of the solids and slabs built on a flat height field, and that a slab without
 * a positive thickness is refused.
 */
#include <gtest/gtest.h>

#include "core/surface/SurfaceBodies.h"
#include "core/tests/Failure.h"
#include "kernel/core/Shape.h"

using namespace TolvaCore;
using TolvaKernel::Plane;

namespace {

// Three samples 1 apart by two samples 2 apart, so a body of even height h has the volume 4 × h.
const HeightField flat{3, 2, {1, 2}, std::vector<double>(6, 0)}; // 2 × 2 mm

double volume(const SurfaceBodyMode& mode) {
    return SurfaceBodies::body(flat, mode, Plane::xy(), {0, 0}, SurfaceBodies::builderTolerance)->volume();
}

} // namespace

TEST(SurfaceBodies, SolidsStandOnABaseOfAtLeastAHundredthMillimetre) {
    EXPECT_NEAR(volume({SurfaceBodyMode::Solid{0}}), 4 * 0.01, 1e-9);
    EXPECT_NEAR(volume({SurfaceBodyMode::Solid{3}}), 4 * 3, 1e-9);
}

TEST(SurfaceBodies, ThicknessMakesASlabOnTheChosenSide) {
    for (const ThicknessSide side : allThicknessSides)
        EXPECT_NEAR(volume({SurfaceBodyMode::Thickness{1.5, side}}), 4 * 1.5, 1e-6) << rawValue(side);
    // NaN is listed because it compares false with everything: a plain test for d <= 0 would let
    // it through.
    for (const double d : {0.0, -1.0, std::nan("")})
        EXPECT_EQ(failureMessage([&] {
                      volume({SurfaceBodyMode::Thickness{d, ThicknessSide::both}});
                  }),
                  "The thickness must be more than 0.");
}
