#pragma once
// The sketch drawing tools, their ribbon families and the typed values of the heads-up display.
#include <array>
#include <optional>
#include <span>
#include <string_view>

namespace Quarvel {

/// One drawing tool of the sketch editor, in ribbon order.
enum class SketchTool {
    select,
    line,
    rectangle,
    centerRectangle,
    circle,
    circle2,
    circle3,
    arc3,
    tangentArc,
    polygon,
    ellipse,
    slot,
    spline,
    curve,
    text,
    textOnPath,
    point,
    trim,
    cornerFillet,
};

/// The ribbon group that lists a tool; its first tool is its default.
enum class SketchToolFamily { select, line, rectangle, circle, arc, polygon, ellipse, slot, spline, text, point, edit };

/// A value typed into the heads-up display: lengths in mm, `angle` in degrees from the x axis.
enum class HUDField { length, angle, width, height, diameter, radius };

inline constexpr std::array<SketchTool, 19> allSketchTools{
    SketchTool::select,     SketchTool::line,    SketchTool::rectangle,   SketchTool::centerRectangle,
    SketchTool::circle,     SketchTool::circle2, SketchTool::circle3,     SketchTool::arc3,
    SketchTool::tangentArc, SketchTool::polygon, SketchTool::ellipse,     SketchTool::slot,
    SketchTool::spline,     SketchTool::curve,   SketchTool::text,        SketchTool::textOnPath,
    SketchTool::point,      SketchTool::trim,    SketchTool::cornerFillet};

inline constexpr std::array<SketchToolFamily, 12> allSketchToolFamilies{
    SketchToolFamily::select, SketchToolFamily::line,    SketchToolFamily::rectangle, SketchToolFamily::circle,
    SketchToolFamily::arc,    SketchToolFamily::polygon, SketchToolFamily::ellipse,   SketchToolFamily::slot,
    SketchToolFamily::spline, SketchToolFamily::text,    SketchToolFamily::point,     SketchToolFamily::edit};

inline constexpr std::array<HUDField, 6> allHUDFields{HUDField::length, HUDField::angle,    HUDField::width,
                                                      HUDField::height, HUDField::diameter, HUDField::radius};

std::string_view rawValue(SketchTool tool);
std::string_view rawValue(SketchToolFamily family);
std::string_view rawValue(HUDField field);
std::optional<SketchTool> sketchToolFromRaw(std::string_view text);
std::optional<SketchToolFamily> sketchToolFamilyFromRaw(std::string_view text);
std::optional<HUDField> hudFieldFromRaw(std::string_view text);

/// The name shown on the ribbon and in the tool search.
std::string_view title(SketchTool tool);
/// The one-line help shown under the viewport while the tool is active.
std::string_view hint(SketchTool tool);
/// The family whose menu lists the tool.
SketchToolFamily family(SketchTool tool);
/// The family's tools in menu order.
std::span<const SketchTool> tools(SketchToolFamily family);

} // namespace Quarvel
