/*
 * Compares surface heights with values worked out by hand. The pattern tests go through at(),
 * which calls patternHeight with one fixed pair of noise sources, so a pattern, u and v alone
 * decide the result. The remaining tests cover the ripple of SurfaceWaves and the equality and
 * hashing of SurfaceFinish, which holds either a texture or waves.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "core/surface/PatternHeight.h"
#include "core/surface/SurfaceFinish.h"
#include "core/surface/SurfaceWaves.h"

using namespace TolvaCore;
using std::numbers::pi;

namespace {

// Fixed seeds keep the noise-based patterns the same from run to run.
const GradientNoise noise = GradientNoise::make(1);
const CellNoise cells{8, 0.9};

double at(TexturePattern pattern, double u, double v) { return patternHeight(pattern, u, v, noise, cells); }

} // namespace

TEST(PatternHeight, KnownPointsOfThePatterns) {
    using P = TexturePattern;
    struct Case {
        P pattern;
        double u, v, height;
    };
    const Case cases[] = {
        {P::dots, 0.5, 0.5, 1},
        {P::dots, 0, 0, 0},
        {P::ribs, 0.5, 0.3, 1},
        {P::ribs, 0, 0.3, 0},
        {P::knurlDiamond, 0.5, 0, 1},
        {P::knurlDiamond, 0, 0, 0},
        {P::knurlStraight, 0.5, 0.7, 1},
        {P::knurlStraight, 1, 0.7, 0},
        {P::bricks, 0.3, 0.5, 0},
        {P::bricks, 0.5, 0.25, 1},
        // The row above is shifted by half a brick: its joint falls where the row below is solid.
        {P::bricks, 0.5, 0.75, 0},
        {P::bricks, 0, 0.75, 1},
        {P::hexagons, 0, 0, 0},
        {P::hexagons, 0.5, 0, 1},
        {P::waves, 0.25, 0, 1},
        {P::waves, 0.75, 0, 0},
        // Cell indices of negative points: -1 is odd, and carbon's pair index truncates toward zero.
        {P::carbon, -0.1, 0.2, 0.3 + 0.7 * std::sin(0.8 * pi)},
        {P::weave, -0.1, 0.2, 0.35 + 0.65 * std::sin(0.8 * pi) * (0.6 + 0.4 * std::sin(0.4 * pi))},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(at(c.pattern, c.u, c.v), c.height, 1e-9) << rawValue(c.pattern) << " at " << c.u << ", " << c.v;
}

TEST(PatternHeight, ScalesTakeTheUpperRowFirst) {
    // Row 0's disc at (0, 0) is also nearer than 0.62, but row 1's disc at (0.5, 0.5) covers it.
    const double dist = std::hypot(0.25, 0.05);
    // A smoothstep from 0.25 at the disc's centre to 1 at its rim: dist is about 0.255, t about
    // 0.411, the step about 0.368, and 0.25 + 0.75 * 0.368 gives the 0.526 checked below.
    const double t = dist / 0.62;
    EXPECT_NEAR(at(TexturePattern::scales, 0.25, 0.55), 0.25 + 0.75 * t * t * (3 - 2 * t), 1e-12);
    EXPECT_NEAR(at(TexturePattern::scales, 0.25, 0.55), 0.526, 1e-3);
}

TEST(PatternHeight, EveryPatternStaysInRange) {
    for (TexturePattern pattern : allTexturePatterns) {
        // Wood grain may overshoot the range 0 to 1 by 0.05 on either side; the other patterns get
        // no allowance.
        const double slack = pattern == TexturePattern::woodGrain ? 0.05 : 0;
        for (int i = -20; i <= 20; ++i)
            for (int j = -20; j <= 20; ++j) {
                const double h = at(pattern, i * 0.173, j * 0.137);
                EXPECT_GE(h, -slack) << rawValue(pattern);
                EXPECT_LE(h, 1 + slack) << rawValue(pattern);
            }
    }
}

TEST(PatternHeight, PointsOutsideTheDomainHaveHeightZero) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    // The last two points are finite, but too large for a 64-bit cell index.
    const double points[][2] = {{nan, 0}, {0, inf}, {-inf, 0.5}, {1e300, 0.5}, {0.5, -1e19}};
    for (TexturePattern pattern : allTexturePatterns)
        for (const auto& p : points) EXPECT_EQ(at(pattern, p[0], p[1]), 0) << rawValue(pattern);
}

TEST(SurfaceWaves, RippleProfile) {
    SurfaceWaves waves;
    waves.phase = 30;
    // The phase is in degrees: the sine of 30° is 0.5, times the default amplitude of 0.8.
    EXPECT_NEAR(waves.height(0), 0.8 * 0.5, 1e-12);
    waves.phase = 90;
    // Distance 8 is a whole number of default wavelengths, so the sine is 1 again and only the
    // damping shows: 0.8 * exp(-0.2), about 0.655.
    EXPECT_NEAR(waves.height(8), 0.8 * std::exp(-8.0 / 40), 1e-12);
    // A decay of zero or less means no damping, so the crest 800 away keeps its full height.
    waves.decay = 0;
    EXPECT_NEAR(waves.height(800), 0.8, 1e-9);
    waves.decay = -3;
    EXPECT_NEAR(waves.height(800), 0.8, 1e-9);
    waves.wavelength = 0;
    waves.phase = 0;
    // Wavelength 0 acts as 0.01: 0.0025 is a quarter of that, which is the first crest.
    EXPECT_NEAR(waves.height(0.0025), 0.8, 1e-9);
}

TEST(SurfaceFinish, EqualFinishesHashEquallyAndCasesDiffer) {
    SurfaceTexture texture;
    SurfaceWaves waves;
    const SurfaceFinish a{texture}, b{texture}, c{waves};
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<SurfaceFinish>{}(a), std::hash<SurfaceFinish>{}(b));
    EXPECT_NE(a, c);
    // One changed field has to be enough to change the hash.
    texture.seed = 2;
    EXPECT_NE(std::hash<SurfaceFinish>{}(a), std::hash<SurfaceFinish>{}(SurfaceFinish{texture}));
}
