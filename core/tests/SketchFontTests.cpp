// Glyph outlines from the installed fonts.
#include "core/sketch/FontOutlinesInternal.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace TolvaCore;

namespace {

struct Box {
    double minX = INFINITY, maxX = -INFINITY, minY = INFINITY, maxY = -INFINITY;
};

Box boxOf(const Path2D& p) {
    Box b;
    for (const auto& e : p.elements) {
        const int n = e.kind == Path2D::Kind::close   ? 0
                      : e.kind == Path2D::Kind::cubic ? 3
                      : e.kind == Path2D::Kind::quad  ? 2
                                                      : 1;
        for (int i = 0; i < n; ++i) {
            b.minX = std::fmin(b.minX, e.points[i].x);
            b.maxX = std::fmax(b.maxX, e.points[i].x);
            b.minY = std::fmin(b.minY, e.points[i].y);
            b.maxY = std::fmax(b.maxY, e.points[i].y);
        }
    }
    return b;
}

} // namespace

TEST(FontOutlines, CapitalsAreHundredUnitsTall) {
    // "Helvetica-Bold" is a family and style name; fontconfig maps it to a metric-compatible face.
    for (const char* font : {"Helvetica-Bold", "Helvetica", "Courier-Bold", "NoSuchFontAnywhere"}) {
        const auto glyphs = FontOutlines::layout("H", font);
        ASSERT_EQ(glyphs.size(), 1u) << font;
        const Box b = boxOf(glyphs[0].path);
        EXPECT_NEAR(b.minY, 0, 1e-9) << font;
        EXPECT_NEAR(b.maxY, 100, 3) << font;
        EXPECT_EQ(glyphs[0].minX, 0) << font;
        EXPECT_GT(glyphs[0].maxX, b.maxX) << font;
    }
}

TEST(FontOutlines, GlyphsFollowOneAnotherOnTheLine) {
    const auto glyphs = FontOutlines::layout("A é", "Helvetica-Bold");
    ASSERT_EQ(glyphs.size(), 3u);
    EXPECT_EQ(glyphs[1].minX, glyphs[0].maxX);
    EXPECT_TRUE(glyphs[1].path.empty()); // the space has an advance but no outline
    EXPECT_GT(glyphs[2].minX, glyphs[1].minX);
    EXPECT_FALSE(glyphs[2].path.empty());
    // Broken UTF-8 is read as replacement characters, never past the end of the text.
    EXPECT_NO_THROW(FontOutlines::layout(std::string("A\xC3", 2), "Helvetica"));
    EXPECT_TRUE(FontOutlines::layout("", "Helvetica").empty());
}
