#pragma once
// Small measures that help adapt a part to printing: the edges on the bed, fillets that sit on
// the bed with the overhang of their first layer, and outline parts narrower than a stroke.
#include "core/model/EdgeTreatment.h"
#include "core/foundation/UUID.h"
#include "kernel/core/Mesh.h"
#include "kernel/core/Shape.h"

#include <optional>
#include <utility>
#include <vector>

namespace TolvaCore::PrintAware {

/// A fillet step some of whose edges lie on the bed.
struct BedFillet {
    /// The filleted body.
    UUID body;
    /// The step's edges that lie on the bed, in the step's order.
    std::vector<int> edges;
    /// Every edge of the step lies on the bed.
    bool all = false;
    /// The fillet radius, mm.
    double radius = 0;

    friend bool operator==(const BedFillet&, const BedFillet&) = default;

    /// Degrees from the vertical of the fillet's first layer above the bed; 0 when the layer is
    /// not below the radius.
    double overhang(double layer) const;
};

/// The size of a bed chamfer, mm.
inline constexpr double bedChamfer = 0.4;

/// The edge polylines of a render mesh whose every point lies within `tolerance` of the mesh's
/// lowest z, ascending.
std::vector<int> bedEdges(const TolvaKernel::Mesh& mesh, float tolerance);

/// The part of a fillet step on the body's shape before the fillet that lies on the bed, or
/// nothing when no edge does.
std::optional<BedFillet> bedFillet(const EdgeTreatment& fillet, const TolvaKernel::Shape& shape);

/// The parts of sketch regions (each a triangle list, three points per triangle) that a round
/// stroke of `width` cannot reach: their number and total area, mm².
std::pair<int, double> thinStrokes(const std::vector<std::vector<TolvaKernel::Vec2>>& regions, double width);

/// The exact squared distance, in cells, from every cell of a row-major grid to the nearest set
/// cell; width² + height² + 1 everywhere when none is set.
std::vector<double> squaredDistances(const std::vector<bool>& grid, int width, int height);

/// The one-dimensional squared distance transform: for every q, the least f(p) + (q − p)².
std::vector<double> distanceTransform(const std::vector<double>& f);

} // namespace TolvaCore::PrintAware
