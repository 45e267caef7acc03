// Welding, crack repair and separation of non-manifold edges for triangle meshes that arrive from
// files, other programs or our own builders.
#include "kernel/modelling/MeshRepair.h"

#include "kernel/core/EdgeMapInternal.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace TolvaKernel {
namespace {

// Marks an empty slot, the end of a list or a vertex not found, so it cannot serve as a point
// index.
constexpr std::uint32_t unused = 0xFFFFFFFFu;

double boundsDiagonal(const std::vector<Vec3>& points) {
    if (points.empty()) return 0;
    Vec3 lo = points[0], hi = points[0];
    for (const Vec3& p : points) {
        lo = min(lo, p);
        hi = max(hi, p);
    }
    return length(hi - lo);
}

// Keeps `triFace` in step with a rebuilt triangle list when it had one entry per triangle.
struct FaceTracker {
    // Decided once from the body as it was on construction, so a tracker must be made before the
    // triangle list is replaced.
    bool active;
    std::vector<std::uint32_t> faces;
    explicit FaceTracker(const Body& body) : active(body.triFace.size() == body.triangleCount()) {}
    // Call it once per triangle written, in output order, with the number of the source triangle;
    // a triangle split in two is kept twice.
    void keep(const Body& body, std::size_t t) {
        if (active) faces.push_back(body.triFace[t]);
    }
};

// Open-addressing map from a cell to the kept points in it, in insertion order (a linked list
// through `next_`). A slot holds only its list's ends; its cell is that of its first point.
// Welding millions of points allocates nothing per cell.
class WeldGrid {
public:
    // Keeps a reference to `kept`, which must outlive the grid's use. Callers must compute their
    // keys with this same cell size, or lookups miss.
    WeldGrid(const std::vector<Vec3>& kept, double cell) : kept_(kept), cell_(cell) {}
    std::uint32_t first(const CellKey& k) const {
        const std::uint64_t h = hash(k);
        // Most neighbouring cells are empty; a small occupancy bitmap answers them from cache.
        if (!(occupied_[(h >> 40) & bitmapMask] >> (h >> 34 & 63) & 1)) return unused;
        // The probe ends because the table is never more than half full after an append, so an
        // empty slot remains. An empty slot's head is `unused`, which doubles as the answer for a
        // cell without points.
        for (std::size_t s = h & mask_;; s = (s + 1) & mask_) {
            const Slot& e = slots_[s];
            if (e.head == unused || cellKey(kept_[e.head], cell_) == k) return e.head;
        }
    }
    std::uint32_t next(std::uint32_t point) const { return next_[point]; }
    // Points are appended in increasing index order, after they were added to `kept`.
    void append(const CellKey& k, std::uint32_t point) {
        // The new entry lands at index `point` only because points arrive one by one in kept
        // order; skipping one would shift the links of those after it.
        next_.push_back(unused);
        const std::uint64_t h = hash(k);
        Slot& e = find(k, h);
        if (e.head != unused) {
            next_[e.tail] = point;
            e.tail = point;
            return;
        }
        e = {point, point};
        // The bitmap uses hash bits 34 to 57, independent of the table size, so growing leaves it
        // valid. A clear bit proves the cell absent, while a set bit may come from another cell
        // and merely costs a probe.
        occupied_[(h >> 40) & bitmapMask] |= std::uint64_t(1) << (h >> 34 & 63);
        // The table doubles when more than half its slots are taken: with 1024 slots, at the 513th
        // cell. The reference `e` is invalid after that, so this comes last.
        if (++cells_ * 2 > slots_.size()) grow();
    }

private:
    struct Slot {
        std::uint32_t head = unused, tail = unused;
    };
    static constexpr std::uint64_t bitmapMask = (1u << 18) - 1;
    // Negative cell numbers wrap to large unsigned values, which is well defined. The final shifts
    // and multiplication spread the result, since the slot index takes the low bits and the bitmap
    // higher ones.
    static std::uint64_t hash(const CellKey& k) {
        std::uint64_t h = std::uint64_t(k.x) * 0x9E3779B97F4A7C15ULL ^ std::uint64_t(k.y) * 0xC2B2AE3D27D4EB4FULL ^
                          std::uint64_t(k.z) * 0x165667B19E3779F9ULL;
        h ^= h >> 29;
        h *= 0xBF58476D1CE4E5B9ULL;
        h ^= h >> 32;
        return h;
    }
    // Returns the slot that holds the cell, or the empty slot where it belongs; `h` must be the
    // hash of `k`.
    Slot& find(const CellKey& k, std::uint64_t h) {
        std::size_t s = h & mask_;
        while (slots_[s].head != unused && !(cellKey(kept_[slots_[s].head], cell_) == k)) s = (s + 1) & mask_;
        return slots_[s];
    }
    void grow() {
        std::vector<Slot> old(slots_.size() * 2);
        old.swap(slots_);
        mask_ = slots_.size() - 1;
        // Only the list ends move to new slots. The links in `next_` go by point number and stay
        // as they are.
        for (const Slot& e : old)
            if (e.head != unused) {
                const CellKey k = cellKey(kept_[e.head], cell_);
                find(k, hash(k)) = e;
            }
    }
    const std::vector<Vec3>& kept_;
    double cell_;
    std::vector<Slot> slots_ = std::vector<Slot>(1024);
    std::vector<std::uint64_t> occupied_ = std::vector<std::uint64_t>(bitmapMask + 1);
    std::vector<std::uint32_t> next_;
    // One less than the number of slots, which must stay a power of two for the masking to reach
    // each slot.
    std::size_t mask_ = 1023;
    // Counts occupied cells, not points; further points in a cell need no slot.
    std::size_t cells_ = 0;
};

// Kept points by exact position.
class ExactPositions {
public:
    ExactPositions() : slots_(1024, unused), mask_(1023) {}
    // Returns the kept point's index, or `unused` when the probe meets an empty slot.
    std::uint32_t find(const Vec3& p, const std::vector<Vec3>& kept) const {
        for (std::size_t s = slot(p);; s = (s + 1) & mask_)
            if (slots_[s] == unused || kept[slots_[s]] == p) return slots_[s];
    }
    void insert(std::uint32_t point, const std::vector<Vec3>& kept) {
        // The point must already be in `kept` and not yet in this table, as placing it does not
        // look for an equal one.
        place(point, kept);
        if (++count_ * 2 > slots_.size()) {
            std::vector<std::uint32_t> old(slots_.size() * 2, unused);
            old.swap(slots_);
            mask_ = slots_.size() - 1;
            for (std::uint32_t q : old)
                if (q != unused) place(q, kept);
        }
    }

private:
    void place(std::uint32_t point, const std::vector<Vec3>& kept) {
        std::size_t s = slot(kept[point]);
        while (slots_[s] != unused) s = (s + 1) & mask_;
        slots_[s] = point;
    }
    std::size_t slot(const Vec3& p) const {
        // -0 and 0 compare equal, so they must hash alike.
        const auto bits = [](double d) { return std::bit_cast<std::uint64_t>(d == 0 ? 0.0 : d); };
        std::uint64_t h =
            bits(p.x) * 0x9E3779B97F4A7C15ULL ^ bits(p.y) * 0xC2B2AE3D27D4EB4FULL ^ bits(p.z) * 0x165667B19E3779F9ULL;
        h ^= h >> 29;
        h *= 0xBF58476D1CE4E5B9ULL;
        h ^= h >> 32;
        return std::size_t(h) & mask_;
    }
    std::vector<std::uint32_t> slots_;
    std::size_t mask_;
    std::size_t count_ = 0;
};

struct TripleHash {
    // The result depends on the order of the three numbers, so keys are sorted before they are
    // looked up.
    std::size_t operator()(const std::array<std::uint32_t, 3>& k) const noexcept {
        std::size_t h = k[0];
        hashCombine(h, k[1]);
        hashCombine(h, k[2]);
        return h;
    }
};

// Two triangles on the same three vertices wind alike exactly when their parities agree.
bool orientationParity(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    // With the smallest vertex rotated to the front, the answer is whether the other two ascend:
    // (2, 5, 9) gives true, while (5, 2, 9) becomes (2, 9, 5) and gives false. The three must
    // differ.
    if (b < a && b < c) return c < a; // rotated to (b, c, a)
    if (c < a && c < b) return a < b; // rotated to (c, a, b)
    return b < c;
}

// Drops collapsed triangles and cancels coincident triangles of opposite winding in pairs.
void cancelCoincidentTriangles(Body& body) {
    const std::size_t n = body.triangleCount();
    std::unordered_map<std::array<std::uint32_t, 3>, std::vector<std::uint32_t>, TripleHash> groups;
    groups.reserve(n);
    std::vector<std::array<std::uint32_t, 3>> order; // group keys in first-seen order
    for (std::size_t t = 0; t < n; ++t) {
        const std::uint32_t a = body.tris[3 * t], b = body.tris[3 * t + 1], c = body.tris[3 * t + 2];
        if (a == b || b == c || a == c) continue;
        std::array<std::uint32_t, 3> key{a, b, c};
        // Sorting drops the winding from the key, so triangles on the same three vertices meet in
        // one group.
        std::sort(key.begin(), key.end());
        auto [it, inserted] = groups.try_emplace(key);
        if (inserted) order.push_back(key);
        it->second.push_back(std::uint32_t(t));
    }
    std::vector<std::uint32_t> kept;
    kept.reserve(n);
    for (const auto& key : order) {
        const auto& group = groups[key];
        if (group.size() == 1) {
            kept.push_back(group[0]);
            continue;
        }
        std::vector<std::uint32_t> positive, negative;
        for (std::uint32_t t : group) {
            const bool parity = orientationParity(body.tris[3 * t], body.tris[3 * t + 1], body.tris[3 * t + 2]);
            (parity ? positive : negative).push_back(t);
        }
        const auto& longer = positive.size() >= negative.size() ? positive : negative;
        // Three of one winding against one of the other leave two; one against one leaves none.
        // Two that wind alike both stay, since nothing opposes them.
        const std::size_t surplus = longer.size() - std::min(positive.size(), negative.size());
        kept.insert(kept.end(), longer.begin(), longer.begin() + std::ptrdiff_t(surplus));
    }
    // Restores the input order of the surviving triangles.
    std::sort(kept.begin(), kept.end());
    FaceTracker faces(body);
    std::vector<std::uint32_t> tris;
    tris.reserve(kept.size() * 3);
    for (std::uint32_t t : kept) {
        tris.insert(tris.end(), body.tris.begin() + 3 * t, body.tris.begin() + 3 * t + 3);
        faces.keep(body, t);
    }
    body.tris = std::move(tris);
    // A face list that did not match the triangles is emptied, as its entries could not be carried
    // over.
    body.triFace = faces.active ? std::move(faces.faces) : std::vector<std::uint32_t>{};
}

// One pass of T-junction splitting; returns false when there was nothing left to do.
bool splitTJunctions(Body& body) {
    const std::size_t n = body.triangleCount();
    // An edge used once is open. Cracks show up as such edges, so only their end points are
    // candidates for splitting.
    std::unordered_map<std::uint64_t, int> uses;
    uses.reserve(n * 2);
    for (std::size_t t = 0; t < n; ++t)
        for (int i = 0; i < 3; ++i) ++uses[undirectedEdgeKey(body.tris[3 * t + i], body.tris[3 * t + (i + 1) % 3])];
    std::vector<std::uint32_t> openVertices;
    {
        std::unordered_set<std::uint32_t> seen;
        for (const auto& [key, count] : uses)
            if (count == 1)
                for (std::uint32_t v : {std::uint32_t(key >> 32), std::uint32_t(key & 0xFFFFFFFFu)})
                    if (seen.insert(v).second) openVertices.push_back(v);
    }
    if (openVertices.empty()) return false;
    std::sort(openVertices.begin(), openVertices.end()); // a fixed order for equal parameters

    const double d = boundsDiagonal(body.points);
    // Relative to the model's size, but never below 1e-7.
    const double tol = std::max(d, 1.0) * 1e-7;
    // Cells of at least 1/64 of the diagonal limit how many an edge's box can cover, even for an
    // edge across the whole model.
    const double cell = std::max(10 * tol, d / 64);
    std::unordered_map<CellKey, std::vector<std::uint32_t>, CellKeyHash> grid;
    for (std::uint32_t v : openVertices) grid[cellKey(body.points[v], cell)].push_back(v);

    FaceTracker faces(body);
    std::vector<std::uint32_t> tris;
    tris.reserve(body.tris.size() + 3 * openVertices.size());
    bool split = false;
    for (std::size_t t = 0; t < n; ++t) {
        const std::array<std::uint32_t, 3> v{body.tris[3 * t], body.tris[3 * t + 1], body.tris[3 * t + 2]};
        bool done = false;
        for (int i = 0; i < 3 && !done; ++i) {
            const std::uint32_t ia = v[i], ib = v[(i + 1) % 3];
            if (uses[undirectedEdgeKey(ia, ib)] != 1) continue;
            const Vec3 a = body.points[ia], b = body.points[ib], ab = b - a;
            const double len2 = lengthSquared(ab);
            if (!(len2 > 0)) continue;
            // The box is widened by the tolerance so that a vertex just beside the edge is found
            // even when it falls in a neighbouring cell.
            const CellKey lo = cellKey(min(a, b) - Vec3{tol, tol, tol}, cell);
            const CellKey hi = cellKey(max(a, b) + Vec3{tol, tol, tol}, cell);
            std::uint32_t best = unused;
            double bestS = 0;
            for (std::int64_t x = lo.x; x <= hi.x; ++x)
                for (std::int64_t y = lo.y; y <= hi.y; ++y)
                    for (std::int64_t z = lo.z; z <= hi.z; ++z) {
                        const auto it = grid.find(CellKey{x, y, z});
                        if (it == grid.end()) continue;
                        for (std::uint32_t c : it->second) {
                            if (c == ia || c == ib) continue;
                            const Vec3 p = body.points[c];
                            const double s = dot(p - a, ab) / len2;
                            // Vertices at the very ends are left out, as splitting there would
                            // make a sliver of almost no length.
                            if (!(s > 1e-9 && s < 0.999999999)) continue;
                            if (!(distance(p, a + ab * s) < tol)) continue;
                            // The split nearest to `a` wins. With vertices at 3 and 7 on an edge
                            // from 0 to 10, this pass cuts at 3 and the next one cuts the rest at
                            // 7.
                            if (best == unused || s < bestS) {
                                best = c;
                                bestS = s;
                            }
                        }
                    }
            if (best == unused) continue;
            const std::uint32_t far = v[(i + 2) % 3];
            // Both halves keep the winding of the original triangle.
            tris.insert(tris.end(), {ia, best, far, best, ib, far});
            faces.keep(body, t);
            faces.keep(body, t);
            // One split per triangle and pass: `uses` describes the old edges, so the new ones
            // have to wait for a fresh count.
            done = split = true;
        }
        if (!done) {
            tris.insert(tris.end(), v.begin(), v.end());
            faces.keep(body, t);
        }
    }
    body.tris = std::move(tris);
    if (faces.active) body.triFace = std::move(faces.faces);
    return split;
}

} // namespace

void weldPoints(Body& body, double tolerance) {
    auto& points = body.points;
    auto& tris = body.tris;
    auto& triFace = body.triFace;
    if (points.empty()) return;
    // A cell no smaller than the tolerance puts points within reach at most one cell away on each
    // axis, which is why 27 cells suffice. The lower limit keeps the cell size above zero for a
    // tolerance of 0.
    const double cell = std::max(tolerance, 1e-12);
    std::vector<Vec3> kept;
    kept.reserve(points.size());
    WeldGrid grid(kept, cell);
    ExactPositions exact;
    std::vector<std::uint32_t> image(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Vec3 p = points[i];
        // A kept point at exactly this position is the only kept point within the tolerance (any
        // other would have welded to it), so the 27-cell search can be skipped.
        std::uint32_t found = exact.find(p, kept);
        if (found != unused) {
            image[i] = found;
            continue;
        }
        const CellKey k = cellKey(p, cell);
        for (int dx = -1; dx <= 1 && found == unused; ++dx)
            for (int dy = -1; dy <= 1 && found == unused; ++dy)
                for (int dz = -1; dz <= 1 && found == unused; ++dz)
                    for (std::uint32_t q = grid.first(CellKey{k.x + dx, k.y + dy, k.z + dz}); q != unused;
                         q = grid.next(q))
                        if (distance(kept[q], p) <= tolerance) {
                            // The first kept point within reach is taken, not the nearest, and it
                            // does not move. With tolerance 1, points at 0, 0.8 and 1.6 become 0
                            // and 1.6, so welding does not creep along a chain.
                            found = q;
                            break;
                        }
        if (found == unused) {
            found = std::uint32_t(kept.size());
            // The point must be stored before the grid and the exact table see it, because both
            // read its position from `kept`.
            kept.push_back(p);
            grid.append(k, found);
            exact.insert(found, kept);
        }
        image[i] = found;
    }
    points = std::move(kept);
    // `image` maps each old point number to its kept one. Points that no triangle uses are kept
    // too.
    for (std::uint32_t& index : tris) index = image[index];

    if (tris.size() <= 2) {
        tris.clear();
        if (!triFace.empty()) triFace.clear();
        return;
    }
    std::vector<std::uint32_t> newTris, newFaces;
    newTris.reserve(tris.size());
    const std::size_t n = tris.size() / 3;
    for (std::size_t t = 0; t < n; ++t) {
        const std::uint32_t a = tris[3 * t], b = tris[3 * t + 1], c = tris[3 * t + 2];
        // Triangles whose corners were welded together have no area left and are dropped along
        // with their face entry.
        if (a == b || b == c || a == c) continue;
        newTris.insert(newTris.end(), {a, b, c});
        if (t < triFace.size()) newFaces.push_back(triFace[t]);
    }
    tris = std::move(newTris);
    if (!triFace.empty()) triFace = std::move(newFaces);
}

void repairMesh(Body& body) {
    // Welding comes first because the later steps match vertices by number, not by position.
    weldPoints(body, std::max(boundsDiagonal(body.points), 1.0) * 1e-9);
    cancelCoincidentTriangles(body);
    // Each pass splits a triangle at most once, so long edges need several; eight passes bound the
    // work.
    for (int pass = 0; pass < 8; ++pass)
        if (!splitTJunctions(body)) break;
    // Comes last, as cancelling and splitting both change how many triangles share an edge.
    separateNonManifold(body);
}

} // namespace TolvaKernel
