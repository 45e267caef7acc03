#include "kernel/geo/engine/Shells.h"

#include "kernel/core/DisjointSetsInternal.h"
#include "kernel/geo/GeoInternal.h"
#include "kernel/geo/engine/Bvh.h"
#include "kernel/geo/engine/CleanupInternal.h"
#include "kernel/geo/engine/EngineInternal.h"
#include "kernel/geo/engine/LadderInternal.h"
#include "kernel/geo/engine/Predicates.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <numeric>
#include <optional>
#include <span>
#include <unordered_set>

namespace TolvaKernel::geo {
namespace {

// Meshes remembered as not passing through themselves; the oldest is forgotten first.
constexpr size_t rememberedMeshes = 4096;
// Words per range of a fingerprint handed to a thread.
constexpr size_t fingerprintRange = 1 << 16;
// The search for crossings cuts a triangle longer than this many times the middle triangle's size
// into slices of that length, at most `mostPieces`.
constexpr double pieceSizes = 16;
constexpr double mostPieces = 256;
// Triangles around one point beyond which a mesh passing through itself is not joined with
// itself: that run decides each two triangles around a point as a tie between the two copies, and
// its time grows with the square of their count and more (a can of 600 sides dented through its
// bottom joined in 6 s; a mesh with fans of 1,929 triangles took 38 s a run, minutes over the
// ladder, to come out flawed). Such a mesh is left as it is, and its booleans rank flawed.
constexpr size_t crowdedPoint = 512;

// Mixes a word into a running hash (the finaliser of splitmix64 over the sum).
uint64_t mixed(uint64_t h, uint64_t word) {
    uint64_t z = h + word + 0x9e3779b97f4a7c15ull;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

// A hash of the bytes, read as 8-byte words (the last one filled with zeros) in four lanes, which
// a processor multiplies side by side: a fingerprint costs little beside the copy of the mesh
// that every call makes.
uint64_t hashed(std::span<const std::byte> bytes) {
    constexpr uint64_t odd = 0x9fb21c651e98df25ull;
    const size_t words = (bytes.size() + 7) / 8;
    std::vector<uint64_t> part((words + fingerprintRange - 1) / fingerprintRange);
    parallelChunks(words, fingerprintRange, [&](size_t begin, size_t end) {
        std::array<uint64_t, 4> lane{begin, begin + 1, begin + 2, begin + 3};
        for (size_t i = begin; i < end; ++i) {
            uint64_t w = 0;
            std::memcpy(&w, bytes.data() + 8 * i, std::min<size_t>(8, bytes.size() - 8 * i));
            uint64_t& h = lane[i & 3];
            h = std::rotl((h ^ w) * odd, 29);
        }
        part[begin / fingerprintRange] = mixed(mixed(mixed(lane[0], lane[1]), lane[2]), lane[3]);
    });
    uint64_t h = bytes.size();
    for (uint64_t x : part) h = mixed(h, x);
    return h;
}

// A hash of the mesh's points (their bits) and triangles, in their order: the engine hands a
// result out as it holds it, so a body cut again comes back with the same fingerprint.
uint64_t fingerprint(const TaggedMesh& m) {
    return mixed(hashed(std::as_bytes(std::span(m.points))), hashed(std::as_bytes(std::span(m.tris))));
}

// Fingerprints of meshes known not to pass through themselves: meshes searched, and results
// handed out sound from such meshes. Searching a mesh costs far more than a small cut into it;
// remembered, a body cut again and again is searched once, when it first reaches the engine.
class Uncrossed {
public:
    bool known(uint64_t f) const {
        const std::lock_guard hold(lock);
        return set.contains(f);
    }
    void add(uint64_t f) {
        const std::lock_guard hold(lock);
        if (!set.insert(f).second) return;
        order.push_back(f);
        if (order.size() > rememberedMeshes) set.erase(order.front()), order.pop_front();
    }
    void clear() {
        const std::lock_guard hold(lock);
        set.clear(), order.clear();
    }

private:
    mutable std::mutex lock;
    std::unordered_set<uint64_t> set;
    std::deque<uint64_t> order;
};

Uncrossed& uncrossed() {
    static Uncrossed known;
    return known;
}

struct Shell {
    std::vector<uint32_t> tris;
    Box box;
    double volume = 0;
};

// The mesh's shells: its triangles grouped by shared points.
std::vector<Shell> shellsOf(const TaggedMesh& m) {
    SmallestRootSets<uint32_t> sets = piecesOf(m);
    std::vector<uint32_t> shellOfRoot(m.points.size(), UINT32_MAX);
    std::vector<Shell> shells;
    for (uint32_t t = 0; t < m.tris.size(); ++t) {
        uint32_t& s = shellOfRoot[sets.find(m.tris[t][0])];
        if (s == UINT32_MAX) s = uint32_t(shells.size()), shells.emplace_back();
        Shell& shell = shells[s];
        shell.tris.push_back(t);
        const Vec3 &a = m.points[m.tris[t][0]], &b = m.points[m.tris[t][1]], &c = m.points[m.tris[t][2]];
        shell.box.add(a), shell.box.add(b), shell.box.add(c);
        // Measured from the shell's first point, so that a shell far from the origin keeps its digits.
        const Vec3& o = m.points[m.tris[shell.tris.front()][0]];
        shell.volume += dot(a - o, cross(b - o, c - o)) / 6;
    }
    return shells;
}

// Whether the boxes of any two of the shells overlap.
bool anyBoxesMeet(const std::vector<const Shell*>& shells) {
    std::vector<const Shell*> order = shells;
    std::sort(order.begin(), order.end(), [](const Shell* a, const Shell* b) { return a->box.lo.x < b->box.lo.x; });
    for (size_t i = 0; i < order.size(); ++i)
        for (size_t j = i + 1; j < order.size() && order[j]->box.lo.x <= order[i]->box.hi.x; ++j)
            if (order[i]->box.overlaps(order[j]->box)) return true;
    return false;
}

// How many times the shell winds about `p`, by the signed count of its triangles above `p`, each
// decided exactly; none when `p` lies on a triangle or its upward ray grazes an edge.
std::optional<int> winding(const TaggedMesh& m, const Shell& shell, const Vec3& p) {
    int w = 0;
    for (uint32_t t : shell.tris) {
        const Vec3 &a = m.points[m.tris[t][0]], &b = m.points[m.tris[t][1]], &c = m.points[m.tris[t][2]];
        if (p.x < std::min({a.x, b.x, c.x}) || p.x > std::max({a.x, b.x, c.x}) || p.y < std::min({a.y, b.y, c.y}) ||
            p.y > std::max({a.y, b.y, c.y}))
            continue;
        const int s = orient2d(a, b, c, 0, 1);
        if (s == 0) continue; // a vertical triangle: the ray passes along its plane or misses it
        const int sa = orient2d(a, b, p, 0, 1), sb = orient2d(b, c, p, 0, 1), sc = orient2d(c, a, p, 0, 1);
        if ((sa != 0 && sa != s) || (sb != 0 && sb != s) || (sc != 0 && sc != s)) continue;
        if (sa == 0 || sb == 0 || sc == 0) return std::nullopt;
        const int above = det3(p, a, p, b, p, c);
        if (above == 0) return std::nullopt;
        if (above == s) w += s;
    }
    return w;
}

// The winding of the shell about some point of `inner` that decides it cleanly.
std::optional<int> windingAbout(const TaggedMesh& m, const Shell& shell, const Shell& inner) {
    for (uint32_t t : inner.tris)
        for (uint32_t v : m.tris[t])
            if (std::optional<int> w = winding(m, shell, m.points[v])) return w;
    return std::nullopt;
}

// Whether segment pq passes through the inside of triangle abc, each sign decided exactly: a
// segment that only touches it (a sign of 0) does not. `sp` and `sq` are the signs of p and q
// against the triangle's plane.
bool piercesTriangle(const Vec3& p, const Vec3& q, int sp, int sq, const Vec3& a, const Vec3& b, const Vec3& c) {
    if (sp == 0 || sq == 0 || sp == sq) return false;
    const int s = det3(p, q, p, a, p, b);
    return s != 0 && det3(p, q, p, b, p, c) == s && det3(p, q, p, c, p, a) == s;
}

// The plane of a triangle abc, for the sign of det[b - a, c - a, x - a] at many points x: its
// normal and the sizes of its terms, worked out once. Plain arithmetic settles the sign where the
// value exceeds its error bound (as det3's filter, with the products grouped by x's coordinates:
// the bound holds for either grouping); det3 decides the rest.
class Plane {
public:
    Plane() = default;
    Plane(const Vec3& a, const Vec3& b, const Vec3& c) : a_(a) {
        const Vec3 p = b - a, q = c - a;
        n_ = {p.y * q.z - p.z * q.y, p.z * q.x - p.x * q.z, p.x * q.y - p.y * q.x};
        size_ = {std::fabs(p.y * q.z) + std::fabs(p.z * q.y), std::fabs(p.z * q.x) + std::fabs(p.x * q.z),
                 std::fabs(p.x * q.y) + std::fabs(p.y * q.x)};
    }
    // The sign, where plain arithmetic settles it; far below normal sizes the products lose their
    // relative precision, and det3 decides.
    std::optional<int> side(const Vec3& x) const {
        const Vec3 r = x - a_;
        const double det = r.x * n_.x + r.y * n_.y + r.z * n_.z,
                     terms = std::fabs(r.x) * size_.x + std::fabs(r.y) * size_.y + std::fabs(r.z) * size_.z;
        if (terms > tolerance::smallestSettledTerms && std::fabs(det) > tolerance::det3Rounding * terms)
            return det > 0 ? 1 : -1;
        return std::nullopt;
    }

    // Whether plain arithmetic settles that the three points lie strictly on one side.
    bool allOnOneSide(const std::array<Vec3, 3>& x) const {
        const std::optional<int> s = side(x[0]);
        return s && side(x[1]) == s && side(x[2]) == s;
    }
    // Whether every point of the box lies strictly on one side, by far more than the rounding.
    bool beyond(const Box& box) const {
        const Vec3 r = (box.lo + box.hi) * 0.5 - a_, half = (box.hi - box.lo) * 0.5;
        const double det = r.x * n_.x + r.y * n_.y + r.z * n_.z,
                     spread = std::fabs(n_.x) * half.x + std::fabs(n_.y) * half.y + std::fabs(n_.z) * half.z,
                     terms = (std::fabs(r.x) + half.x) * size_.x + (std::fabs(r.y) + half.y) * size_.y +
                             (std::fabs(r.z) + half.z) * size_.z;
        return std::fabs(det) - spread > tolerance::boxBeyondPlane * terms;
    }

private:
    Vec3 a_, n_, size_;
};

// The mesh's triangles boxed for the search for crossings. A long thin triangle (a fan around one
// point of a converted mesh can run across the whole mesh) has a box that meets most others: such
// triangles, longer than a few times the middle triangle, are also cut across the longest side of
// their box into slices of that length, each boxed, which meet only what lies along them.
struct Boxed {
    std::vector<uint32_t> tris[2]; // the short triangles, then the long ones
    std::vector<Box> boxes[2];     // their boxes
    std::vector<Box> slices;       // the long triangles' slices, each triangle's in turn
    std::vector<uint32_t> sliced;  // each slice's long triangle, by its place in tris[1]
};

Boxed boxedTriangles(const TaggedMesh& m) {
    const size_t n = m.tris.size();
    std::vector<Box> around(n);
    std::vector<double> longest(n);
    parallelChunks(n, triangleRange, [&](size_t begin, size_t end) {
        for (size_t t = begin; t < end; ++t) {
            for (uint32_t v : m.tris[t]) around[t].add(m.points[v]);
            const Vec3 d = around[t].hi - around[t].lo;
            longest[t] = std::max({d.x, d.y, d.z});
        }
    });
    std::vector<double> sizes = longest;
    std::nth_element(sizes.begin(), sizes.begin() + ptrdiff_t(n / 2), sizes.end());
    const double slice = pieceSizes * (n > 0 ? sizes[n / 2] : 0);
    Boxed b;
    std::vector<uint32_t> firstSlice{0};
    for (uint32_t t = 0; t < n; ++t) {
        const bool isLong = longest[t] > slice;
        b.tris[isLong].push_back(t);
        b.boxes[isLong].push_back(around[t].padded());
        if (isLong)
            firstSlice.push_back(firstSlice.back() + uint32_t(std::min(std::ceil(longest[t] / slice), mostPieces)));
    }
    b.slices.resize(firstSlice.back());
    b.sliced.resize(firstSlice.back());
    parallelChunks(b.tris[1].size(), triangleRange, [&](size_t begin, size_t end) {
        for (size_t l = begin; l < end; ++l) {
            const uint32_t t = b.tris[1][l], count = firstSlice[l + 1] - firstSlice[l];
            const Box& box = around[t];
            const Vec3 d = box.hi - box.lo;
            const int axis = d.x >= d.y && d.x >= d.z ? 0 : d.y >= d.z ? 1 : 2;
            for (uint32_t i = 0; i < count; ++i) {
                // The slice holds the triangle's corners within it and its sides' points on its two
                // planes; it spans the slab whole, as the triangle spans its box.
                const double from = i == 0 ? box.lo[axis] : box.lo[axis] + d[axis] * i / count;
                const double to = i + 1 == count ? box.hi[axis] : box.lo[axis] + d[axis] * (i + 1) / count;
                Box piece;
                for (int k = 0; k < 3; ++k) {
                    const Vec3 &a = m.points[m.tris[t][k]], &c = m.points[m.tris[t][(k + 1) % 3]];
                    if (from <= a[axis] && a[axis] <= to) piece.add(a);
                    for (const double plane : {from, to})
                        if ((a[axis] < plane && plane < c[axis]) || (c[axis] < plane && plane < a[axis]))
                            piece.add(a + (c - a) * ((plane - a[axis]) / (c[axis] - a[axis])));
                }
                piece.lo[axis] = from, piece.hi[axis] = to;
                b.slices[firstSlice[l] + i] = piece.padded();
                b.sliced[firstSlice[l] + i] = uint32_t(l);
            }
        }
    });
    return b;
}

// Whether a shell of the mesh passes through itself: two of its triangles that share no point,
// one with an edge through the other's inside. Triangles that only touch, or that cross beside a
// point they share, are not found. The shells are searched together, their pairs of triangles
// from two shells left at once: the search costs what their boxes overlap.
bool crossesItself(const TaggedMesh& m, const std::vector<Shell>& shells, const Cancellation* cancel) {
    checkCancelled(cancel);
    std::vector<uint32_t> shellOf(m.tris.size());
    for (uint32_t s = 0; s < shells.size(); ++s)
        for (uint32_t t : shells[s].tris) shellOf[t] = s;
    const Boxed b = boxedTriangles(m);
    std::vector<Plane> planes(m.tris.size());
    parallelChunks(m.tris.size(), triangleRange, [&](size_t begin, size_t end) {
        for (size_t t = begin; t < end; ++t)
            planes[t] = Plane(m.points[m.tris[t][0]], m.points[m.tris[t][1]], m.points[m.tris[t][2]]);
    });
    // The signs of the corners of `of` against the plane of triangle `t`; none where they all lie
    // on one side of it, so that neither triangle reaches through the other (most pairs a box meets).
    auto sides = [&](const std::array<uint32_t, 3>& of, uint32_t t) {
        const auto& tri = m.tris[t];
        const Vec3 &a = m.points[tri[0]], &b = m.points[tri[1]], &c = m.points[tri[2]];
        std::array<int, 3> s;
        for (int k = 0; k < 3; ++k) {
            const Vec3& x = m.points[of[k]];
            s[k] = planes[t].side(x).value_or(0);
            if (s[k] == 0) s[k] = det3(a, b, a, c, a, x);
        }
        return s[0] != 0 && s[0] == s[1] && s[1] == s[2] ? std::nullopt : std::optional(s);
    };
    auto pierce = [&](const std::array<uint32_t, 3>& edges, const std::array<int, 3>& s,
                      const std::array<uint32_t, 3>& tri) {
        const Vec3 &a = m.points[tri[0]], &b = m.points[tri[1]], &c = m.points[tri[2]];
        for (int k = 0; k < 3; ++k)
            if (piercesTriangle(m.points[edges[k]], m.points[edges[(k + 1) % 3]], s[k], s[(k + 1) % 3], a, b, c))
                return true;
        return false;
    };
    // Most pairs a box meets have one triangle wholly on one side of the other's plane, told
    // first: two triangles sharing a point never do.
    auto crossing = [&](uint32_t i, uint32_t j) {
        const auto &t = m.tris[i], &u = m.tris[j];
        const std::optional<std::array<int, 3>> st = sides(t, j);
        if (!st || shellOf[i] != shellOf[j]) return false;
        if (std::any_of(t.begin(), t.end(), [&](uint32_t v) { return v == u[0] || v == u[1] || v == u[2]; }))
            return false;
        const std::optional<std::array<int, 3>> su = sides(u, i);
        return su && (pierce(t, *st, u) || pierce(u, *su, t));
    };
    // Short triangles with the long ones' slices, each such pair at its first slice that meets the
    // short triangle; then short triangles with each other, and long ones with each other by their
    // whole boxes. Any order finds a crossing where there is one; a converted mesh passes through
    // itself mostly where a fan's long triangle reaches through the short ones at its rim, so
    // those pairs go first. A triangle whose box lies wholly on one side of the other's plane
    // crosses nothing of it: told from the box the tree holds, before the corners are looked up.
    const Bvh shortTree(b.boxes[0]);
    if (!b.slices.empty()) {
        // Millions of such pairs lie near a fan's point: the short triangles' corners and the long
        // ones' planes in lists by their places, read at once, leave most of them.
        std::vector<std::array<Vec3, 3>> shortCorners(b.tris[0].size());
        for (size_t i = 0; i < b.tris[0].size(); ++i)
            for (int k = 0; k < 3; ++k) shortCorners[i][k] = m.points[m.tris[b.tris[0][i]][k]];
        std::vector<Plane> longPlanes(b.tris[1].size());
        for (size_t l = 0; l < b.tris[1].size(); ++l) longPlanes[l] = planes[b.tris[1][l]];
        const Bvh sliceTree(b.slices);
        if (anyItemPairBetween(shortTree, sliceTree, std::max(b.tris[0].size(), b.slices.size()),
                               [&](uint32_t i, uint32_t j) {
                                   const uint32_t l = b.sliced[j];
                                   if (j > 0 && b.sliced[j - 1] == l && b.slices[j - 1].overlaps(b.boxes[0][i]))
                                       return false;
                                   const Plane& plane = longPlanes[l];
                                   return !plane.beyond(b.boxes[0][i]) && !plane.allOnOneSide(shortCorners[i]) &&
                                          crossing(b.tris[0][i], b.tris[1][l]);
                               }))
            return true;
    }
    const Bvh longTree(b.boxes[1]);
    for (int k = 0; k < 2; ++k) {
        const Bvh& tree = k == 0 ? shortTree : longTree;
        if (anyItemPairBetween(tree, tree, b.tris[k].size(), [&](uint32_t i, uint32_t j) {
                return !planes[b.tris[k][j]].beyond(b.boxes[k][i]) && crossing(b.tris[k][i], b.tris[k][j]);
            }))
            return true;
    }
    return false;
}

// Whether some point of the mesh has more than `crowdedPoint` triangles around it.
bool crowded(const TaggedMesh& m) {
    std::vector<uint32_t> around(m.points.size());
    for (const auto& t : m.tris)
        for (uint32_t v : t)
            if (++around[v] > crowdedPoint) return true;
    return false;
}

// The triangles of the given shells as one mesh of their own, tags kept.
TaggedMesh meshOf(const TaggedMesh& m, const std::vector<const Shell*>& shells) {
    TaggedMesh out;
    out.rank = m.rank;
    std::vector<uint32_t> index(m.points.size(), UINT32_MAX);
    for (const Shell* shell : shells)
        for (uint32_t t : shell->tris) {
            std::array<uint32_t, 3> tri;
            for (int k = 0; k < 3; ++k) {
                uint32_t& i = index[m.tris[t][k]];
                if (i == UINT32_MAX) i = uint32_t(out.points.size()), out.points.push_back(m.points[m.tris[t][k]]);
                tri[k] = i;
            }
            out.tris.push_back(tri);
            out.origin.push_back(m.origin[t]);
            out.faceIDs.push_back(m.faceIDs[t]);
        }
    return out;
}

// A mesh searched for shells passing through themselves.
struct Searched {
    bool crosses = false;            // a shell of it passes through itself
    std::optional<TaggedMesh> solid; // then the solid of its positive winding, its union with itself
};

// Where a shell of the mesh passes through itself, its union with itself, unless that is flawed
// or fails. Parts of the mesh lying on each other in one plane are not resolved by it, whatever it
// ranks: the clean-up can close a wrongly joined result around them into a sound-looking mesh
// that lacks the part wound twice, so such a mesh is told by its layers before the union. Nor is a
// mesh with a crowded point joined with itself: that union would cost minutes.
Searched searched(const TaggedMesh& mesh, const Cancellation* cancel) {
    Searched s;
    const std::vector<Shell> shells = shellsOf(mesh);
    s.crosses = crossesItself(mesh, shells, cancel);
    if (!s.crosses || crowded(mesh) ||
        overlappingLayers(mesh, std::vector<bool>(mesh.points.size(), true)) == Layering::layers)
        return s;
    try {
        TaggedMesh joined = booleanMeshes(mesh, mesh, BooleanKind::add, cancel);
        if (joined.rank != ResultRank::flawed) s.solid = std::move(joined);
    } catch (const GeoFailure&) {}
    return s;
}

// The operation run on the meshes. A mesh new to the engine is searched first for shells passing
// through themselves: a crossing that no face of the other meshes reaches would otherwise go into
// the result as the mesh had it, wound twice. Where a mesh passes through itself, the operation
// runs on the solids of their positive winding; a mesh left passing through itself ranks the
// result flawed. `first` is the operation tried where none does: none where it stopped at a place
// wound twice or more, or less than once, to be run whole where no mesh changes.
template <class First, class Operation>
TaggedMesh searchedWhereWoundTwice(const std::vector<const TaggedMesh*>& meshes, First&& first, Operation&& operation,
                                   const Cancellation* cancel) {
    std::vector<std::optional<Searched>> found(meshes.size());
    bool crossing = false;
    for (size_t i = 0; i < meshes.size(); ++i) {
        const uint64_t f = fingerprint(*meshes[i]);
        if (uncrossed().known(f)) {
            found[i].emplace();
            continue;
        }
        found[i] = searched(*meshes[i], cancel);
        if (found[i]->crosses)
            crossing = true;
        else
            uncrossed().add(f);
    }
    std::exception_ptr failure;
    std::optional<TaggedMesh> result;
    bool stopped = crossing; // the first operation is not tried where a mesh passes through itself
    if (!crossing) {
        try {
            result = first(meshes);
            stopped = !result;
        } catch (const GeoFailure&) {
            failure = std::current_exception();
        }
        if (result && !result->woundTwice) return std::move(*result);
    }
    std::vector<const TaggedMesh*> solids;
    ResultRank worst = ResultRank::sound;
    bool changed = false;
    for (size_t i = 0; i < meshes.size(); ++i) {
        const Searched& f = *found[i];
        changed = changed || f.solid;
        if (f.crosses) worst = std::max(worst, f.solid ? f.solid->rank : ResultRank::flawed);
    }
    if (!changed) {
        if (failure) std::rethrow_exception(failure);
        if (stopped) result = operation(meshes);
        result->rank = std::max(result->rank, worst);
        return std::move(*result);
    }
    for (size_t i = 0; i < meshes.size(); ++i) solids.push_back(found[i]->solid ? &*found[i]->solid : meshes[i]);
    TaggedMesh r = operation(solids);
    r.rank = std::max(r.rank, worst);
    return r;
}

// The result, remembered as not passing through itself where it and every operand are sound.
TaggedMesh remembered(TaggedMesh r, const std::vector<const TaggedMesh*>& meshes) {
    if (r.rank == ResultRank::sound &&
        std::all_of(meshes.begin(), meshes.end(), [](const TaggedMesh* m) { return m->rank == ResultRank::sound; }))
        uncrossed().add(fingerprint(r));
    return r;
}

} // namespace

TaggedMesh booleanOfSolids(const TaggedMesh& a, const TaggedMesh& b, BooleanKind kind, const Cancellation* cancel) {
    return remembered(
        searchedWhereWoundTwice(
            {&a, &b},
            [&](const std::vector<const TaggedMesh*>& m) {
                return booleanUnlessWoundTwice(*m[0], *m[1], kind, cancel);
            },
            [&](const std::vector<const TaggedMesh*>& m) { return booleanMeshes(*m[0], *m[1], kind, cancel); }, cancel),
        {&a, &b});
}

TaggedMesh unionOfSolids(std::vector<TaggedMesh> meshes, const Cancellation* cancel) {
    std::vector<const TaggedMesh*> all;
    for (const TaggedMesh& m : meshes) all.push_back(&m);
    auto unionOf = [&](const std::vector<const TaggedMesh*>& m) {
        std::vector<TaggedMesh> copies;
        copies.reserve(m.size());
        for (const TaggedMesh* x : m) copies.push_back(*x);
        return unionMeshes(std::move(copies), cancel);
    };
    return remembered(
        searchedWhereWoundTwice(
            all, [&](const std::vector<const TaggedMesh*>& m) { return std::optional<TaggedMesh>(unionOf(m)); },
            unionOf, cancel),
        all);
}

void rememberUncrossed(const TaggedMesh& mesh) { uncrossed().add(fingerprint(mesh)); }

void forgetUncrossed() { uncrossed().clear(); }

TaggedMesh withoutOverlappingShells(TaggedMesh mesh, const Cancellation* cancel) {
    const std::vector<Shell> shells = shellsOf(mesh);
    std::vector<const Shell*> solids, voids;
    for (const Shell& s : shells) (s.volume >= 0 ? solids : voids).push_back(&s);
    if (solids.size() < 2 || !anyBoxesMeet(solids)) return mesh;

    // Each void goes with the smallest solid shell around it.
    std::vector<std::vector<const Shell*>> groups(solids.size());
    for (size_t i = 0; i < solids.size(); ++i) groups[i].push_back(solids[i]);
    for (const Shell* v : voids) {
        if (cancel) cancel->check();
        std::optional<size_t> owner;
        for (size_t i = 0; i < solids.size(); ++i) {
            const Shell& s = *solids[i];
            if (!s.box.overlaps(v->box) || (owner && solids[*owner]->volume <= s.volume)) continue;
            if (windingAbout(mesh, s, *v).value_or(0) > 0) owner = i;
        }
        if (owner) groups[*owner].push_back(v);
    }
    std::vector<TaggedMesh> parts;
    parts.reserve(groups.size());
    for (const auto& g : groups) parts.push_back(meshOf(mesh, g));
    return unionMeshes(std::move(parts), cancel);
}

} // namespace TolvaKernel::geo
