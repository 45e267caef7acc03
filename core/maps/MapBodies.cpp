/*
 * Builds the body of a map on a plane, choosing its route by the map's body mode, source and
 * outline. A globe is handled first, then stepped terraces straight from a contour drawing; the
 * rest goes through a prepared height field. That field becomes either a solid over the known
 * cells alone, or a relief that is then intersected with a prism of the outline. Notes from the
 * preparation travel with the shape, and input that gives no usable body ends in a thrown failure.
 */
#include "core/maps/MapBodies.h"

#include "core/maps/MapBodiesInternal.h"
#include "core/maps/MapDataRegions.h"
#include "core/surface/SurfaceBodies.h"
#include "kernel/core/Kernel.h"
#include "kernel/core/Segment.h"
#include "kernel/modelling/Booleans.h"
#include "kernel/modelling/ExtrudeRevolve.h"
#include "kernel/modelling/PlanarFace.h"

#include <algorithm>
#include <cmath>

namespace TolvaCore::MapBodies {

using namespace TolvaKernel;

namespace {

// Floor for a solid's base, so that a base of 0 still has thickness.
constexpr double leastBase = 0.01;
// Least drawing width to divide by, so that a drawing without width cannot cause a division by
// zero.
constexpr double leastExtent = 1e-9;
/// How far past the relief's top the outline's prism reaches, each way.
constexpr double outlineReach = 50;
/// Terraces' height when the map asks for real heights, which a drawing has none of.
constexpr double drawingRelief = 10;
constexpr double terraceBase = 2;
constexpr double terraceMargin = 10;

// The modulo joins the last point back to the first, so the input must not repeat its first point
// at the end: 4 points give 4 lines.
std::vector<Segment> closedChain(const std::vector<Vec2>& points) {
    std::vector<Segment> chain;
    for (size_t k = 0; k < points.size(); ++k)
        chain.push_back(Segment::line(points[k], points[(k + 1) % points.size()]));
    return chain;
}

/// The face swept along the plane's normal from `below` under the plane to `length` above that.
ShapeRef prism(const Shape& face, const Plane& plane, double below, double length) {
    return Kernel::extrude(*Kernel::translate(face, plane.normal * -below), plane.normal, length, false);
}

double baseOf(const SurfaceBodyMode& body, double otherwise) {
    return body.is<SurfaceBodyMode::Solid>() ? std::max(body.get<SurfaceBodyMode::Solid>().base, leastBase) : otherwise;
}

const char* surfaceWarning = "A surface has no volume and cannot be printed. Use it to cut, or give it a thickness.";

} // namespace

Built build(const MapImport& map, const Attachments& attachments, const Plane& plane, const ShapeRef& profile) {
    if (const auto* g = std::get_if<SurfaceBodyMode::Globe>(&map.body.value))
        return globe(map, attachments, plane, g->radius, g->wall);
    // Terraces need the loops themselves, so this branch comes before the preparation of a height
    // field and has no notes to pass on.
    if (const auto* c = std::get_if<MapImport::Source::Contours>(&map.source.value); c && map.terraces)
        return {terraces(map, contourMap(c->name, attachments), plane, profile), {}};
    Prepared prepared = prepare(map, attachments);
    const HeightField& f = prepared.field;
    // Here the known cells already give the outline, so the solid is built directly and no cut
    // follows.
    if (map.body.is<SurfaceBodyMode::Solid>() && map.shape.is<MapImport::Outline::Data>() && prepared.known)
        return {solidWhereKnown(f.z, f.nx, f.ny, *prepared.known, plane, f.spacing, baseOf(map.body, leastBase),
                                map.position),
                prepared.notes};
    // A copy is changed, so that applyOutline still gets the field as it was prepared.
    HeightField relief = f;
    for (double& z : relief.z)
        if (!std::isfinite(z)) z = 0;
    ShapeRef shape = SurfaceBodies::body(relief, map.body, plane, map.position, SurfaceBodies::builderTolerance);
    shape = applyOutline(shape, map, prepared, plane, profile);
    if (map.body.is<SurfaceBodyMode::Surface>()) prepared.notes.push_back(surfaceWarning);
    return {shape, prepared.notes};
}

ShapeRef applyOutline(const ShapeRef& relief, const MapImport& map, const Prepared& prepared, const Plane& plane,
                      const ShapeRef& profile) {
    const HeightField& f = prepared.field;
    const Vec2 extent = f.size();
    ShapeRef cutter;
    if (map.shape.is<MapImport::Outline::Rectangle>()) {
        return relief;
    } else if (map.shape.is<MapImport::Outline::Circle>()) {
        // The circle fits the shorter side: an extent of 80 × 60 gives a radius of 30.
        cutter = Kernel::face(plane, {{Segment::circle(map.position, std::min(extent.x, extent.y) / 2)}});
    } else if (map.shape.is<MapImport::Outline::Data>()) {
        if (!prepared.known) return relief;
        // Half the extent back from the map's position is grid point (0, 0), which dataOutlines
        // takes as its origin.
        const auto loops = dataOutlines(*prepared.known, f.nx, f.ny, f.spacing, map.position - extent / 2);
        if (loops.empty()) throw noData();
        std::vector<std::vector<Segment>> chains;
        for (const auto& loop : loops) chains.push_back(closedChain(loop));
        cutter = Kernel::face(plane, chains);
    } else if (map.shape.is<MapImport::Outline::Profile>()) {
        if (!profile) throw BuildFailure("Click a closed profile of a sketch in the map's plane.");
        cutter = profile;
    } else {
        if (!profile)
            throw BuildFailure("The map is not on a body's face. Pick a face in On, or choose another shape.");
        cutter = profile;
    }
    // The prism runs from reach under the plane to reach above it: with an upper height of 20 that
    // is 140 each way.
    const double reach = 2 * (f.range().second + outlineReach);
    ShapeRef cut = Kernel::boolean(*relief, *prism(*cutter, plane, reach, 2 * reach), BooleanOp::common);
    // A surface has no solids even when the cut succeeds, so the count can only tell a missed
    // outline for the other modes.
    if (cut->solidCount() > 0 || map.body.is<SurfaceBodyMode::Surface>()) return cut;
    throw BuildFailure("The outline does not overlap the body.");
}

ShapeRef terraces(const MapImport& map, const ContourMap& contours, const Plane& plane, const ShapeRef& profile) {
    if (!positive(map.width)) throw sizeFailure();
    const auto levels = contours.levels(map.contourInterval, map.contourLevels);
    // The highest level divides all the others below, so an empty list, a top of 0 or less, or NaN
    // there has to stop here.
    const auto top = std::max_element(levels.begin(), levels.end());
    if (top == levels.end() || !(*top > 0)) throw BuildFailure("The contours need heights above 0.");
    const double relief = map.height.is<MapImport::Height::Range>()
                              ? std::get<MapImport::Height::Range>(map.height.value).millimetres
                              : drawingRelief;
    const double base = baseOf(map.body, terraceBase);
    const auto [min, max] = contours.bounds;
    const Vec2 centre = (min + max) / 2;
    // One factor serves both axes, so the drawing keeps its proportions: 200 wide on a map 100
    // wide gives 0.5.
    const double k = map.width / std::max(max.x - min.x, leastExtent);
    const auto placed = [&](const std::vector<Vec2>& points) {
        std::vector<Vec2> out;
        for (const Vec2& p : points) out.push_back(map.position + (p - centre) * k);
        return closedChain(out);
    };
    std::vector<ShapeRef> layers{Kernel::extrude(
        *Kernel::face(plane, {placed({min, {max.x, min.y}, max, {min.x, max.y}})}), plane.normal, base, false)};
    // Each layer rises from the plane itself, not from the layer under it, so nested layers
    // overlap and fuse. With base 2, relief 10 and levels 5 and 10, the tops lie at 7 and 12.
    for (size_t l = 0; l < contours.loops.size(); ++l)
        layers.push_back(Kernel::extrude(*Kernel::face(plane, {placed(contours.loops[l])}), plane.normal,
                                         base + relief * levels[l] / *top, false));
    ShapeRef body = Kernel::fuseAll(layers);
    if (!profile) return body;
    // Half of this goes under the plane and half above: relief 10 and base 2 give 58, so 29 each
    // way around a body 12 high.
    const double reach = 4 * (relief + base) + terraceMargin;
    return Kernel::boolean(*body, *prism(*profile, plane, reach / 2, reach), BooleanOp::common);
}

} // namespace TolvaCore::MapBodies
