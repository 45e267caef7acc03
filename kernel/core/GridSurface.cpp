/*
 * Evaluates a smooth surface through a grid of points and finds the surface parameters for a point
 * in space. The constructor sorts the grid points into cubic cells sized from their spacing;
 * nearestPoint searches these for a starting grid point, and parameters improves it by repeated
 * calls to evaluate. Evaluation blends a 4 × 4 block of points, with point() supplying those past
 * a border. Nothing changes after construction, so a transformed surface is a new object with its
 * own cells.
 */
#include "kernel/core/GridSurface.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace TolvaKernel {

GridSurface::GridSurface(std::vector<Vec3> points, int nu, int nv, bool closedU, bool closedV)
    : points_(std::move(points)), nu_(nu), nv_(nv), closedU_(closedU), closedV_(closedV) {
    // The cell is measured from at most 4096 sampled row spacings, about 8 columns per row.
    const int step = nv >= 8 ? nv / 8 : 1;
    double sum = 0;
    long samples = 0;
    for (int r = 0; r + 1 < nu && samples < 4096; ++r)
        for (int c = 0; c < nv; c += step) {
            sum += distance(points_[std::size_t(r) * nv + c], points_[std::size_t(r + 1) * nv + c]);
            ++samples;
        }
    // Rows 0.5 apart on average give cells of edge 1. The floor of 1e-6 keeps coinciding rows from
    // giving a zero edge, by which nearestPoint would divide.
    cell_ = samples > 0 ? std::max(2 * sum / double(samples), 1e-6) : 1;
    index_.reserve(points_.size() / 4 + 1);
    for (std::size_t k = 0; k < points_.size(); ++k) index_[cellKey(points_[k], cell_)].push_back(int(k));
}

std::shared_ptr<const GridSurface> GridSurface::make(std::vector<Vec3> points, int nu, int nv, bool closedU,
                                                     bool closedV) {
    return std::make_shared<const GridSurface>(std::move(points), nu, nv, closedU, closedV);
}

// With 10 closed rows, row −1 wraps to 9. On an open border, rows at x = 0 and x = 1 put row −1 at
// x = −1. Beyond both borders, the u extension works on points that the recursive calls have
// already extended along v.
Vec3 GridSurface::point(int i, int j) const {
    if (closedU_) i = ((i % nu_) + nu_) % nu_;
    if (closedV_) j = ((j % nv_) + nv_) % nv_;
    if (i < 0) {
        const Vec3 p0 = point(0, j);
        return p0 + (p0 - point(1, j)) * double(-i);
    }
    if (i > nu_ - 1) {
        const Vec3 pl = point(nu_ - 1, j);
        return pl + (pl - point(nu_ - 2, j)) * double(i - (nu_ - 1));
    }
    if (j < 0) {
        const Vec3 p0 = point(i, 0);
        return p0 + (p0 - point(i, 1)) * double(-j);
    }
    if (j > nv_ - 1) {
        const Vec3 pl = point(i, nv_ - 1);
        return pl + (pl - point(i, nv_ - 2)) * double(j - (nv_ - 1));
    }
    return points_[std::size_t(i) * nv_ + j];
}

// The four weights add up to 1 and their derivatives to 0. At t = 0 the weights are 0, 1, 0, 0 and
// at t = 1 they are 0, 0, 1, 0, so the surface passes through its grid points.
CatmullRomWeights catmullRomWeights(double t) {
    const double t2 = t * t, t3 = t2 * t;
    return {{(-t3 + 2 * t2 - t) / 2, (3 * t3 - 5 * t2 + 2) / 2, (-3 * t3 + 4 * t2 + t) / 2, (t3 - t2) / 2},
            {(-3 * t2 + 4 * t - 1) / 2, (9 * t2 - 10 * t) / 2, (-9 * t2 + 8 * t + 1) / 2, (3 * t2 - 2 * t) / 2}};
}

GridSurface::Evaluation GridSurface::evaluate(double u, double v) const {
    // On an open direction the last grid line belongs to the cell before it: with 5 rows, u = 4
    // gives i0 = 3 and t = 1. A closed direction keeps its last cell, which runs back to the first
    // row.
    const int i0 = closedU_ ? int(std::floor(u)) : std::min(nu_ - 2, int(std::floor(u)));
    const int j0 = closedV_ ? int(std::floor(v)) : std::min(nv_ - 2, int(std::floor(v)));
    const auto wu = catmullRomWeights(u - i0), wv = catmullRomWeights(v - j0);
    // Inside the grid the 4 × 4 points are read straight from their rows: point() would only
    // return them after its checks for wrapping and extension.
    const bool inside = i0 >= 1 && i0 + 2 < nu_ && j0 >= 1 && j0 + 2 < nv_;
    Evaluation e;
    for (int a = 0; a < 4; ++a) {
        Vec3 r, dr;
        const Vec3* row = inside ? &points_[std::size_t(i0 - 1 + a) * std::size_t(nv_) + std::size_t(j0 - 1)] : nullptr;
        for (int b = 0; b < 4; ++b) {
            const Vec3 p = inside ? row[b] : point(i0 - 1 + a, j0 - 1 + b);
            // Each row is blended along v first, for its value and its v derivative; the four
            // results are then blended along u.
            r += p * wv.w[b];
            dr += p * wv.dw[b];
        }
        e.point += r * wu.w[a];
        e.du += r * wu.dw[a];
        e.dv += dr * wu.w[a];
    }
    return e;
}

// Gives a starting guess for parameters: the closest point in the first occupied shell of cells
// around q, or a scan of all points when shells 0 to 3 are empty. For a q that is not finite no
// distance beats infinity, so the result is 0.
int GridSurface::nearestPoint(const Vec3& q) const {
    int best = 0;
    double bestD = std::numeric_limits<double>::infinity();
    const auto consider = [&](int k) {
        const double d = lengthSquared(points_[k] - q);
        if (d < bestD) {
            bestD = d;
            best = k;
        }
    };
    if (isFinite(q)) {
        const Vec3 c{std::floor(q.x / cell_), std::floor(q.y / cell_), std::floor(q.z / cell_)};
        // Only search the shells when every neighbouring cell number fits 64 bits.
        if (std::fabs(c.x) < 4e18 && std::fabs(c.y) < 4e18 && std::fabs(c.z) < 4e18) {
            const CellKey k{std::int64_t(c.x), std::int64_t(c.y), std::int64_t(c.z)};
            for (int shell = 0; shell <= 3; ++shell) {
                bool found = false;
                for (int dx = -shell; dx <= shell; ++dx)
                    for (int dy = -shell; dy <= shell; ++dy)
                        for (int dz = -shell; dz <= shell; ++dz) {
                            // Cells inside the shell were searched in earlier rounds, so only the
                            // cube's outer layer is visited: 26 of the 27 cells for shell 1.
                            if (std::max({std::abs(dx), std::abs(dy), std::abs(dz)}) != shell) continue;
                            const auto it = index_.find({k.x + dx, k.y + dy, k.z + dz});
                            if (it == index_.end()) continue;
                            found = true;
                            for (int p : it->second) consider(p);
                        }
                if (found) return best;
            }
        }
    }
    for (int p = 0; p < int(points_.size()); ++p) consider(p);
    return best;
}

Vec2 GridSurface::parameters(const Vec3& q) const {
    const int k = nearestPoint(q);
    // Integer division is meant here: with 5 points per row, index 13 is row 2, column 3.
    double u = k / nv_, v = k % nv_;
    const auto wrap = [](double x, int n, bool closed) {
        // The second fmod brings negative values into range: −0.25 with n = 10 becomes 9.75. Open
        // directions stop at the border instead.
        return closed ? std::fmod(std::fmod(x, n) + n, n) : std::clamp(x, 0.0, double(n - 1));
    };
    for (int step = 0; step < 12; ++step) {
        const Evaluation e = evaluate(u, v);
        const double E = dot(e.du, e.du), F = dot(e.du, e.dv), G = dot(e.dv, e.dv);
        const double D = E * G - F * F;
        // D vanishes where the two derivatives are parallel or one is zero, leaving no unique
        // step; the parameters reached so far are then returned. Written as a negation, the test
        // also stops on NaN.
        if (!(std::fabs(D) > 1e-18)) break;
        const Vec3 r = q - e.point;
        const double ur = dot(e.du, r), vr = dot(e.dv, r);
        // A Gauss-Newton step: the offset in the tangent plane that best cancels the remainder r.
        double du = (G * ur - F * vr) / D, dv = (E * vr - F * ur) / D;
        const double len = std::hypot(du, dv);
        if (!std::isfinite(len)) break;
        // Limiting a step to one grid unit keeps a poor start from being thrown far across the
        // surface.
        if (len > 1) {
            du /= len;
            dv /= len;
        }
        u = wrap(u + du, nu_, closedU_);
        v = wrap(v + dv, nv_, closedV_);
        if (len < 1e-10) break;
    }
    return {u, v};
}

// Because the weights add up to 1, mapping the grid points maps the whole surface exactly. The
// cells are measured afresh, since the map may change distances.
std::shared_ptr<const GridSurface> GridSurface::transformed(const Affine& affine) const {
    std::vector<Vec3> mapped;
    mapped.reserve(points_.size());
    for (const Vec3& p : points_) mapped.push_back(affine.apply(p));
    return make(std::move(mapped), nu_, nv_, closedU_, closedV_);
}

int GridSurface::subdivision(std::int64_t budget, double tolerance) const {
    double c = 0;
    for (int i = 0; i < nu_; ++i)
        for (int j = 0; j < nv_; ++j) {
            const Vec3 p = points_[std::size_t(i) * nv_ + j];
            if (i > 0 && i < nu_ - 1) c = std::max(c, length(point(i - 1, j) - p * 2 + point(i + 1, j)));
            if (j > 0 && j < nv_ - 1) c = std::max(c, length(point(i, j - 1) - p * 2 + point(i, j + 1)));
        }
    // A chord over 1/n of a cell strays about c / (8n²) from the curve, c being the largest second
    // difference. With c = 0.08 and tolerance 0.001, √10 rounds up to 4.
    const double d = std::ceil(std::sqrt(c / (8 * std::max(tolerance, 1e-6))));
    const int top = d > 1 ? int(std::min(d, 4.0)) : 1;
    // A 100 × 100 grid needs 320000 triangles at n = 4 and 180000 at n = 3, so a budget of 200000
    // gives 3. The result is 1 even when that exceeds the budget.
    for (int n = top; n >= 1; --n)
        if (2.0 * nu_ * nv_ * n * n <= double(budget)) return n;
    return 1;
}

} // namespace TolvaKernel
