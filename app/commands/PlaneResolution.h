#pragma once
// Shared services of the open command: plane references resolved to kernel planes, points along
// picked curves, and the draft of a sketch curve edit rebuilt from the sketch as it was.
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "core/document/Project.h"
#include "kernel/core/Plane.h"

namespace Quarvel {

class Editor;
using TolvaCore::UUID;

/// A standard plane, or a flat face of the result without the open command, moved by the offset.
std::optional<TolvaKernel::Plane> plane(const Editor& editor, const TolvaCore::PlaneRef& reference);
/// Halfway along the referenced curves of a shown sketch, gaps between them included.
std::optional<TolvaKernel::Vec3> curvesMidpoint(const Editor& editor, const TolvaCore::CurveRef& curves);
/// The centre of the picked curves in the sketch as it was when the curve edit began.
std::optional<TolvaKernel::Vec2> pickedCurvesCenter(const Editor& editor);
/// Rebuilds the curve edit's draft from the sketch as it was and regenerates.
void applySketchPattern(Editor& editor);
/// The point halfway along a polyline by length.
std::optional<TolvaKernel::Vec3> midpointAlong(const std::vector<TolvaKernel::Vec3>& points);
/// The box (min, max) of the sampled curves of a sketch step, or none.
std::optional<std::pair<TolvaKernel::Vec2, TolvaKernel::Vec2>> sketchCurveBounds(const std::set<UUID>& curves,
                                                                                 const TolvaCore::Feature& sketch);

} // namespace Quarvel
