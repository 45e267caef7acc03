/*
 * Checks the number fields offered while a sketch curve is being drawn. fields picks them from the
 * tool and the number of points already placed, constrainedCursor moves the cursor so that locked
 * values hold, and measured reads a value back from a point. The last two are tested as inverses:
 * locking a measured value must return the same point. Most cases stand in tables, so a new rule
 * for a tool usually means a new row.
 */
#include "app/editor/SketchHUD.h"

#include <gtest/gtest.h>

using namespace Quarvel;
using TolvaKernel::Vec2;
using Locks = SketchHUD::Locks;

namespace {

// A failed ASSERT_TRUE leaves only this helper, not the calling test, but that is enough to stop
// the dereferences below.
void expectNear(std::optional<Vec2> a, Vec2 b) {
    ASSERT_TRUE(a);
    EXPECT_NEAR(a->x, b.x, 1e-9);
    EXPECT_NEAR(a->y, b.y, 1e-9);
}

} // namespace

TEST(SketchHUD, FieldsOfferedByTool) {
    using F = HUDField;
    struct Case {
        SketchTool tool;
        // Points already placed, not counting the cursor. A tool can ask for different fields at
        // each step: an ellipse asks for length and angle after its centre, then for a radius.
        size_t points;
        std::vector<HUDField> fields;
    };
    const Case cases[] = {
        {SketchTool::line, 0, {}},
        {SketchTool::line, 1, {F::length, F::angle}},
        {SketchTool::line, 2, {F::length, F::angle}},
        {SketchTool::rectangle, 1, {F::width, F::height}},
        {SketchTool::centerRectangle, 1, {F::width, F::height}},
        {SketchTool::circle, 1, {F::diameter}},
        {SketchTool::circle2, 1, {F::diameter}},
        {SketchTool::circle3, 1, {}},
        {SketchTool::polygon, 1, {F::radius, F::angle}},
        {SketchTool::ellipse, 1, {F::length, F::angle}},
        {SketchTool::ellipse, 2, {F::radius}},
        {SketchTool::slot, 1, {F::length, F::angle}},
        {SketchTool::slot, 2, {F::width}},
        {SketchTool::arc3, 1, {}},
        {SketchTool::spline, 3, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SketchHUD::fields(c.tool, c.points), c.fields) << rawValue(c.tool) << " " << c.points;
}

TEST(SketchHUD, LockedValuesPlaceThePoint) {
    struct Case {
        const char* name;
        SketchTool tool;
        // A line continues from the last point here, so a chain ending at (10, 0) with length 5
        // and the cursor straight above gives (10, 5).
        std::vector<Vec2> draft;
        std::optional<Vec2> cursor;
        // What is not locked follows the cursor. A lock on a field the tool does not offer is
        // ignored, as with length on arc3.
        Locks locks;
        Vec2 expected;
    };
    // With length 20 and the cursor at (3, 4) the direction is (0.6, 0.8) and the point (12, 16);
    // a locked angle replaces that direction. Lengths keep their sign, so -20 at 90 degrees ends
    // at (0, -20), while a rectangle's side comes from the cursor: width -6 from x = 1 gives 7.
    // Width 40 reaches 20 from the middle of a centre rectangle, and slot width 8 puts the point 4
    // from the axis.
    const Case cases[] = {
        {"line length along the cursor", SketchTool::line, {{0, 0}}, Vec2{3, 4}, {{HUDField::length, 20}}, {12, 16}},
        {"line length and angle",
         SketchTool::line,
         {{0, 0}},
         Vec2{-7, 3},
         {{HUDField::length, 20}, {HUDField::angle, 90}},
         {0, 20}},
        {"negative length",
         SketchTool::line,
         {{0, 0}},
         Vec2{5, 5},
         {{HUDField::length, -20}, {HUDField::angle, 90}},
         {0, -20}},
        {"line from the chain's end",
         SketchTool::line,
         {{0, 0}, {10, 0}},
         Vec2{10, 3},
         {{HUDField::length, 5}},
         {10, 5}},
        {"centre rectangle to the left",
         SketchTool::centerRectangle,
         {{0, 0}},
         Vec2{-3, 2},
         {{HUDField::width, 40}},
         {-20, 2}},
        {"rectangle on the cursor's axis counts as positive",
         SketchTool::rectangle,
         {{1, 1}},
         Vec2{1, -4},
         {{HUDField::width, -6}, {HUDField::height, 2}},
         {7, -1}},
        {"centre circle", SketchTool::circle, {{0, 0}}, Vec2{0, 3}, {{HUDField::diameter, 10}}, {0, 5}},
        {"two-point circle", SketchTool::circle2, {{0, 0}}, Vec2{0, 3}, {{HUDField::diameter, 10}}, {0, 10}},
        {"circle cursor on its centre goes along +x",
         SketchTool::circle,
         {{2, 2}},
         Vec2{2, 2},
         {{HUDField::diameter, 4}},
         {4, 2}},
        {"polygon radius from the centre",
         SketchTool::polygon,
         {{1, 1}},
         Vec2{5, 5},
         {{HUDField::radius, 2}, {HUDField::angle, 0}},
         {3, 1}},
        {"slot width on the cursor's side",
         SketchTool::slot,
         {{0, 0}, {10, 0}},
         Vec2{3, -1},
         {{HUDField::width, 8}},
         {3, -4}},
        {"ellipse radius off the axis",
         SketchTool::ellipse,
         {{0, 0}, {0, 10}},
         Vec2{2, 7},
         {{HUDField::radius, 3}},
         {3, 7}},
        {"locks without a cursor start 1 mm along +x",
         SketchTool::line,
         {{5, 5}},
         std::nullopt,
         {{HUDField::length, 3}},
         {8, 5}},
        {"no fields: the cursor", SketchTool::arc3, {{0, 0}}, Vec2{1, 2}, {{HUDField::length, 3}}, {1, 2}},
    };
    for (const Case& c : cases) {
        // Names the row in failures, which expectNear would otherwise report at the same place for
        // each case.
        SCOPED_TRACE(c.name);
        expectNear(SketchHUD::constrainedCursor(c.tool, c.draft, c.cursor, c.locks), c.expected);
    }
}

TEST(SketchHUD, NoCursorAndNoLocksGivesNoPoint) {
    // First a start point without a lock, then a lock without a start point; neither is enough
    // when there is no cursor.
    EXPECT_FALSE(SketchHUD::constrainedCursor(SketchTool::line, std::vector<Vec2>{{0, 0}}, std::nullopt, {}));
    EXPECT_FALSE(SketchHUD::constrainedCursor(SketchTool::line, {}, std::nullopt, {{HUDField::length, 3}}));
}

// A field shows what, typed in, keeps the point where it is.
TEST(SketchHUD, MeasuredValuesRoundTrip) {
    struct Case {
        SketchTool tool;
        std::vector<Vec2> draft;
        Vec2 cursor;
        HUDField field;
        // Sizes are shown without a sign: a corner at x = -20 from a centre at 0 reads as width
        // 40, twice the distance.
        double shown;
    };
    const Case cases[] = {
        {SketchTool::line, {{0, 0}, {10, 0}}, {10, 20}, HUDField::length, 20},
        {SketchTool::line, {{0, 0}}, {0, 20}, HUDField::angle, 90},
        {SketchTool::centerRectangle, {{0, 0}}, {-20, 2}, HUDField::width, 40},
        {SketchTool::centerRectangle, {{0, 0}}, {-20, 2}, HUDField::height, 4},
        {SketchTool::rectangle, {{1, 1}}, {-3, 2}, HUDField::width, 4},
        {SketchTool::circle, {{0, 0}}, {0, 5}, HUDField::diameter, 10},
        {SketchTool::circle2, {{0, 0}}, {0, 10}, HUDField::diameter, 10},
        {SketchTool::slot, {{0, 0}, {10, 0}}, {3, -4}, HUDField::width, 8},
        {SketchTool::ellipse, {{0, 0}, {0, 10}}, {3, 7}, HUDField::radius, 3},
        {SketchTool::polygon, {{1, 1}}, {4, 5}, HUDField::radius, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(rawValue(c.tool)) + " " + std::string(rawValue(c.field)));
        const auto shown = SketchHUD::measured(c.field, c.tool, c.draft, c.cursor);
        ASSERT_TRUE(shown);
        EXPECT_NEAR(*shown, c.shown, 1e-9);
        // One field is locked and the cursor supplies the rest. The slot's point (3, -4) measures
        // as width 8, and width 8 puts it back 4 below the axis, because the cursor decides the
        // side.
        expectNear(SketchHUD::constrainedCursor(c.tool, c.draft, c.cursor, {{c.field, *shown}}), c.cursor);
    }
    // With no point placed there is nothing to measure from.
    EXPECT_FALSE(SketchHUD::measured(HUDField::length, SketchTool::line, {}, {1, 1}));
}

TEST(SketchHUD, SlotOfCoincidentCentresStaysFinite) {
    // The centres coincide, so the slot's axis has zero length and no direction. Dividing by that
    // length would give NaN or infinity, which the finite checks would catch.
    const std::vector<Vec2> draft{{2, 2}, {2, 2}};
    const auto p = SketchHUD::constrainedCursor(SketchTool::slot, draft, Vec2{3, 5}, {{HUDField::width, 4}});
    ASSERT_TRUE(p);
    EXPECT_TRUE(isFinite(*p));
    EXPECT_TRUE(std::isfinite(*SketchHUD::measured(HUDField::width, SketchTool::slot, draft, *p)));
}
