/*
 * Turns typed values into a point and a point back into values for the shape being drawn. The tool
 * and the number of points tapped pick the case: `fields` says which values apply,
 * `constrainedCursor` replaces the locked parts of the cursor's position and keeps the rest, and
 * `measured` reads the values off the resulting point. The last two must use the same base point
 * and the same halving or doubling, or a typed value would be shown as another. No state is kept;
 * draft and locks come with each call.
 */
#include "app/editor/SketchHUD.h"

#include <cmath>
#include <numbers>

namespace Quarvel::SketchHUD {

using TolvaKernel::Vec2;

namespace {

/// Below this (mm) a circle's cursor or a slot's axis has no direction, and +x stands in.
constexpr double noDirection = 1e-9;
constexpr double degrees = 180 / std::numbers::pi;

// The third tap of an ellipse or slot: the axis is fixed by two points, so only the distance to
// its side is still open.
bool axisSide(SketchTool tool, size_t draftPoints) {
    return (tool == SketchTool::ellipse || tool == SketchTool::slot) && draftPoints == 2;
}

std::optional<double> lock(const Locks& locks, HUDField field) {
    const auto it = locks.find(field);
    if (it == locks.end()) return std::nullopt;
    return it->second;
}

/// |value| with the sign of `side`, a side of exactly 0 counting as positive.
double onSide(double value, double side) { return std::copysign(std::abs(value), side < 0 ? -1.0 : 1.0); }

/// The unit direction from the first to the second draft point; +x when they coincide.
Vec2 axis(std::span<const Vec2> draft) {
    // Reads two points, so callers check `axisSide` first.
    const Vec2 d = draft[1] - draft[0];
    const double l = length(d);
    return l > noDirection ? d / l : Vec2{1, 0};
}

// A quarter turn counterclockwise: (1, 0) gives (0, 1).
Vec2 leftNormal(Vec2 u) { return {-u.y, u.x}; }

} // namespace

std::vector<HUDField> fields(SketchTool tool, size_t draftPoints) {
    if (draftPoints == 0) return {};
    switch (tool) {
    case SketchTool::line: return {HUDField::length, HUDField::angle};
    case SketchTool::rectangle:
    case SketchTool::centerRectangle: return {HUDField::width, HUDField::height};
    case SketchTool::circle:
    case SketchTool::circle2: return {HUDField::diameter};
    case SketchTool::polygon: return {HUDField::radius, HUDField::angle};
    case SketchTool::ellipse:
        if (draftPoints == 1) return {HUDField::length, HUDField::angle};
        return {HUDField::radius};
    case SketchTool::slot:
        if (draftPoints == 1) return {HUDField::length, HUDField::angle};
        return {HUDField::width};
    default: return {};
    }
}

std::optional<Vec2> constrainedCursor(SketchTool tool, std::span<const Vec2> draft, std::optional<Vec2> cursor,
                                      const Locks& locks) {
    // Without typed values the point is the cursor itself; worked out again it would come back
    // rounded, and a tap on a snapped point must land on it exactly (closing a chain compares).
    if (fields(tool, draft.size()).empty() || locks.empty()) return cursor;
    // An empty draft has no fields and returned above, so `back` and `front` are valid here.
    const Vec2 anchor = draft.back();
    const Vec2 p = cursor ? *cursor : anchor + Vec2{1, 0};
    const Vec2 first = draft.front();
    switch (tool) {
    case SketchTool::rectangle:
    case SketchTool::centerRectangle: {
        // Each side is locked on its own, and the cursor picks the quadrant: for a centre
        // rectangle with width 10 locked and the cursor at (-3, 2) from the centre, the corner
        // lands at (-5, 2).
        const Vec2 d = p - first;
        const double k = tool == SketchTool::centerRectangle ? 0.5 : 1;
        const auto w = lock(locks, HUDField::width), h = lock(locks, HUDField::height);
        return first + Vec2{w ? onSide(k * *w, d.x) : d.x, h ? onSide(k * *h, d.y) : d.y};
    }
    case SketchTool::circle:
    case SketchTool::circle2: {
        const Vec2 v = p - first;
        const double r = length(v);
        const Vec2 u = r > noDirection ? v / r : Vec2{1, 0};
        const auto diameter = lock(locks, HUDField::diameter);
        if (!diameter) return first + u * r;
        return first + u * (std::abs(*diameter) * (tool == SketchTool::circle ? 0.5 : 1));
    }
    default: break;
    }
    // Only the part across the axis is replaced; the part along it stays the cursor's. A slot of
    // width 8 with the cursor 3 to the right of its axis has s = -3 and gets h = -4.
    if (axisSide(tool, draft.size())) {
        const Vec2 u = axis(draft), n = leftNormal(u), v = p - first;
        const double s = dot(v, n);
        const auto value = tool == SketchTool::slot ? lock(locks, HUDField::width) : lock(locks, HUDField::radius);
        const double h = value ? onSide(tool == SketchTool::slot ? *value * 0.5 : *value, s) : s;
        return first + u * dot(v, u) + n * h;
    }
    if (tool == SketchTool::line || tool == SketchTool::polygon || tool == SketchTool::ellipse ||
        tool == SketchTool::slot) {
        // A line continues from the last point tapped, the other tools from their first. Length 10
        // and angle 90 from (2, 3) give (2, 13), up to rounding; with one of them unlocked, the
        // cursor supplies it.
        const Vec2 base = tool == SketchTool::line ? anchor : first;
        const Vec2 v = p - base;
        const auto l = lock(locks, tool == SketchTool::polygon ? HUDField::radius : HUDField::length);
        const auto a = lock(locks, HUDField::angle);
        const double len = l ? *l : length(v);
        const double angle = a ? *a / degrees : std::atan2(v.y, v.x);
        return base + Vec2{std::cos(angle), std::sin(angle)} * len;
    }
    return p;
}

std::optional<double> measured(HUDField field, SketchTool tool, std::span<const Vec2> draft, Vec2 c) {
    if (draft.empty()) return std::nullopt;
    const Vec2 v = c - (tool == SketchTool::line ? draft.back() : draft.front());
    if (axisSide(tool, draft.size())) {
        const double h = std::abs(dot(v, leftNormal(axis(draft))));
        return field == HUDField::width ? 2 * h : h;
    }
    // A centre rectangle's corner is half a side from the centre, so a corner 5 to the left reads
    // as width 10.
    const double doubled = tool == SketchTool::centerRectangle ? 2 : 1;
    switch (field) {
    case HUDField::angle: return std::atan2(v.y, v.x) * degrees;
    case HUDField::width: return std::abs(v.x) * doubled;
    case HUDField::height: return std::abs(v.y) * doubled;
    case HUDField::diameter: return tool == SketchTool::circle ? 2 * length(v) : length(v);
    default: return length(v);
    }
}

} // namespace Quarvel::SketchHUD
