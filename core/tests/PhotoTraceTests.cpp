#include "core/exchange/PhotoOutlineInternal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace TolvaCore;
using namespace TolvaCore::PhotoOutline;
using TolvaKernel::Vec2;

namespace {

const std::string darkMessage =
    "Most of the sheet looks dark: the photo may be too dark, or the paper is not white. "
    "Lay the paper flat on a dark surface, the whole sheet in the photo, and take it from above.";

/// A portrait A4 sheet as flattened: white paper with whatever `ink` marks, in mm from the centre.
Sheet a4(const std::function<bool(Vec2)>& ink = {}, uint8_t paper = 255, uint8_t dark = 0) {
    Sheet s{848, 1200, {}, {}, false, Paper::a4};
    s.pixels.assign(size_t(s.width) * s.height, paper);
    if (ink)
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x) {
                const Vec2 mm{210.0 * (x + 0.5) / s.width - 105, 148.5 - 297.0 * (y + 0.5) / s.height};
                if (ink(mm)) s.pixels[size_t(y) * s.width + x] = dark;
            }
    return s;
}

auto disc(Vec2 c, double r) {
    return [=](Vec2 p) { return distance(p, c) <= r; };
}
auto square(Vec2 c, double half) {
    return [=](Vec2 p) { return std::abs(p.x - c.x) <= half && std::abs(p.y - c.y) <= half; };
}

Vec2 extent(const Outline& o) {
    Vec2 lo = o[0], hi = o[0];
    for (Vec2 p : o) lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)}, hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    return hi - lo;
}

} // namespace

TEST(PhotoTrace, BlankAndDarkSheets) {
    const Traced blank = trace(a4(), {});
    EXPECT_TRUE(blank.outlines.empty());
    EXPECT_EQ(blank.dropped, 0);
    EXPECT_EQ(blank.size, (Vec2{210, 297}));
    // Dark stripes 7 pixels wide with 2 white pixels between: the paper still shows in every tile.
    Sheet dark = a4();
    for (size_t k = 0; k < dark.pixels.size(); ++k)
        if (k % size_t(dark.width) % 9 < 7) dark.pixels[k] = 0;
    try {
        trace(dark, {});
        FAIL();
    } catch (const Failure& f) {
        EXPECT_EQ(f.what(), darkMessage);
    }
    // A sheet whose pixels do not fill it fails the same way instead of reading past them.
    Sheet broken = a4();
    broken.pixels.resize(10);
    EXPECT_THROW(trace(broken, {}), Failure);
    EXPECT_THROW(trace(Sheet{}, {}), Failure);
}

TEST(PhotoTrace, DiscTracesToItsArea) {
    const Traced t = trace(a4(disc({10, -20}, 20)), {});
    ASSERT_EQ(t.outlines.size(), 1u);
    const double area = signedArea(t.outlines[0]);
    EXPECT_GT(area, 0);
    EXPECT_NEAR(area, M_PI * 400, M_PI * 400 * 0.04);
    for (size_t k = 0; k < t.outlines[0].size(); ++k)
        EXPECT_LE(distance(t.outlines[0][k], t.outlines[0][(k + 1) % t.outlines[0].size()]), 4 + 1e-9);
}

TEST(PhotoTrace, SmallObjectsAndSpecks) {
    // The blur widens a mark by about a pixel on each side, so the marks are drawn a little smaller.
    const double pixel = 210.0 / 848;
    Sheet s = a4([&](Vec2 p) { return square({-60, 0}, (4.9 - 2 * pixel) / 2)(p) || square({60, 0}, 3)(p); });
    // Three pixels in a row: after the blur a component of three pixels.
    for (int x = 400; x < 403; ++x) s.pixels[size_t(200) * s.width + x] = 0;
    const Traced t = trace(s, {});
    ASSERT_EQ(t.outlines.size(), 1u);
    EXPECT_EQ(t.dropped, 1); // the 4.9 mm square, not the three-pixel speck
    EXPECT_EQ(trace(s, Settings{.minSize = 0}).outlines.size(), 3u);
}

TEST(PhotoTrace, RingGivesItsOuterBoundary) {
    const Traced t = trace(a4([](Vec2 p) { return length(p) <= 30 && length(p) >= 15; }), {});
    ASSERT_EQ(t.outlines.size(), 1u);
    EXPECT_NEAR(signedArea(t.outlines[0]), M_PI * 900, M_PI * 900 * 0.04);
}

TEST(PhotoTrace, CornerTouchStaysOneBoundary) {
    // Two pixels touching at a corner, and a pixel alone.
    const int w = 4, h = 4;
    std::vector<int32_t> labels(w * h, -1);
    labels[1 * w + 1] = labels[2 * w + 2] = 0;
    const auto loop = traceBoundary(labels, w, h, 0, {1, 1}, {2, 2});
    EXPECT_EQ(loop.size(), 8u);
    EXPECT_EQ(std::count(loop.begin(), loop.end(), std::array<int, 2>{2, 2}), 2);
    labels.assign(w * h, -1);
    labels[0] = 0;
    EXPECT_EQ(traceBoundary(labels, w, h, 0, {0, 0}, {0, 0}).size(), 4u);
}

TEST(PhotoTrace, SensitivityIsClamped) {
    // A faint mark: 0.8 of the paper's brightness, found only above the middle sensitivity.
    const Sheet s = a4(disc({0, 0}, 20), 250, 200);
    auto count = [&](double sensitivity) { return trace(s, Settings{.sensitivity = sensitivity}).outlines.size(); };
    EXPECT_EQ(count(0.5), 0u);
    EXPECT_EQ(count(1), 1u);
    EXPECT_EQ(trace(s, Settings{.sensitivity = 2}), trace(s, Settings{.sensitivity = 1}));
    EXPECT_EQ(trace(s, Settings{.sensitivity = -1}), trace(s, Settings{.sensitivity = 0}));
}

TEST(PhotoTrace, UnusableSettingsTakeTheirDefaults) {
    const Sheet s = a4(disc({0, 0}, 20));
    const double nan = std::nan("");
    EXPECT_EQ(trace(s, Settings{std::nullopt, nan, nan, INFINITY, nan}), trace(s, {}));
    // Smoothing wider than the outline itself stays bounded.
    EXPECT_NO_THROW(trace(s, Settings{.smoothing = 1e12}));
}

TEST(PhotoTrace, SmoothingKeepsShortOutlines) {
    const Outline pixelSquare{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    EXPECT_EQ(smooth(pixelSquare, 1.2, 0.5), pixelSquare); // resampled: 8 points
    EXPECT_EQ(smooth(pixelSquare, 1.2, 0.4).size(), 10u);
}

TEST(PhotoTrace, GrowMitresCorners) {
    const Outline sq{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const Outline out = offset(sq, 1), in = offset(sq, -1);
    const Outline expectedOut{{-1, -1}, {11, -1}, {11, 11}, {-1, 11}}, expectedIn{{1, 1}, {9, 1}, {9, 9}, {1, 9}};
    for (size_t k = 0; k < 4; ++k) {
        EXPECT_NEAR(distance(out[k], expectedOut[k]), 0, 1e-9);
        EXPECT_NEAR(distance(in[k], expectedIn[k]), 0, 1e-9);
        EXPECT_NEAR(distance(out[k], sq[k]), std::sqrt(2.0), 1e-9);
    }
    const Traced grown = trace(a4(square({0, 0}, 10)), Settings{.grow = 1});
    const Traced plain = trace(a4(square({0, 0}, 10)), {});
    EXPECT_NEAR(extent(grown.outlines[0]).x - extent(plain.outlines[0]).x, 2, 0.05);
}

TEST(PhotoTrace, PaperSettingChangesTheScaleOnly) {
    // A mark 40 mm wide and 60 mm high on A4; read as Letter it is 215.9 / 210 and 279.4 / 297 of that.
    const Sheet s = a4([](Vec2 p) { return std::abs(p.x) <= 20 && std::abs(p.y) <= 30; });
    const Traced asA4 = trace(s, {}), asLetter = trace(s, Settings{.paper = Paper::letter});
    EXPECT_EQ(asLetter.paper, Paper::letter);
    EXPECT_EQ(asLetter.size, (Vec2{215.9, 279.4}));
    const Vec2 a = extent(asA4.outlines[0]), l = extent(asLetter.outlines[0]);
    // Smoothing and simplification work in mm, so the scale holds to their tolerance.
    EXPECT_NEAR(l.x / a.x, 215.9 / 210, 2e-3);
    EXPECT_NEAR(l.y / a.y, 279.4 / 297, 2e-3);
}

TEST(PhotoTrace, ReadingOrder) {
    // Means 29 mm and 31 mm below the top edge of a 297 mm sheet: different 30 mm rows.
    const Outline upperRight{{100, 148.5 - 29}}, lowerLeft{{-100, 148.5 - 31}};
    EXPECT_TRUE(readingOrder(upperRight, lowerLeft, 297));
    EXPECT_FALSE(readingOrder(lowerLeft, upperRight, 297));
    const Traced t =
        trace(a4([](Vec2 p) {
                  return disc({-20, 148.5 - 31}, 8)(p) || disc({60, 148.5 - 29}, 8)(p) || disc({-60, 148.5 - 29}, 8)(p);
              }),
              {});
    ASSERT_EQ(t.outlines.size(), 3u);
    const double expectedX[3] = {-60, 60, -20};
    for (size_t k = 0; k < 3; ++k) {
        double x = 0;
        for (Vec2 p : t.outlines[k]) x += p.x / double(t.outlines[k].size());
        EXPECT_NEAR(x, expectedX[k], 1);
    }
}
