// The size an SVG drawing is inserted at and its preview in the insert sheet.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/panels/SVGSheetModel.h"

namespace Quarvel {
namespace {

using TolvaCore::SketchEntity;
using TolvaCore::SVGDrawing;
using TolvaKernel::Vec2;

/// One line from `a` to `b`, its bounds taken from its ends.
SVGDrawing line(Vec2 a, Vec2 b) {
    SVGDrawing drawing;
    drawing.entities.push_back(SketchEntity::make({SketchEntity::Geometry::Line{a, b}}));
    drawing.bounds = SVGDrawing::extent(drawing.entities);
    return drawing;
}

TEST(SVGInsertSize, StartsAtTheFilesWidthRoundedAndAtLeastATenth) {
    struct Case {
        const char* name;
        SVGDrawing drawing;
        double width;
    };
    // The start is the right edge less the left one, rounded to two decimals: 13.3456 less 1 gives
    // 12.35. Anything below 0.1 is raised to it, which also covers a drawing without curves.
    const Case cases[] = {
        {"no curves", SVGDrawing{}, 0.1},
        {"narrower than a tenth", line({0, 0}, {0.05, 1}), 0.1},
        {"a tenth", line({0, 0}, {0.1, 1}), 0.1},
        {"12.3456", line({1, 0}, {13.3456, 1}), 12.35},
        {"12.344", line({0, 0}, {12.344, 1}), 12.34},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(SVGInsertSize(c.drawing).width(), c.width) << c.name;
}

TEST(SVGInsertSize, TheHeightFollowsTheWidthByTheDrawingsAspect) {
    // 40 by 10 is an aspect of 4, so a width of 80 gives a height of 20 and a height of 5 a width
    // of 20.
    SVGInsertSize size(line({0, 0}, {40, 10}));
    size.setWidth(80);
    EXPECT_DOUBLE_EQ(size.height(), 20);
    size.setHeight(5);
    EXPECT_DOUBLE_EQ(size.width(), 20);
    // Typed values stop at 0.01, below the 0.1 a drawing starts with. Each side is read after its
    // own setter, because the other one follows the aspect.
    for (double typed : {0.0, -3.0}) {
        size.setWidth(typed);
        EXPECT_DOUBLE_EQ(size.width(), 0.01);
        size.setHeight(typed);
        EXPECT_DOUBLE_EQ(size.height(), 0.01);
    }
    // What is not a number changes nothing.
    size.setWidth(30);
    for (double typed : {std::nan(""), std::numeric_limits<double>::infinity()}) {
        size.setWidth(typed);
        size.setHeight(typed);
        EXPECT_DOUBLE_EQ(size.width(), 30);
    }
}

TEST(SVGInsertSize, DrawingsWithoutWidthKeepHeightEqualToWidth) {
    for (const SVGDrawing& drawing : {SVGDrawing{}, line({5, 0}, {5, 30})}) {
        SVGInsertSize size(drawing);
        size.setWidth(12);
        EXPECT_DOUBLE_EQ(size.height(), 12);
        size.setHeight(7);
        EXPECT_DOUBLE_EQ(size.width(), 7);
    }
    // The file's own size is shown unraised: 0, not the 0.1 the width starts at.
    EXPECT_EQ(SVGInsertSize(SVGDrawing{}).fileSizeText(), "0 × 0 mm");
    EXPECT_EQ(SVGInsertSize(line({0, 0}, {120.5, 80})).fileSizeText(), "120.5 × 80 mm");
}

TEST(SVGPreview, ATallDrawingIsScaledByItsHeightAndCentred) {
    // The canvas keeps 10 free above and below, so 100 units fill 180 of the 200, and the width of
    // 10 becomes 18 around the middle at 160.
    const auto lines = svgPreviewLines(line({0, 0}, {10, 100}), 320, 200);
    ASSERT_EQ(lines.size(), 1u);
    const auto [low, high] = std::ranges::minmax(lines[0], {}, &Vec2::y);
    EXPECT_DOUBLE_EQ(high.y - low.y, 180);
    EXPECT_DOUBLE_EQ(low.y, 10);
    // y points up in the drawing and down in the canvas.
    EXPECT_DOUBLE_EQ(lines[0].front().y, 190);
    const auto [left, right] = std::ranges::minmax(lines[0], {}, &Vec2::x);
    EXPECT_DOUBLE_EQ(left.x + right.x, 320);
    EXPECT_TRUE(svgPreviewLines(SVGDrawing{}, 320, 200).empty());
}

} // namespace
} // namespace Quarvel
