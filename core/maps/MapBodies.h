#pragma once
// The body of a map step: a relief cut to its outline, contour terraces, a solid where the map
// has data, or a globe.
#include "core/maps/ContourMap.h"
#include "core/maps/MapImport.h"
#include "core/maps/MapPreparation.h"
#include "kernel/core/Plane.h"
#include "kernel/core/Shape.h"
#include "kernel/core/Vector.h"

#include <string>
#include <vector>

namespace TolvaCore::MapBodies {

/// A built body and the warnings that came with it, in the order they arose.
struct Built {
    TolvaKernel::ShapeRef shape;
    std::vector<std::string> notes;
};

/// The map's body on `plane`; `profile` is the face that the outlines profile and face cut to
/// (null when there is none). Throws `BuildFailure`; kernel errors pass through.
Built build(const MapImport& map, const Attachments& attachments, const TolvaKernel::Plane& plane,
            const TolvaKernel::ShapeRef& profile);

/// The relief cut to the map's outline by a prism far taller than the relief.
TolvaKernel::ShapeRef applyOutline(const TolvaKernel::ShapeRef& relief, const MapImport& map, const Prepared& prepared,
                                   const TolvaKernel::Plane& plane, const TolvaKernel::ShapeRef& profile);

/// The drawing's loops as flat layers stacked on a base block, the drawing as wide as the map.
TolvaKernel::ShapeRef terraces(const MapImport& map, const ContourMap& contours, const TolvaKernel::Plane& plane,
                               const TolvaKernel::ShapeRef& profile);

/// The map wrapped round a sphere of `radius` centred on the map's position: a ball closed at the
/// poles, or for a part of the world that part coned to the centre; a shell when 0 < wall < radius.
Built globe(const MapImport& map, const Attachments& attachments, const TolvaKernel::Plane& plane, double radius,
            double wall);

/// The unit direction of a longitude and latitude in degrees: north along the plane's normal,
/// longitude 0 along xDir and 90° along yDir.
TolvaKernel::Vec3 direction(const TolvaKernel::Plane& plane, double longitude, double latitude);

/// The mean distance from `centre` of the `columns` points of one row.
double meanDistance(int row, int columns, const std::vector<TolvaKernel::Vec3>& points, TolvaKernel::Vec3 centre);

} // namespace TolvaCore::MapBodies
