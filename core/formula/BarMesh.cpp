#include "core/formula/BarMesh.h"

#include "kernel/core/Parallel.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cmath>
#include <deque>
#include <limits>

namespace TolvaCore::DataBodies {

using TolvaKernel::Vec3;

namespace {

constexpr uint32_t none = UINT32_MAX;

// One vertex of a lattice corner (its height is the vertex's) and the sheet of solid it belongs to
// there. A corner's vertices are chained from its head, so lookups stay near the corners being
// walked; kept small, as there are millions at the largest tables.
struct Slot {
    uint32_t vertex = 0;
    uint32_t next = none;
    uint8_t piece = 0;
};

struct Chain {
    double coordinate;
    uint32_t vertex;
};

class Builder {
public:
    Builder(const std::vector<double>& xs, const std::vector<double>& ys, const std::vector<double>& grid)
        : xs_(xs), ys_(ys), grid_(grid), nx_(long(xs.size()) - 1), ny_(long(ys.size()) - 1),
          head_(xs.size() * ys.size(), none) {}

    Bars build() {
        if (nx_ < 1 || ny_ < 1) return {};
        // Sized once: growing these by doubling would touch twice the memory. A single closed
        // piece without handles, as bars on a base are, has two vertices more than half its triangles.
        const size_t triangles = triangleCount();
        mesh_.triangles.reserve(3 * triangles);
        regionOfTriangle_.reserve(triangles);
        mesh_.vertices.reserve(triangles / 2 + 2);
        // Regions of one plane side by side join: tops of equal height and bottoms across rows
        // through the regions of the row before, walls through the wall before them.
        std::vector<uint32_t> topBefore(size_t(nx_), none), bottomBefore(size_t(nx_), none);
        std::vector<uint32_t> topHere(size_t(nx_), none), bottomHere(size_t(nx_), none);
        for (long j = 0; j < ny_; ++j) {
            TolvaKernel::checkCancelled(); // a row is at most 500 bars
            for (long k = 0; k < nx_;) {
                long l = k + 1;
                const double v = value(k, j);
                while (l < nx_ && value(l, j) == v) ++l;
                if (v > 0) {
                    newRegion();
                    for (long i = k; i < l; ++i) {
                        if (value(i, j - 1) == v) join(region_, topBefore[size_t(i)]);
                        topHere[size_t(i)] = region_;
                    }
                    stripFace(j, k, l, v, false);
                }
                k = l;
            }
            for (long k = 0; k < nx_;) {
                long l = k + 1;
                if (value(k, j) > 0) {
                    while (l < nx_ && value(l, j) > 0) ++l;
                    newRegion();
                    for (long i = k; i < l; ++i) {
                        if (value(i, j - 1) > 0) join(region_, bottomBefore[size_t(i)]);
                        bottomHere[size_t(i)] = region_;
                    }
                    stripFace(j, k, l, 0, true);
                }
                k = l;
            }
            std::swap(topBefore, topHere);
            std::swap(bottomBefore, bottomHere);
        }
        for (long j = 0; j <= ny_; ++j) {
            TolvaKernel::checkCancelled();
            for (long g = 0; g < nx_; ++g) {
                const double o = value(g, j - 1), t = value(g, j);
                if (o == t) continue;
                newRegion();
                if (g > 0 && wallsJoin(value(g - 1, j - 1), value(g - 1, j), o, t)) join(region_, region_ - 1);
                if (t > o)
                    wall({g, j}, {g + 1, j}, o, t, 3, 2, {0, -1, 0});
                else
                    wall({g, j}, {g + 1, j}, t, o, 1, 0, {0, 1, 0});
            }
        }
        for (long k = 0; k <= nx_; ++k) {
            TolvaKernel::checkCancelled();
            for (long b = 0; b < ny_; ++b) {
                const double o = value(k - 1, b), t = value(k, b);
                if (o == t) continue;
                newRegion();
                if (b > 0 && wallsJoin(value(k - 1, b - 1), value(k, b - 1), o, t)) join(region_, region_ - 1);
                if (t > o)
                    wall({k, b}, {k, b + 1}, o, t, 3, 1, {-1, 0, 0});
                else
                    wall({k, b}, {k, b + 1}, t, o, 2, 0, {1, 0, 0});
            }
        }
        return {std::move(mesh_), faces()};
    }

private:
    using Corner = std::array<long, 2>;

    double value(long i, long j) const {
        return i < 0 || j < 0 || i >= nx_ || j >= ny_ ? 0 : grid_[size_t(j * nx_ + i)];
    }
    std::array<double, 4> quadrants(long i, long j) const {
        return {value(i - 1, j - 1), value(i, j - 1), value(i - 1, j), value(i, j)};
    }

    // The sheet of `slot` (lower q, upper q + 4) at a corner and height: solids meeting only
    // diagonally or along an edge at z stay apart.
    static int sheet(const std::array<double, 4>& v, double z, int slot) {
        std::array<int, 8> parent{0, 1, 2, 3, 4, 5, 6, 7};
        const auto root = [&](int s) {
            while (parent[size_t(s)] != s) s = parent[size_t(s)];
            return s;
        };
        const auto join = [&](int a, int b) {
            const int ra = root(a), rb = root(b);
            if (ra != rb) parent[size_t(std::max(ra, rb))] = std::min(ra, rb);
        };
        constexpr int pairs[4][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}};
        for (const auto& p : pairs)
            if (z > 0 && v[p[0]] >= z && v[p[1]] >= z) join(p[0], p[1]);
        for (const auto& p : pairs)
            if (v[p[0]] > z && v[p[1]] > z) join(p[0] + 4, p[1] + 4);
        for (int q = 0; q < 4; ++q)
            if (z > 0 && v[size_t(q)] > z) join(q, q + 4);
        return root(slot);
    }

    uint32_t vertex(Corner c, double z, int slot) {
        const auto piece = uint8_t(sheet(quadrants(c[0], c[1]), z, slot));
        uint32_t& head = head_[size_t(c[1] * (nx_ + 1) + c[0])];
        for (uint32_t s = head; s != none; s = slots_[s].next)
            if (slots_[s].piece == piece && mesh_.vertices[slots_[s].vertex].z == z) return slots_[s].vertex;
        slots_.push_back({uint32_t(mesh_.vertices.size()), head, piece});
        head = uint32_t(slots_.size() - 1);
        mesh_.vertices.push_back({xs_[size_t(c[0])], ys_[size_t(c[1])], z});
        return slots_.back().vertex;
    }

    // Whether the edge of the strip [k, l] at height z along corner row `row` bends at corner c.
    bool stripCorner(long c, long row, long k, long l, double z) const {
        if (c == k || c == l) return true;
        const auto v = quadrants(c, row);
        const bool allEqual = v[0] == v[1] && v[1] == v[2] && v[2] == v[3];
        return !allEqual && std::find(v.begin(), v.end(), z) != v.end();
    }

    // The heights in [lo, hi] where a wall's edge at corner c bends, ascending; the rest NaN.
    std::array<double, 4> wallLevels(Corner c, double lo, double hi) const {
        auto v = quadrants(c[0], c[1]);
        std::sort(v.begin(), v.end());
        std::array<double, 4> out;
        out.fill(std::numeric_limits<double>::quiet_NaN());
        size_t n = 0;
        for (size_t q = 0; q < v.size(); ++q)
            if (v[q] >= lo && v[q] <= hi && (q == 0 || v[q] != v[q - 1])) out[n++] = v[q];
        return out;
    }

    void stripFace(long j, long k, long l, double z, bool bottom) {
        const int upper = bottom ? 4 : 0;
        const auto chain = [&](std::vector<Chain>& out, long row, int qBelow, int qAt) {
            out.clear();
            for (long c = k; c <= l; ++c)
                if (stripCorner(c, row, k, l, z))
                    out.push_back({xs_[size_t(c)], vertex({c, row}, z, (c < l ? qBelow : qAt) + upper)});
        };
        // The far edge's vertices are numbered first, as they always have been.
        chain(second_, j + 1, 1, 0);
        chain(first_, j, 3, 2);
        zip(first_, second_, {0, 0, bottom ? -1.0 : 1.0});
    }

    void wall(Corner first, Corner second, double lo, double hi, int highFirst, int highSecond, const Vec3& facing) {
        const auto chain = [&](std::vector<Chain>& out, Corner c, int high) {
            out.clear();
            for (const double z : wallLevels(c, lo, hi))
                if (!std::isnan(z)) out.push_back({z, vertex(c, z, z == lo ? high + 4 : high)});
        };
        chain(second_, second, highSecond);
        chain(first_, first, highFirst);
        zip(first_, second_, facing);
    }

    // The triangles `build` makes: each strip or wall zips two chains into one triangle per
    // chain point beyond the first of each.
    size_t triangleCount() const {
        size_t count = 0;
        const auto strip = [&](long j, long k, long l, double z) {
            for (const long row : {j, j + 1})
                for (long c = k; c <= l; ++c) count += stripCorner(c, row, k, l, z) ? 1 : 0;
            count -= 2;
        };
        const auto wallOf = [&](Corner first, Corner second, double o, double t) {
            for (const Corner c : {first, second})
                for (const double z : wallLevels(c, std::min(o, t), std::max(o, t))) count += std::isnan(z) ? 0 : 1;
            count -= 2;
        };
        for (long j = 0; j < ny_; ++j) {
            TolvaKernel::checkCancelled();
            for (long k = 0; k < nx_;) {
                long l = k + 1;
                while (l < nx_ && value(l, j) == value(k, j)) ++l;
                if (value(k, j) > 0) strip(j, k, l, value(k, j));
                k = l;
            }
            for (long k = 0; k < nx_;) {
                long l = k + 1;
                if (value(k, j) > 0) {
                    while (l < nx_ && value(l, j) > 0) ++l;
                    strip(j, k, l, 0);
                }
                k = l;
            }
        }
        for (long j = 0; j <= ny_; ++j)
            for (long g = 0; g < nx_; ++g)
                if (value(g, j - 1) != value(g, j)) wallOf({g, j}, {g + 1, j}, value(g, j - 1), value(g, j));
        for (long k = 0; k <= nx_; ++k)
            for (long b = 0; b < ny_; ++b)
                if (value(k - 1, b) != value(k, b)) wallOf({k, b}, {k, b + 1}, value(k - 1, b), value(k, b));
        return count;
    }

    void zip(const std::vector<Chain>& a, const std::vector<Chain>& b, const Vec3& d) {
        size_t ia = 0, ib = 0;
        while (ia + 1 < a.size() || ib + 1 < b.size()) {
            if (ia + 1 < a.size() && (ib + 1 >= b.size() || a[ia + 1].coordinate <= b[ib + 1].coordinate)) {
                emit(a[ia].vertex, a[ia + 1].vertex, b[ib].vertex, d);
                ++ia;
            } else {
                emit(a[ia].vertex, b[ib + 1].vertex, b[ib].vertex, d);
                ++ib;
            }
        }
    }

    void emit(uint32_t p, uint32_t q, uint32_t r, const Vec3& d) {
        const Vec3& vp = mesh_.vertices[p];
        const bool keep = dot(cross(mesh_.vertices[q] - vp, mesh_.vertices[r] - vp), d) >= 0;
        mesh_.triangles.insert(mesh_.triangles.end(), {p, keep ? q : r, keep ? r : q});
        regionOfTriangle_.push_back(region_);
    }

    // Each strip and each wall is a flat region; regions of one plane that share an edge are one
    // face, joined as they are made.
    void newRegion() {
        region_ = uint32_t(parent_.size());
        parent_.push_back(region_);
    }
    uint32_t root(uint32_t r) {
        while (parent_[r] != r) r = parent_[r] = parent_[parent_[r]];
        return r;
    }
    void join(uint32_t a, uint32_t b) {
        a = root(a), b = root(b);
        parent_[std::max(a, b)] = std::min(a, b);
    }

    // Walls side by side share an edge when they face the same way and their height spans
    // overlap: the sheets at the corner between give both the same vertices there.
    static bool wallsJoin(double o, double t, double o2, double t2) {
        return o != t && (t > o) == (t2 > o2) &&
               std::max(std::min(o, t), std::min(o2, t2)) < std::min(std::max(o, t), std::max(o2, t2));
    }

    // Per triangle its face, numbered in order of first triangle.
    std::vector<uint32_t> faces() {
        TolvaKernel::checkCancelled();
        std::vector<uint32_t> number(parent_.size(), none);
        uint32_t count = 0;
        for (uint32_t& r : regionOfTriangle_) {
            uint32_t& n = number[root(r)];
            if (n == none) n = count++;
            r = n;
        }
        return std::move(regionOfTriangle_);
    }

    const std::vector<double>& xs_;
    const std::vector<double>& ys_;
    const std::vector<double>& grid_;
    long nx_, ny_;
    IsoSurface::Mesh mesh_;
    std::vector<uint32_t> head_;
    // Millions of slots at the largest tables: a deque grows without copying them all again,
    // which would hold up a cancellation for as long as the copy takes.
    std::deque<Slot> slots_;
    std::vector<Chain> first_, second_;
    std::vector<uint32_t> parent_, regionOfTriangle_;
    uint32_t region_ = 0;
};

} // namespace

Bars barMesh(const std::vector<double>& xs, const std::vector<double>& ys, const std::vector<double>& grid) {
    return Builder(xs, ys, grid).build();
}

} // namespace TolvaCore::DataBodies
