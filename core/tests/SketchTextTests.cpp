// Text outlines placed in a sketch, and the glyph cache behind them.
#include "core/sketch/Outline.h"
#include "core/sketch/SketchText.h"
#include "core/sketch/SketchTextInternal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

using namespace TolvaCore;
using TolvaKernel::Segment;
using TolvaKernel::Vec2;

namespace {

// The limits start the wrong way round, at plus and minus infinity, so the first point added sets
// both. A box to which nothing was added keeps min above max.
struct Box {
    Vec2 min{INFINITY, INFINITY}, max{-INFINITY, -INFINITY};
    void add(Vec2 p) {
        min = {std::fmin(min.x, p.x), std::fmin(min.y, p.y)};
        max = {std::fmax(max.x, p.x), std::fmax(max.y, p.y)};
    }
};

// Also checks that text outlines consist of lines and Beziers alone. The box takes the ends of the
// segments and not their control points, so a curve that bulges beyond its ends would reach
// outside it.
Box boxOf(const std::vector<std::vector<Segment>>& loops) {
    Box b;
    for (const auto& loop : loops)
        for (const Segment& s : loop) {
            EXPECT_TRUE(s.is<Segment::Line>() || s.is<Segment::Bezier>());
            b.add(s.start());
            b.add(s.end());
        }
    return b;
}

// Text at the origin with its two optional fields left empty. The tests below set the path, the
// origin or the centring where they need them.
SketchText text(std::string string, double height = 10, double angle = 0) {
    return SketchText{std::move(string), {0, 0}, height, angle, "Helvetica-Bold", std::nullopt, std::nullopt};
}

} // namespace

TEST(SketchText, CapitalHeightAndTurn) {
    const Box h = boxOf(text("H").contours());
    EXPECT_NEAR(h.min.y, 0, 1e-9);
    // The font tests allow a capital 3 units of deviation on a height of 100. Scaled to a height
    // of 10, that is 0.3.
    EXPECT_NEAR(h.max.y, 10, 0.3);
    EXPECT_GT(h.min.x, 0);

    // A quarter turn about the origin takes (x, y) to (-y, x). The top of the upright letter
    // becomes the left edge, and its left edge becomes the bottom.
    const Box turned = boxOf(text("H", 10, 90).contours());
    EXPECT_NEAR(turned.min.x, -h.max.y, 1e-9);
    EXPECT_NEAR(turned.max.x, 0, 1e-9);
    EXPECT_NEAR(turned.min.y, h.min.x, 1e-9);
    EXPECT_NEAR(turned.max.y, h.max.x, 1e-9);

    // Centring puts the middle of the outline's width on the origin and the baseline half the text
    // height below it: 20 - 10 / 2 = 15. The capitals then reach up to about 25.
    SketchText centred = text("HI");
    centred.origin = {50, 20};
    centred.centred = true;
    const Box c = boxOf(centred.contours());
    EXPECT_NEAR((c.min.x + c.max.x) / 2, 50, 1e-9);
    EXPECT_NEAR(c.min.y, 15, 1e-9);
    EXPECT_NEAR(c.max.y, 25, 0.3);

    // The width runs from the text's origin to the right edge of the outline. It includes the gap
    // before the first letter, but not the one after the last.
    EXPECT_NEAR(text("H").width(), h.max.x, 1e-9);
    EXPECT_EQ(text("").width(), 0);
    // Spaces take up room on the line but have no outline, so a text of spaces alone gives no
    // loops.
    EXPECT_TRUE(text("   ").contours().empty());
}

TEST(SketchText, AlongAPath) {
    SketchText straight = text("HH", 10, 45);
    straight.path = std::vector<Vec2>{{0, 0}, {100, 0}};
    const Box b = boxOf(straight.contours()); // the angle is not used on a path
    EXPECT_NEAR(b.min.y, 0, 1e-9);
    EXPECT_NEAR(b.max.y, 10, 0.3);
    EXPECT_GT(b.min.x, 0);
    // On a straight path along x the letters must stand exactly where they would without a path,
    // including the gap before the first one.
    EXPECT_NEAR(b.min.x, boxOf(text("HH").contours()).min.x, 1e-9);

    // Up the y axis the glyphs stand on the path with their tops towards -x.
    SketchText up = text("H");
    // The repeated last point makes a piece of length zero, which has no direction. The run past
    // the end has to follow the piece before it.
    up.path = std::vector<Vec2>{{0, 0}, {0, 2}, {0, 2}}; // a glyph past the end runs on straight
    const Box u = boxOf(up.contours());
    EXPECT_NEAR(u.max.x, 0, 1e-9);
    EXPECT_NEAR(u.min.x, -10, 0.3);
    EXPECT_GT(u.max.y, 5); // beyond the 2 mm of path

    // With too few points the text falls back to its origin, so the baseline lies at y = 2 and not
    // at the path point's 7.
    SketchText single = text("H");
    single.path = std::vector<Vec2>{{7, 7}}; // one point is no path
    single.origin = {1, 2};
    const Box s = boxOf(single.contours());
    EXPECT_NEAR(s.min.y, 2, 1e-9);
}

TEST(SketchText, SecondRequestComesFromTheCache) {
    SketchText t = text("Cache me");
    (void)t.contours();
    // The counter goes on through the whole program, so the tests compare it with an earlier
    // reading and not with a fixed number.
    const size_t before = GlyphCache::layoutCount();
    // Height, angle and centring are applied after the layout and must not be part of what the
    // cache looks up. Otherwise each step of dragging a size would lay out the text again.
    t.height = 25;
    t.angle = 30;
    t.centred = true;
    EXPECT_FALSE(t.contours().empty());
    EXPECT_GT(t.width(), 0);
    EXPECT_EQ(GlyphCache::layoutCount(), before);
    // A different string is a different entry, and costs exactly one more layout.
    t.string = "Cache me too";
    (void)t.contours();
    EXPECT_EQ(GlyphCache::layoutCount(), before + 1);
}

// The strings are numbers in a font that the other tests of this suite do not use for numbers, so
// each first request is a miss. A string already in the cache would make the counts below too
// high.
TEST(SketchText, CacheStaysBounded) {
    const size_t before = GlyphCache::layoutCount();
    for (size_t i = 0; i < GlyphCache::capacity + 10; ++i) (void)SketchText::glyphs(std::to_string(i), "Helvetica");
    EXPECT_EQ(GlyphCache::layoutCount(), before + GlyphCache::capacity + 10);
    // The oldest entries went; the newest are still there.
    (void)SketchText::glyphs(std::to_string(GlyphCache::capacity + 9), "Helvetica");
    // The last string was added most recently, so asking again changes nothing. The string "0" was
    // added first and had to make room, so it costs one more layout: capacity + 10 + 1.
    EXPECT_EQ(GlyphCache::layoutCount(), before + GlyphCache::capacity + 10);
    (void)SketchText::glyphs("0", "Helvetica");
    EXPECT_EQ(GlyphCache::layoutCount(), before + GlyphCache::capacity + 11);
}

TEST(Outline, SubpathsBecomeClosedLoops) {
    Path2D p;
    p.moveTo({0, 0}); // an empty subpath gives nothing
    p.moveTo({0, 0});
    p.lineTo({10, 0});
    // The line is dropped, yet the pen still moves. The curve after it starts at (10, 1e-10), as
    // the expected loop shows.
    p.lineTo({10, 1e-10}); // too short to be a line
    p.quadTo({10, 10}, {0, 10});
    p.moveTo({20, 0}); // left open: a closing line is added
    p.cubicTo({21, 1}, {22, 1}, {23, 0});
    const auto loops = Outline::loops(p);
    ASSERT_EQ(loops.size(), 2u);
    // A quadratic curve becomes a cubic one whose control points lie two thirds of the way from
    // each end to the old control point. From the end (0, 10) towards (10, 10), that is (6.67,
    // 10). The line back to (0, 0) is added, because the subpath did not end where it began.
    EXPECT_EQ(loops[0], (std::vector{Segment::line({0, 0}, {10, 0}),
                                     Segment::bezier({10, 1e-10}, Vec2{10, 1e-10} + (Vec2{0, 10 - 1e-10} * (2.0 / 3)),
                                                     Vec2{0, 10} + Vec2{10, 0} * (2.0 / 3), {0, 10}),
                                     Segment::line({0, 10}, {0, 0})}));
    EXPECT_EQ(loops[1],
              (std::vector{Segment::bezier({20, 0}, {21, 1}, {22, 1}, {23, 0}), Segment::line({23, 0}, {20, 0})}));
}

// Each thread asks again and again for one shared text while adding texts of its own, so reads of
// an entry run alongside changes to the cache.
TEST(SketchText, SeveralThreadsAtOnce) {
    // Drawing and regeneration outline text at the same time; every caller gets the same loops.
    const SketchText reference = text("Threads 0");
    const auto expected = reference.contours();
    std::vector<std::thread> threads;
    // One slot for each thread, so no two threads write to the same int and no lock is needed. The
    // slots are read after all threads have been joined.
    std::vector<int> mismatches(8, 0);
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20; ++i) {
                if (text("Threads 0").contours() != expected) ++mismatches[t];
                (void)text("Threads " + std::to_string(t * 100 + i)).width();
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(mismatches, std::vector<int>(8, 0));
}
