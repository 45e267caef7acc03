#pragma once
// The exact carrier of free-form faces: a point grid interpolated by a Catmull-Rom spline.
#include "kernel/core/Affine.h"
#include "kernel/core/Basics.h"

#include <array>
#include <memory>
#include <unordered_map>
#include <vector>

namespace TolvaKernel {

/// A grid of nu rows × nv points (point (i, j) is points[i·nv + j]), open or closed in each
/// direction, interpolated by a uniform Catmull-Rom spline in grid-index parameters: (u, v) = (i, j)
/// is grid point (i, j). Immutable once made and shared by every face that refers to it; equality
/// of grid surfaces is identity. Needs nu, nv ≥ 2 and finite coordinates.
class GridSurface {
public:
    GridSurface(std::vector<Vec3> points, int nu, int nv, bool closedU, bool closedV);
    static std::shared_ptr<const GridSurface> make(std::vector<Vec3> points, int nu, int nv, bool closedU,
                                                   bool closedV);
    GridSurface(const GridSurface&) = delete;
    GridSurface& operator=(const GridSurface&) = delete;

    const std::vector<Vec3>& points() const { return points_; }
    int nu() const { return nu_; }
    int nv() const { return nv_; }
    bool closedU() const { return closedU_; }
    bool closedV() const { return closedV_; }
    /// Edge of the spatial index's cells: twice the mean spacing between rows.
    double cell() const { return cell_; }

    /// Grid point (i, j), wrapped on closed directions and extended linearly beyond open borders.
    Vec3 point(int i, int j) const;
    struct Evaluation {
        Vec3 point, du, dv;
    };
    /// The surface point and its derivatives along u and v at finite parameters.
    Evaluation evaluate(double u, double v) const;
    /// Parameters (u, v) of the surface point nearest to q.
    Vec2 parameters(const Vec3& q) const;
    /// A new grid of the mapped points, same sizes and closed flags.
    std::shared_ptr<const GridSurface> transformed(const Affine& affine) const;
    /// Samples per grid cell (1...4) so that tessellation stays within `tolerance` and
    /// 2·nu·nv·n² triangles fit `budget`.
    int subdivision(std::int64_t budget, double tolerance) const;

private:
    std::vector<Vec3> points_;
    int nu_, nv_;
    bool closedU_, closedV_;
    double cell_ = 1;
    std::unordered_map<CellKey, std::vector<int>, CellKeyHash> index_;

    int nearestPoint(const Vec3& q) const;
};

/// Uniform Catmull-Rom weights at t and their derivatives.
struct CatmullRomWeights {
    std::array<double, 4> w, dw;
};
CatmullRomWeights catmullRomWeights(double t);

} // namespace TolvaKernel
