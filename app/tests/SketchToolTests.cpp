/*
 * Pins the tables behind the sketch tools: each tool's raw value, title, hint and family, the
 * tools in each family, and the order of the number fields. The expected tables are walked by
 * index beside the lists they describe, so their rows must match in order and number. Raw values
 * are checked both ways, from value to text and from text to value, and unknown text must give
 * nothing.
 */
#include "app/editor/SketchTool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Quarvel;

namespace {

// One expected row for a tool. The tool itself is not stored, since the row's place stands for it:
// a new tool needs its row at the same position as in allSketchTools.
struct ToolCase {
    const char* raw;
    const char* title;
    const char* hint;
    SketchToolFamily family;
};

// The whole table, in case order: raw values, titles and hints are what users and the ribbon read.
const ToolCase toolTable[] = {
    {"select", "Select", "Tap a curve to select it.", SketchToolFamily::select},
    {"line", "Line", "Tap points to draw connected lines. Tap the first point to close, Esc to stop.",
     SketchToolFamily::line},
    {"rectangle", "2-Point Rectangle", "Tap two opposite corners.", SketchToolFamily::rectangle},
    {"centerRectangle", "Center Rectangle", "Tap the centre, then a corner.", SketchToolFamily::rectangle},
    {"circle", "Center Circle", "Tap the centre, then a point on the circle.", SketchToolFamily::circle},
    {"circle2", "2-Point Circle", "Tap the two ends of a diameter.", SketchToolFamily::circle},
    {"circle3", "3-Point Circle", "Tap three points on the circle.", SketchToolFamily::circle},
    {"arc3", "3-Point Arc", "Tap the start, the end, then a point the arc passes through.", SketchToolFamily::arc},
    {"tangentArc", "Tangent Arc",
     "Tap the end of a line or arc, then where the arc ends. It leaves the curve smoothly.", SketchToolFamily::arc},
    {"polygon", "Polygon", "Tap the centre, then a corner.", SketchToolFamily::polygon},
    {"ellipse", "Ellipse", "Tap the centre, the end of the long axis, then a point on the ellipse.",
     SketchToolFamily::ellipse},
    {"slot", "Slot", "Tap the two arc centres, then a point on the side (sets the width).", SketchToolFamily::slot},
    {"spline", "Fit Point Spline",
     "Tap points the curve passes through. Tap the last point again or press Return to finish; tap the first "
     "point to close it.",
     SketchToolFamily::spline},
    {"curve", "Control Point Curve", "Tap start, two control points, then the end.", SketchToolFamily::spline},
    {"text", "Text", "Tap where the text starts, then type it in the inspector.", SketchToolFamily::text},
    {"textOnPath", "Text on Path", "Tap a curve: the text follows it. Type the text in the inspector.",
     SketchToolFamily::text},
    {"point", "Point", "Tap to place a point.", SketchToolFamily::point},
    {"trim", "Trim", "Tap the piece of a curve to remove, up to where other curves cross it.", SketchToolFamily::edit},
    {"cornerFillet", "Sketch Fillet", "Tap a corner where two lines meet to round it with the radius in the toolbar.",
     SketchToolFamily::edit},
};

// The tools of one family, in the order in which tools() must return them.
struct FamilyCase {
    const char* raw;
    std::vector<SketchTool> tools;
};

// Rows follow the order of allSketchToolFamilies. This table and the family column of toolTable
// state the same link from both ends, so moving a tool to another family means changing both.
const FamilyCase familyTable[] = {
    {"select", {SketchTool::select}},
    {"line", {SketchTool::line}},
    {"rectangle", {SketchTool::rectangle, SketchTool::centerRectangle}},
    {"circle", {SketchTool::circle, SketchTool::circle2, SketchTool::circle3}},
    {"arc", {SketchTool::arc3, SketchTool::tangentArc}},
    {"polygon", {SketchTool::polygon}},
    {"ellipse", {SketchTool::ellipse}},
    {"slot", {SketchTool::slot}},
    {"spline", {SketchTool::spline, SketchTool::curve}},
    {"text", {SketchTool::text, SketchTool::textOnPath}},
    {"point", {SketchTool::point}},
    {"edit", {SketchTool::trim, SketchTool::cornerFillet}},
};

} // namespace

TEST(SketchTool, TableInCaseOrder) {
    // An assertion rather than an expectation: with unequal sizes the loop would read past the end
    // of toolTable or leave some of its rows unchecked.
    ASSERT_EQ(std::size(toolTable), allSketchTools.size());
    for (size_t i = 0; i < allSketchTools.size(); ++i) {
        const SketchTool tool = allSketchTools[i];
        const ToolCase& expected = toolTable[i];
        SCOPED_TRACE(expected.raw);
        EXPECT_EQ(rawValue(tool), expected.raw);
        EXPECT_EQ(title(tool), expected.title);
        EXPECT_EQ(hint(tool), expected.hint);
        EXPECT_EQ(family(tool), expected.family);
        // Reading the raw text back must give the same tool, so this also fails when two tools
        // share a raw value.
        EXPECT_EQ(sketchToolFromRaw(expected.raw), tool);
    }
}

TEST(SketchTool, FamiliesListEveryToolOnce) {
    ASSERT_EQ(std::size(familyTable), allSketchToolFamilies.size());
    // Gathers the tools of the families, to be compared with the full list after the loop.
    std::vector<SketchTool> listed;
    for (size_t i = 0; i < allSketchToolFamilies.size(); ++i) {
        const SketchToolFamily f = allSketchToolFamilies[i];
        SCOPED_TRACE(familyTable[i].raw);
        EXPECT_EQ(rawValue(f), familyTable[i].raw);
        EXPECT_EQ(sketchToolFamilyFromRaw(familyTable[i].raw), f);
        const auto t = tools(f);
        // Compared unsorted, so the order inside a family counts here, unlike in the final check.
        EXPECT_EQ(std::vector<SketchTool>(t.begin(), t.end()), familyTable[i].tools);
        listed.insert(listed.end(), t.begin(), t.end());
    }
    // Sorting by enum value removes the family order. The result equals allSketchTools only if
    // that list is itself in enum order and no tool is missing or listed twice: a second trim
    // would make listed one element longer.
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, std::vector<SketchTool>(allSketchTools.begin(), allSketchTools.end()));
}

TEST(SketchTool, HUDFieldsInOrder) {
    // Matched with allHUDFields by index, so a field inserted in the middle shifts the ones after
    // it.
    const char* raws[] = {"length", "angle", "width", "height", "diameter", "radius"};
    ASSERT_EQ(std::size(raws), allHUDFields.size());
    for (size_t i = 0; i < allHUDFields.size(); ++i) {
        EXPECT_EQ(rawValue(allHUDFields[i]), raws[i]);
        EXPECT_EQ(hudFieldFromRaw(raws[i]), allHUDFields[i]);
    }
}

TEST(SketchTool, UnknownRawValuesMakeNothing) {
    // A known value goes first, to show that the lookup works and that the refusals below come
    // from the text.
    EXPECT_EQ(sketchToolFromRaw("cornerFillet"), SketchTool::cornerFillet);
    // Matching is exact and heeds case: line is a raw value but Line is not. The tool titled
    // Sketch Fillet has the raw value cornerFillet, so neither fillet nor sketchFillet finds it.
    for (const char* raw : {"fillet", "Line", "", "sketchFillet"}) EXPECT_FALSE(sketchToolFromRaw(raw)) << raw;
    // trim is a tool inside the edit family, so it names no family itself.
    EXPECT_FALSE(sketchToolFamilyFromRaw("trim"));
    EXPECT_FALSE(hudFieldFromRaw("depth"));
}
