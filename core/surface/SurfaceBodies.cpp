/*
 * Lays a height grid on a plane and has the kernel make a body of it. `body` finds the grid's
 * corner and tolerance and lifts the heights as the mode needs: a solid goes straight to the
 * kernel, a thickness becomes a sheet that `slab` thickens, and other modes return the open sheet.
 */
#include "core/surface/SurfaceBodies.h"

#include "core/model/BuildFailure.h"
#include "kernel/core/KernelError.h"
#include "kernel/core/Mesh.h"
#include "kernel/modelling/GridBodies.h"
#include "kernel/modelling/Shells.h"
#include "kernel/modelling/SurfaceSolid.h"

#include <algorithm>

namespace TolvaCore::SurfaceBodies {

using namespace TolvaKernel;

namespace {
// Grids up to this many points are built exactly; larger ones may use the caller's tolerance.
constexpr long exactGridPoints = 25600;
constexpr double lowestBase = 0.01;
constexpr double orientationDeflection = 0.1;
constexpr double orientationAngle = 0.5;

// +1 when the surface's vertex normals sum towards the plane normal (or there are none), else −1.
double orientation(const Shape& surface, const Vec3& normal) {
    // A coarse mesh will do, since only the sign of the summed normals matters.
    const Mesh m = Kernel::mesh(surface, orientationDeflection, orientationAngle, false);
    Vec3 sum;
    for (const Vec3f& n : m.normals) sum = sum + Vec3{n.x, n.y, n.z};
    return dot(sum, normal) >= 0 ? 1 : -1;
}
} // namespace

ShapeRef body(const HeightField& field, const SurfaceBodyMode& mode, const Plane& plane, const Vec2& centre,
              double tolerance) {
    // A 160 × 160 grid has exactly 25,600 points and still gets tolerance 0.
    const double kernelTolerance = long(field.nx) * long(field.ny) > exactGridPoints ? tolerance : 0;
    // Half the extent back from the centre: 11 columns 2 mm apart around x = 0 start at −10.
    const Vec2 origin{centre.x - field.spacing.x * (field.nx - 1) / 2, centre.y - field.spacing.y * (field.ny - 1) / 2};
    const auto raised = [&](double by) {
        std::vector<double> z = field.z;
        for (double& h : z) h += by;
        return z;
    };
    const auto surface = [&](const std::vector<double>& z) {
        return Kernel::heightSurface(z, field.nx, field.ny, origin, field.spacing, plane, kernelTolerance);
    };
    if (mode.is<SurfaceBodyMode::Solid>()) {
        const double base = std::max(mode.get<SurfaceBodyMode::Solid>().base, lowestBase);
        return Kernel::heightSolid(raised(base), field.nx, field.ny, origin, field.spacing, plane, kernelTolerance);
    }
    if (!mode.is<SurfaceBodyMode::Thickness>()) return surface(field.z);
    const auto [d, side] = mode.get<SurfaceBodyMode::Thickness>();
    requireThickness(d);
    // The lift makes a level slab fill the same space for each side. With d = 4 and height 1,
    // `below` thickens down from 5, `both` spreads from 3 and `above` rises from 1, all spanning 1
    // to 5.
    const ShapeRef sheet = surface(raised(side == ThicknessSide::below ? d : side == ThicknessSide::both ? d / 2 : 0));
    return slab(*sheet, d, side, plane.normal);
}

void requireThickness(double d) {
    // Written as a negation so that NaN is refused too.
    if (!(d > 0)) throw BuildFailure("The thickness must be more than 0.");
}

ShapeRef slab(const Shape& sheet, double d, ThicknessSide side, const Vec3& normal) {
    const double w = orientation(sheet, normal);
    switch (side) {
    case ThicknessSide::below: return Kernel::thicken(sheet, -d * w);
    case ThicknessSide::above: return Kernel::thicken(sheet, d * w);
    case ThicknessSide::both: break;
    }
    ShapeRef middle;
    try {
        // Moving back by half and then thickening forward by the whole d leaves the given sheet in
        // the middle.
        middle = Kernel::offset(sheet, -d / 2 * w);
    } catch (const KernelError&) {
        // The unshifted sheet still gives a slab of the right thickness, only not centred.
    }
    return Kernel::thicken(middle ? *middle : sheet, d * w);
}

} // namespace TolvaCore::SurfaceBodies
