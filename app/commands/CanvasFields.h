#pragma once
// The editable value labels the viewport shows for the open command: which labels exist, where
// each hangs in the model, what it shows, and where its box goes on screen so that it stays in
// the view and off the drag arrows and the shapes being edited. Derived afresh on every call.
#include <optional>
#include <vector>

#include "app/commands/CommandModel.h"
#include "kernel/core/Shape.h"
#include "kernel/core/Vector.h"

namespace Quarvel {

class Editor;

/// A rectangle in view points, origin at its top-left corner, y downwards.
struct ViewRect {
    TolvaKernel::Vec2 origin;
    TolvaKernel::Vec2 size;
    friend bool operator==(const ViewRect&, const ViewRect&) = default;

    double left() const { return origin.x; }
    double top() const { return origin.y; }
    double right() const { return origin.x + size.x; }
    double bottom() const { return origin.y + size.y; }
    bool contains(const ViewRect& r) const;
    bool contains(TolvaKernel::Vec2 p) const;
    bool intersects(const ViewRect& r) const;
    ViewRect grown(double by) const;
};

/// Every label's box, in view points.
inline constexpr TolvaKernel::Vec2 labelSize{156, 30};

/// The open command's labels, at most one per key.
std::vector<CanvasField> canvasFields(const Editor& editor);
/// The label's box centred on its projected anchor moved by its offset; none behind the camera.
std::optional<ViewRect> labelFrame(const Editor& editor, const CanvasField& field);
/// The part of the view labels may cover: the view less a margin and the panel strip on the right.
ViewRect usableArea(const Editor& editor);
/// Where the label's box goes: at its offset when that fits the usable area, else the first spot
/// clear of arrow handles and edited shapes among its pushed-in offsets, alternatives, mirrors and
/// the spots beside the shapes; none when its anchor is behind the camera.
std::optional<ViewRect> placedCanvasField(const Editor& editor, const CanvasField& field);
/// The screen boxes of what the open command moves, patterns, scales or edits.
std::vector<ViewRect> canvasObstacles(const Editor& editor);
/// The box around the points that project; none when none does.
std::optional<ViewRect> screenBounds(const Editor& editor, const std::vector<TolvaKernel::Vec3>& points);
/// The 8 corners; corner i takes the maximum x for bit 0, y for bit 1, z for bit 2.
std::vector<TolvaKernel::Vec3> boxCorners(const TolvaKernel::Shape::Bounds& box);

} // namespace Quarvel
