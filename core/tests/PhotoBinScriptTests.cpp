// The bin script of traced outlines runs through the script runner and builds.
#include "core/exchange/PhotoOutline.h"
#include "core/regen/Regenerator.h"
#include "core/script/ScriptRunner.h"

#include <gtest/gtest.h>

namespace TolvaCore {
namespace {

PhotoOutline::Outline rect(TolvaKernel::Vec2 lo, TolvaKernel::Vec2 hi) { return {lo, {hi.x, lo.y}, hi, {lo.x, hi.y}}; }

// The volume of the one body the bin script of `outlines` builds, every step sound.
double binVolume(const std::vector<PhotoOutline::Outline>& outlines) {
    const Project project = ScriptRunner::run(PhotoOutline::bin(outlines, 15, 4).source);
    Regenerator regenerator;
    const RegenResult result = regenerator.evaluate(project);
    for (const auto& [step, status] : result.status) EXPECT_TRUE(status.is<FeatureStatus::Ok>()) << project[step]->name;
    EXPECT_EQ(result.bodies.size(), 1u);
    return result.bodies.empty() ? 0.0 : result.bodies[0].shape->volume();
}

TEST(PhotoBinScript, RunsAndCutsAPocketForEachOutline) {
    const double plain = binVolume({});
    const double pocketed = binVolume({rect({0, 0}, {10, 4}), rect({20, 0}, {30, 4})});
    EXPECT_GT(plain, 0);
    // Two pockets of 10 × 4 and 15 mm deep at least, notches besides.
    EXPECT_LT(pocketed, plain - 2 * 10 * 4 * 15);
}

} // namespace
} // namespace TolvaCore
