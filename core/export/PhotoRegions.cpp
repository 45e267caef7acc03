/*
 * Collects one triangle list per region, in region order, and lets the overload for such lists
 * find the outlines.
 */
#include "core/export/PhotoRegions.h"

namespace TolvaCore::PhotoOutline {

std::vector<Outline> outerOutlines(const std::vector<SketchRegion>& regions) {
    std::vector<std::vector<TolvaKernel::Vec2>> lists;
    for (const SketchRegion& region : regions) lists.push_back(region.triangles());
    return outerOutlines(lists);
}

} // namespace TolvaCore::PhotoOutline
