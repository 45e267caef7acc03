// Where the sketch's heads-up row hangs and what its boxes are called.
#include <gtest/gtest.h>

#include "app/tests/EditorSketchFixture.h"
#include "app/viewport/CanvasLayout.h"

namespace Quarvel {
namespace {

using namespace Fixtures;
using TolvaKernel::Vec2;

TEST(HeadsUpRow, HangsRightOfAndBelowTheAnchorByItsWidth) {
    // The x offset grows by 62 with each unit of width, on top of a fixed 24: 24 + 62 = 86 for
    // one, 24 + 124 = 148 for two. The drop of 34 does not change.
    EXPECT_EQ(hudRowCentre({100, 50}, 1), (Vec2{186, 84}));
    EXPECT_EQ(hudRowCentre({100, 50}, 2), (Vec2{248, 84}));
}

TEST(HeadsUpRow, AnchorIsTheConstrainedCursorElseTheLastTap) {
    SketchEditor s;
    s.editor->tool = SketchTool::line;
    s.editor->cursor = Vec2{10, 0};
    EXPECT_EQ(hudAnchor(*s.editor), std::nullopt); // nothing tapped: no fields
    s.tap({{0, 0}});
    // Fields are anchored in view points, so the expected plane point goes through the same camera
    // and view size, with z 0.
    const auto at = [&](Vec2 p) { return *s.editor->camera->project({p.x, p.y, 0}, s.editor->viewSize); };
    EXPECT_EQ(hudAnchor(*s.editor), at({10, 0}));
    // A length of 4 at 90 degrees from the tap at (0, 0) ends at (0, 4), so the locks override the
    // cursor at (10, 0).
    s.editor->setHUDLock(HUDField::length, 4);
    s.editor->setHUDLock(HUDField::angle, 90);
    const auto locked = hudAnchor(*s.editor);
    ASSERT_TRUE(locked);
    EXPECT_NEAR(locked->x, at({0, 4}).x, 1e-9);
    EXPECT_NEAR(locked->y, at({0, 4}).y, 1e-9);
    s.editor->hudLocks = SketchHUD::Locks{};
    s.editor->cursor = std::nullopt;
    EXPECT_EQ(hudAnchor(*s.editor), at({0, 0}));
}

TEST(HeadsUpRow, CaptionsAndUnits) {
    const std::tuple<HUDField, std::string_view, std::string_view> rows[] = {
        {HUDField::length, "Length", "mm"}, {HUDField::angle, "Angle", "°"}, {HUDField::width, "Width", "mm"},
        {HUDField::height, "Height", "mm"}, {HUDField::diameter, "Ø", "mm"}, {HUDField::radius, "Radius", "mm"}};
    for (const auto& [field, title, unit] : rows) {
        EXPECT_EQ(hudTitle(field), title);
        EXPECT_EQ(hudUnit(field), unit);
    }
}

} // namespace
} // namespace Quarvel
