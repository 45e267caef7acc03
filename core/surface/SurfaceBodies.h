#pragma once
// Turning a grid of heights into a kernel shape on a plane.
#include "core/surface/HeightField.h"
#include "core/surface/SurfaceBodyMode.h"
#include "kernel/core/Plane.h"
#include "kernel/core/Shape.h"

namespace TolvaCore::SurfaceBodies {

/// The tolerance the generated-body builders hand to `body`.
inline constexpr double builderTolerance = 0.02;

/// The field (gaps already filled) laid on `plane` with its middle at `centre`, heights along the
/// normal, made into the mode's body: an open surface (surface, inside, globe), a relief on a base,
/// or a slab. Throws `BuildFailure` for a thickness not above 0; kernel errors pass through.
TolvaKernel::ShapeRef body(const HeightField& field, const SurfaceBodyMode& mode, const TolvaKernel::Plane& plane,
                           const TolvaKernel::Vec2& centre, double tolerance);

/// Throws `BuildFailure` unless a wall of thickness `d` can be made (d above 0).
void requireThickness(double d);

/// A slab `d` thick grown from the open `sheet`: `above` on the side `normal` points to (by the
/// sheet's normals on average), `below` on the other, `both` centred on the sheet.
TolvaKernel::ShapeRef slab(const TolvaKernel::Shape& sheet, double d, ThicknessSide side,
                           const TolvaKernel::Vec3& normal);

} // namespace TolvaCore::SurfaceBodies
