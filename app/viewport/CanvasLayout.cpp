/*
 * Supplies the caption, unit and placement of the sketch's row of value boxes. hudAnchor turns a
 * point on the sketch plane into a view point, and hudRowCentre offsets such a point to get the
 * row's centre.
 */
#include "app/viewport/CanvasLayout.h"

namespace Quarvel {

namespace {
// The row starts this far right of the anchor and each box adds half its width and a gap.
constexpr double rowOffsetX = 24, rowStepX = 62, rowOffsetY = 34;
} // namespace

std::string_view hudTitle(HUDField field) {
    switch (field) {
    case HUDField::length: return "Length";
    case HUDField::angle: return "Angle";
    case HUDField::width: return "Width";
    case HUDField::height: return "Height";
    case HUDField::diameter: return "Ø";
    case HUDField::radius: return "Radius";
    }
    return "";
}

std::string_view hudUnit(HUDField field) { return field == HUDField::angle ? "°" : "mm"; }

std::optional<TolvaKernel::Vec2> hudAnchor(const Editor& editor) {
    const std::optional<TolvaKernel::Plane> plane = editor.sketchPlane();
    if (editor.hudFields().empty() || !plane) return std::nullopt;
    std::optional<TolvaKernel::Vec2> at = editor.constrainedCursor();
    if (!at && !editor.draft->empty()) at = editor.draft->back();
    if (!at) return std::nullopt;
    return editor.camera->project(plane->point(*at), editor.viewSize);
}

// With the anchor at (100, 100) and two fields, x is 100 + 24 + 2 * 62 = 248 and y is 100 + 34 =
// 134.
TolvaKernel::Vec2 hudRowCentre(TolvaKernel::Vec2 anchor, size_t fields) {
    return {anchor.x + rowOffsetX + rowStepX * double(fields), anchor.y + rowOffsetY};
}

} // namespace Quarvel
