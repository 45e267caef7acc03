#pragma once
// The inspector's section of a sketch step: where it lies, how much it holds, Edit or Finish
// Sketch, and while it is open the exact values of its selected curve, each change one edit.
#include <optional>
#include <string>

#include "app/panels/FieldNumber.h"
#include "app/panels/InPlaceSections.h"

namespace Quarvel {

struct SketchSections {
    /// "Sketch": Plane, Closed profiles, Curves, and Edit Sketch or Finish Sketch.
    InPlaceSection sketch;
    /// "Curve": the rows of the selected curve of this sketch while it is open, Construction and
    /// Delete Curve; none without such a curve.
    std::optional<InPlaceSection> curve;
};

/// The sections of the sketch step; none when the project has no sketch with that id. `style`
/// writes the curve's read-only length as the number fields write theirs.
std::optional<SketchSections> sketchSections(Editor& editor, const TolvaCore::UUID& sketch, const NumberStyle& style);

/// "XY", "XY + 12.5 mm", "XY + -3.0 mm" (the offset as its shortest exact text), "Lid face 5".
std::string planeText(const Editor& editor, const TolvaCore::PlaneRef& plane);

/// The least radius and text height the curve rows keep, mm.
inline constexpr double minCurveRadius = 0.001;
inline constexpr double minTextHeight = 0.1;

} // namespace Quarvel
