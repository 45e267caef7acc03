#pragma once
// The flat faces a cut leaves on a piece: sampled into candidate points with their outline, for
// connector holes, labels and twist locks.
#include "kernel/core/Plane.h"
#include "kernel/core/Shape.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace TolvaCore {

/// The faces of a piece lying on a cut plane, in the plane's coordinates.
struct CutFace {
    /// Candidate points on the faces.
    std::vector<TolvaKernel::Vec2> samples;
    /// Every edge of the faces as straight pieces.
    std::vector<std::pair<TolvaKernel::Vec2, TolvaKernel::Vec2>> outline;
    /// Diagonal of the box around all the faces, mm.
    double diagonal = 0;
};

/// The faces of `piece` whose outward normal is the plane's normal and whose centre lies on it;
/// nothing when there are none.
std::optional<CutFace> cutFace(const TolvaKernel::Shape& piece, const TolvaKernel::Plane& plane);

/// Sample points of a face mesh: every triangle's centroid, then the points of a 41 × 41 grid over
/// `box` (min x, max x, min y, max y) that lie in or on a triangle.
std::vector<TolvaKernel::Vec2> faceTriangleSamples(const std::vector<std::uint32_t>& indices,
                                                   const std::vector<TolvaKernel::Vec2>& points,
                                                   const std::array<double, 4>& box);

/// The distance from `point` to the nearest outline segment; 0 without an outline.
double outlineDistance(const std::vector<std::pair<TolvaKernel::Vec2, TolvaKernel::Vec2>>& outline,
                       TolvaKernel::Vec2 point);

/// A place a label keeps clear of, such as a connector hole.
struct AvoidCircle {
    TolvaKernel::Vec3 centre;
    double radius = 0;
};

/// The piece with `label` sunk 0.6 mm into its cut face through `origin` facing `normal`, placed
/// where it keeps farthest from the outline and the avoid circles. Throws BuildFailure when the face
/// is missing, has no room or the cut would destroy the piece.
TolvaKernel::ShapeRef cutLabel(const std::string& label, const TolvaKernel::Shape& piece,
                               const std::vector<AvoidCircle>& avoiding, const TolvaKernel::Vec3& origin,
                               const TolvaKernel::Vec3& normal);

} // namespace TolvaCore
