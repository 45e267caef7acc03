#include "core/formula/BarMesh.h"

#include "kernel/core/Parallel.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>

namespace TolvaCore::DataBodies {

using TolvaKernel::Vec3;

namespace {

// One vertex of a lattice corner: its height and the sheet of solid it belongs to there. A
// corner's vertices are chained from its head, so lookups stay near the corners being walked.
struct Slot {
    double z = 0;
    int piece = 0;
    uint32_t vertex = 0;
    int64_t next = -1;
};

struct Chain {
    double coordinate;
    uint32_t vertex;
};

class Builder {
public:
    Builder(const std::vector<double>& xs, const std::vector<double>& ys, const std::vector<double>& grid)
        : xs_(xs), ys_(ys), grid_(grid), nx_(long(xs.size()) - 1), ny_(long(ys.size()) - 1),
          head_(xs.size() * ys.size(), -1) {}

    IsoSurface::Mesh build() {
        if (nx_ < 1 || ny_ < 1) return std::move(mesh_);
        for (long j = 0; j < ny_; ++j) {
            TolvaKernel::checkCancelled(); // a row is at most 500 bars
            for (long k = 0; k < nx_;) {
                long l = k + 1;
                while (l < nx_ && value(l, j) == value(k, j)) ++l;
                if (value(k, j) > 0) stripFace(j, k, l, value(k, j), false);
                k = l;
            }
            for (long k = 0; k < nx_;) {
                long l = k + 1;
                if (value(k, j) > 0) {
                    while (l < nx_ && value(l, j) > 0) ++l;
                    stripFace(j, k, l, 0, true);
                }
                k = l;
            }
        }
        for (long j = 0; j <= ny_; ++j) {
            TolvaKernel::checkCancelled();
            for (long g = 0; g < nx_; ++g) {
                const double o = value(g, j - 1), t = value(g, j);
                if (o == t) continue;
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
                if (t > o)
                    wall({k, b}, {k, b + 1}, o, t, 3, 1, {-1, 0, 0});
                else
                    wall({k, b}, {k, b + 1}, t, o, 2, 0, {1, 0, 0});
            }
        }
        return std::move(mesh_);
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
        const int piece = sheet(quadrants(c[0], c[1]), z, slot);
        int64_t& head = head_[size_t(c[1] * (nx_ + 1) + c[0])];
        for (int64_t s = head; s >= 0; s = slots_[size_t(s)].next)
            if (slots_[size_t(s)].z == z && slots_[size_t(s)].piece == piece) return slots_[size_t(s)].vertex;
        slots_.push_back({z, piece, uint32_t(mesh_.vertices.size()), head});
        head = int64_t(slots_.size()) - 1;
        mesh_.vertices.push_back({xs_[size_t(c[0])], ys_[size_t(c[1])], z});
        return slots_.back().vertex;
    }

    void stripFace(long j, long k, long l, double z, bool bottom) {
        const int upper = bottom ? 4 : 0;
        const auto chain = [&](long row, int qBelow, int qAt) {
            std::vector<Chain> out;
            for (long c = k; c <= l; ++c) {
                if (c != k && c != l) {
                    const auto v = quadrants(c, row);
                    const bool allEqual = v[0] == v[1] && v[1] == v[2] && v[2] == v[3];
                    if (allEqual || std::find(v.begin(), v.end(), z) == v.end()) continue;
                }
                out.push_back({xs_[size_t(c)], vertex({c, row}, z, (c < l ? qBelow : qAt) + upper)});
            }
            return out;
        };
        zip(chain(j, 3, 2), chain(j + 1, 1, 0), {0, 0, bottom ? -1.0 : 1.0});
    }

    void wall(Corner first, Corner second, double lo, double hi, int highFirst, int highSecond, const Vec3& facing) {
        const auto chain = [&](Corner c, int high) {
            auto v = quadrants(c[0], c[1]);
            std::sort(v.begin(), v.end());
            std::vector<Chain> out;
            for (size_t q = 0; q < v.size(); ++q) {
                if (v[q] < lo || v[q] > hi || (q > 0 && v[q] == v[q - 1])) continue;
                out.push_back({v[q], vertex(c, v[q], v[q] == lo ? high + 4 : high)});
            }
            return out;
        };
        zip(chain(first, highFirst), chain(second, highSecond), facing);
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
    }

    const std::vector<double>& xs_;
    const std::vector<double>& ys_;
    const std::vector<double>& grid_;
    long nx_, ny_;
    IsoSurface::Mesh mesh_;
    std::vector<int64_t> head_;
    // Millions of slots at the largest tables: a deque grows without copying them all again,
    // which would hold up a cancellation for as long as the copy takes.
    std::deque<Slot> slots_;
};

} // namespace

IsoSurface::Mesh barMesh(const std::vector<double>& xs, const std::vector<double>& ys,
                         const std::vector<double>& grid) {
    return Builder(xs, ys, grid).build();
}

} // namespace TolvaCore::DataBodies
