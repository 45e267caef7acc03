/*
 * Holds the fixed facts about the sketch tools in constant tables and answers lookups on them.
 * `row` indexes the tool and family tables by enum value for words, titles, hints and tool lists,
 * while the reverse lookups scan for a matching word or member. The display fields go through a
 * table of pairs and the shared word helpers instead. The returned views and spans point into
 * static data, so they stay valid for the whole run and callers need not copy them.
 */
#include "app/editor/SketchTool.h"

#include "core/foundation/Json.h"

#include <algorithm>

namespace Quarvel {

namespace {

// One tool's texts: `raw` is the word that `rawValue` gives and `sketchToolFromRaw` looks for, so
// it must differ between rows; `title` and `hint` are only handed out and may change freely.
struct ToolRow {
    SketchTool tool;
    std::string_view raw, title, hint;
};

constexpr std::string_view centreThenCorner = "Tap the centre, then a corner.";

// The rows must stand in the order of the enum's cases, without gaps. A row out of place would
// give a tool another one's word, title and hint, and a case added without a row could make `row`
// read past the end.
constexpr ToolRow toolRows[] = {
    {SketchTool::select, "select", "Select", "Tap a curve to select it."},
    {SketchTool::line, "line", "Line",
     "Tap points to draw connected lines. Tap the first point to close, Esc to stop."},
    {SketchTool::rectangle, "rectangle", "2-Point Rectangle", "Tap two opposite corners."},
    {SketchTool::centerRectangle, "centerRectangle", "Center Rectangle", centreThenCorner},
    {SketchTool::circle, "circle", "Center Circle", "Tap the centre, then a point on the circle."},
    {SketchTool::circle2, "circle2", "2-Point Circle", "Tap the two ends of a diameter."},
    {SketchTool::circle3, "circle3", "3-Point Circle", "Tap three points on the circle."},
    {SketchTool::arc3, "arc3", "3-Point Arc", "Tap the start, the end, then a point the arc passes through."},
    {SketchTool::tangentArc, "tangentArc", "Tangent Arc",
     "Tap the end of a line or arc, then where the arc ends. It leaves the curve smoothly."},
    {SketchTool::polygon, "polygon", "Polygon", centreThenCorner},
    {SketchTool::ellipse, "ellipse", "Ellipse",
     "Tap the centre, the end of the long axis, then a point on the ellipse."},
    {SketchTool::slot, "slot", "Slot", "Tap the two arc centres, then a point on the side (sets the width)."},
    {SketchTool::spline, "spline", "Fit Point Spline",
     "Tap points the curve passes through. Tap the last point again or press Return to finish; tap the first "
     "point to close it."},
    {SketchTool::curve, "curve", "Control Point Curve", "Tap start, two control points, then the end."},
    {SketchTool::text, "text", "Text", "Tap where the text starts, then type it in the inspector."},
    {SketchTool::textOnPath, "textOnPath", "Text on Path",
     "Tap a curve: the text follows it. Type the text in the inspector."},
    {SketchTool::point, "point", "Point", "Tap to place a point."},
    {SketchTool::trim, "trim", "Trim", "Tap the piece of a curve to remove, up to where other curves cross it."},
    {SketchTool::cornerFillet, "cornerFillet", "Sketch Fillet",
     "Tap a corner where two lines meet to round it with the radius in the toolbar."},
};

// These lists are named arrays because a `FamilyRow` holds only a span, which needs storage that
// outlives it. Their order is the order `tools` hands out. A new tool must be added to one list as
// well as to `toolRows`, or `family` would report it as select.
constexpr SketchTool selectTools[] = {SketchTool::select};
constexpr SketchTool lineTools[] = {SketchTool::line};
constexpr SketchTool rectangleTools[] = {SketchTool::rectangle, SketchTool::centerRectangle};
constexpr SketchTool circleTools[] = {SketchTool::circle, SketchTool::circle2, SketchTool::circle3};
constexpr SketchTool arcTools[] = {SketchTool::arc3, SketchTool::tangentArc};
constexpr SketchTool polygonTools[] = {SketchTool::polygon};
constexpr SketchTool ellipseTools[] = {SketchTool::ellipse};
constexpr SketchTool slotTools[] = {SketchTool::slot};
constexpr SketchTool splineTools[] = {SketchTool::spline, SketchTool::curve};
constexpr SketchTool textTools[] = {SketchTool::text, SketchTool::textOnPath};
constexpr SketchTool pointTools[] = {SketchTool::point};
constexpr SketchTool editTools[] = {SketchTool::trim, SketchTool::cornerFillet};

struct FamilyRow {
    SketchToolFamily family;
    std::string_view raw;
    std::span<const SketchTool> tools;
};

// Indexed by family number like the tool table, so the same rule on order holds here.
constexpr FamilyRow familyRows[] = {
    {SketchToolFamily::select, "select", selectTools},
    {SketchToolFamily::line, "line", lineTools},
    {SketchToolFamily::rectangle, "rectangle", rectangleTools},
    {SketchToolFamily::circle, "circle", circleTools},
    {SketchToolFamily::arc, "arc", arcTools},
    {SketchToolFamily::polygon, "polygon", polygonTools},
    {SketchToolFamily::ellipse, "ellipse", ellipseTools},
    {SketchToolFamily::slot, "slot", slotTools},
    {SketchToolFamily::spline, "spline", splineTools},
    {SketchToolFamily::text, "text", textTools},
    {SketchToolFamily::point, "point", pointTools},
    {SketchToolFamily::edit, "edit", editTools},
};

// Each entry names its own case, and nothing here indexes this table by number.
constexpr std::pair<HUDField, std::string_view> hudFieldWords[] = {
    {HUDField::length, "length"}, {HUDField::angle, "angle"},       {HUDField::width, "width"},
    {HUDField::height, "height"}, {HUDField::diameter, "diameter"}, {HUDField::radius, "radius"}};

// Rows are in case order, so a case's number is its row.
const ToolRow& row(SketchTool tool) { return toolRows[static_cast<size_t>(tool)]; }
const FamilyRow& row(SketchToolFamily family) { return familyRows[static_cast<size_t>(family)]; }

} // namespace

std::string_view rawValue(SketchTool tool) { return row(tool).raw; }
std::string_view rawValue(SketchToolFamily family) { return row(family).raw; }
std::string_view rawValue(HUDField field) { return TolvaCore::wordOf(field, hudFieldWords); }

// The match is exact, capitals included: "circle2" gives that tool, while "Circle2" or an empty
// text gives nullopt.
std::optional<SketchTool> sketchToolFromRaw(std::string_view text) {
    for (const auto& r : toolRows)
        if (r.raw == text) return r.tool;
    return std::nullopt;
}

// Families have their own words beside the tools': "line" is found by both lookups, "arc" only
// here and "arc3" only among the tools.
std::optional<SketchToolFamily> sketchToolFamilyFromRaw(std::string_view text) {
    for (const auto& r : familyRows)
        if (r.raw == text) return r.family;
    return std::nullopt;
}

std::optional<HUDField> hudFieldFromRaw(std::string_view text) {
    return TolvaCore::caseOfWord<HUDField>(text, hudFieldWords);
}

std::string_view title(SketchTool tool) { return row(tool).title; }
std::string_view hint(SketchTool tool) { return row(tool).hint; }

// The reverse of `tools`, found by scanning the lists: circle3 is missing from the select, line
// and rectangle rows and turns up in the circle row. Were a tool in two lists, the earlier row
// would win.
SketchToolFamily family(SketchTool tool) {
    for (const auto& r : familyRows)
        if (std::ranges::find(r.tools, tool) != r.tools.end()) return r.family;
    return SketchToolFamily::select; // unreachable: every tool is listed in one family
}

std::span<const SketchTool> tools(SketchToolFamily family) { return row(family).tools; }

} // namespace Quarvel
