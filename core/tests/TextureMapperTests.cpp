/*
 * Tests how a texture pattern becomes a height at a point on a shape. TextureMapper::make keeps
 * mappings indexed by face, and height() takes a face index, a point and a normal. A round face
 * wraps the pattern a whole number of times, a flat one lays it along its plane, and an index the
 * shape does not have falls back to projections weighted by the normal. The noise test uses that
 * fallback, with face 99, to sample patterns at plain x and y coordinates.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/surface/TextureMapper.h"
#include "core/tests/PrintShapes.h"

using namespace TolvaCore;
using TolvaKernel::Plane;
using TolvaKernel::Vec3;

namespace {

SurfaceTexture textureOf(TexturePattern pattern, double scale = 3, double rotation = 0, int seed = 1) {
    SurfaceTexture t;
    t.pattern = pattern;
    t.scale = scale;
    t.rotation = rotation;
    t.seed = seed;
    return t;
}

// Takes the repeats from the first face mapped as a cylinder. A result of 0 means there was none,
// which no case expects.
double repeatsAround(double radius, double scale) {
    const auto cylinder = TolvaKernel::Kernel::cylinder(radius, 2, Plane::xy());
    const auto mapper = TextureMapper::make(*cylinder, textureOf(TexturePattern::ribs, scale));
    for (const auto& m : mapper.mappings)
        if (const auto* round = std::get_if<TextureMapper::Cylinder>(&m)) return round->repeats;
    return 0;
}

} // namespace

TEST(TextureMapper, RoundFacesGetWholeRepeats) {
    struct Case {
        double radius, scale, repeats;
    };
    // The count is the circumference over the scale, rounded, but at least 1: 2π × 10 / 3 = 20.94
    // gives 21, and 2π × 0.1 / 3 = 0.21 gives 1. A scale of 0 counts as 0.01, so 0.628 / 0.01 =
    // 62.8 gives 63.
    const Case cases[] = {{10, 3, 21}, {10, -3, 21}, {0.1, 3, 1}, {0.1, 0, 63}};
    for (const Case& c : cases) EXPECT_EQ(repeatsAround(c.radius, c.scale), c.repeats) << c.radius << " " << c.scale;
}

TEST(TextureMapper, FlatFacesRepeatAlongTheirPlane) {
    const auto box = PrintShapes::box({}, {20, 20, 5});
    int top = -1;
    for (int f = 0; f < box->faceCount(); ++f)
        if (box->propsOfFace(f)->normal.z > 0.999) top = f;
    const Plane plane = *box->plane(top);
    const Vec3 n{0, 0, 1};
    // Here x and y are coordinates in the face's own plane, so the expected heights do not depend
    // on where that plane has its origin.
    auto at = [&](const SurfaceTexture& t, double x, double y) {
        return TextureMapper::make(*box, t).height(top, plane.point({x, y}), n);
    };
    const auto straight = textureOf(TexturePattern::knurlStraight);
    // One repeat is 3 wide: going from 0.4 to 3.4 lands on the same height, and the change in y
    // runs along the ridges.
    EXPECT_NEAR(at(straight, 0.4, 1), at(straight, 3.4, 7), 1e-12);
    EXPECT_NEAR(at(straight, 0, 0), 1 - 2 * 0.5, 1e-12);
    // Half a repeat from the groove at 0 is the top of the ridge.
    EXPECT_NEAR(at(straight, 1.5, 0), 1, 1e-12);
    // Negative scales act as their size; a quarter turn lays the ridges along the other axis.
    EXPECT_NEAR(at(textureOf(TexturePattern::knurlStraight, -3), 1.5, 0), 1, 1e-12);
    EXPECT_NEAR(at(textureOf(TexturePattern::knurlStraight, 3, 90), 0, 1.5), 1, 1e-12);
    EXPECT_NEAR(at(textureOf(TexturePattern::knurlStraight, 3, 90), 1.5, 0), 0, 1e-12);
    // A scale of 0 acts as 0.01 mm.
    EXPECT_NEAR(at(textureOf(TexturePattern::knurlStraight, 0), 0.005, 0.3), 1, 1e-9);
}

TEST(TextureMapper, OtherFacesBlendThreeProjections) {
    const auto box = PrintShapes::box({}, {20, 20, 5});
    const auto texture = textureOf(TexturePattern::knurlStraight);
    const auto mapper = TextureMapper::make(*box, texture);
    const Vec3 p{1.5, 0.2, 4.5};
    // A face the shape does not have is projected from three sides.
    EXPECT_NEAR(mapper.height(99, p, {0, 0, 2}), mapper.sampler.at(p.x / 3, p.y / 3), 1e-12);
    // Only the direction of the normal counts, not its length. Along x the pattern is read from y
    // and z, divided by the scale of 3.
    EXPECT_NEAR(mapper.height(-1, p, {2, 0, 0}), mapper.sampler.at(p.y / 3, p.z / 3), 1e-12);
    // A zero normal gives the projections no weights; the height is then 0, not NaN.
    EXPECT_EQ(mapper.height(99, p, {0, 0, 0}), 0);
    const double half = mapper.height(99, p, {1, 0, 1});
    // The normal leans equally to x and z, so each projection counts for half.
    EXPECT_NEAR(half, (mapper.sampler.at(p.y / 3, p.z / 3) + mapper.sampler.at(p.x / 3, p.y / 3)) / 2, 1e-12);
}

TEST(TextureMapper, NoisePatternsFollowTheSeed) {
    const auto box = PrintShapes::box({}, {20, 20, 5});
    for (TexturePattern pattern : {TexturePattern::voronoi, TexturePattern::woodGrain, TexturePattern::leather,
                                   TexturePattern::stone, TexturePattern::hammered, TexturePattern::sand}) {
        // Seeds below 0 act as 0, so this mapper must match the next one exactly.
        const auto negative = TextureMapper::make(*box, textureOf(pattern, 3, 0, -5));
        const auto zero = TextureMapper::make(*box, textureOf(pattern, 3, 0, 0));
        const auto other = TextureMapper::make(*box, textureOf(pattern, 3, 0, 2));
        double spread = 0, seedChange = 0;
        const double first = zero.height(99, {0.1, 0.1, 0}, {0, 0, 1});
        // The samples run to about 14.4 by 20.7, several repeats of 3, so a pattern that is
        // constant or ignores its seed shows up.
        for (int i = 0; i < 40; ++i) {
            const Vec3 p{0.37 * i, 0.53 * i, 0};
            const double h = zero.height(99, p, {0, 0, 1});
            EXPECT_EQ(negative.height(99, p, {0, 0, 1}), h) << rawValue(pattern);
            EXPECT_GE(h, 0);
            EXPECT_LE(h, 1);
            spread = std::max(spread, std::abs(h - first));
            seedChange = std::max(seedChange, std::abs(other.height(99, p, {0, 0, 1}) - h));
        }
        EXPECT_GT(spread, 0.05) << rawValue(pattern);
        EXPECT_GT(seedChange, 0.05) << rawValue(pattern);
    }
}

TEST(TextureMapper, RoundFacesCloseUpAtTheSeam) {
    const auto cylinder = TolvaKernel::Kernel::cylinder(10, 2, Plane::xy());
    int side = -1;
    for (int f = 0; f < cylinder->faceCount(); ++f)
        if (cylinder->cylinder(f)) side = f;
    const auto mapper = TextureMapper::make(*cylinder, textureOf(TexturePattern::knurlStraight));
    const auto& round = std::get<TextureMapper::Cylinder>(mapper.mappings[side]);
    // Just either side of the seam (opposite x) the pattern meets itself.
    const double eps = 1e-7;
    // The two points are only 2e-6 mm apart but lie almost half a turn from x in opposite
    // directions, so equal heights mean there is no step where the wrap closes.
    const Vec3 a = round.origin + round.x * (-10 * std::cos(eps)) + round.y * (10 * std::sin(eps));
    const Vec3 b = round.origin + round.x * (-10 * std::cos(eps)) - round.y * (10 * std::sin(eps));
    EXPECT_NEAR(mapper.height(side, a, a - round.origin), mapper.height(side, b, b - round.origin), 1e-4);
}
