#pragma once
// Bodies from typed formulas: a graph as a relief, a parametric grid surface, or the inside of
// an implicit surface, standing on the step's plane.
#include "core/formula/Formula.h"
#include "core/formula/FunctionBody.h"
#include "core/surface/HeightField.h"
#include "kernel/core/Plane.h"
#include "kernel/core/Shape.h"

#include <span>
#include <vector>

namespace TolvaCore::FunctionBodies {

/// Samples along the longer side of a graph.
inline constexpr int minResolution = 8;
inline constexpr int maxResolution = 300;
/// Cells along the largest range of an implicit surface.
inline constexpr int maxImplicitResolution = 80;

/// The record's body on `plane`; `face` is the face the plane lies on, if any (a graph may be
/// clipped to it). Throws `BuildFailure` with a sentence for the user; kernel errors pass through.
TolvaKernel::ShapeRef build(const FunctionBody& body, const TolvaKernel::Plane& plane,
                            const TolvaKernel::ShapeRef& face);

/// The graph's samples, gaps filled, scaled so the lowest is at 0 and the highest at `height`;
/// `parameters` are the parameter values. Throws `BuildFailure` for a flat graph.
HeightField field(const FunctionBody& body, const Formula& formula, std::span<const double> parameters);

/// A parametric surface from its parsed x, y and z formulas.
TolvaKernel::ShapeRef parametric(const FunctionBody& body, const std::vector<Formula>& formulas,
                                 std::span<const double> parameters, const TolvaKernel::Plane& plane);

/// The inside (or a wall around) the implicit surface F = 0.
TolvaKernel::ShapeRef implicit(const FunctionBody& body, const Formula& formula, std::span<const double> parameters,
                               const TolvaKernel::Plane& plane);

} // namespace TolvaCore::FunctionBodies
