// Clean-up of boolean results: the passes that merge, collapse and flip around the fresh points
// until nothing changes, run on copies of the regions around them where the mesh is large; closed
// slivers of rounding volume dropped; triangles and points removed. Every step keeps the mesh
// closed and index-manifold, and moves no vertex by more than the rounding tolerance.
#include "kernel/geo/engine/CleanupInternal.h"
#include "kernel/geo/engine/CleanupStepsInternal.h"

#include "kernel/core/EdgeMapInternal.h"
#include "kernel/core/Parallel.h"
#include "kernel/geo/engine/Tolerances.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace TolvaKernel::geo {

void removeDead(TaggedMesh& m, const std::vector<bool>& dead, std::vector<uint32_t>* slots) {
    if (!spreadOverThreads(m.tris.size())) {
        size_t k = 0;
        for (size_t t = 0; t < m.tris.size(); ++t) {
            if (dead[t]) continue;
            m.tris[k] = m.tris[t], m.origin[k] = m.origin[t], m.faceIDs[k] = m.faceIDs[t];
            if (slots) (*slots)[k] = (*slots)[t];
            ++k;
        }
        m.tris.resize(k), m.origin.resize(k), m.faceIDs.resize(k);
        if (slots) slots->resize(k);
        return;
    }
    // On a large mesh, each range of triangles counts those it keeps and copies them on a thread
    // into fresh lists, after those of the ranges before it.
    const size_t ranges = (m.tris.size() + triangleRange - 1) / triangleRange;
    std::vector<size_t> before(ranges + 1, 0);
    parallelChunks(m.tris.size(), triangleRange, [&](size_t begin, size_t end) {
        size_t kept = 0;
        for (size_t t = begin; t < end; ++t) kept += !dead[t];
        before[begin / triangleRange + 1] = kept;
    });
    for (size_t r = 0; r < ranges; ++r) before[r + 1] += before[r];
    std::vector<std::array<uint32_t, 3>> tris(before[ranges]);
    std::vector<uint32_t> origin(before[ranges]), faceIDs(before[ranges]), slotsKept(slots ? before[ranges] : 0);
    parallelChunks(m.tris.size(), triangleRange, [&](size_t begin, size_t end) {
        for (size_t t = begin, k = before[begin / triangleRange]; t < end; ++t) {
            if (dead[t]) continue;
            tris[k] = m.tris[t], origin[k] = m.origin[t], faceIDs[k] = m.faceIDs[t];
            if (slots) slotsKept[k] = (*slots)[t];
            ++k;
        }
    });
    m.tris.swap(tris), m.origin.swap(origin), m.faceIDs.swap(faceIDs);
    if (slots) slots->swap(slotsKept);
}

// Drops the points no triangle uses; `active` follows the renumbering.
void removeUnusedPoints(TaggedMesh& m, std::vector<bool>& active) {
    // Points are numbered in the order the triangles first use them: in one pass that renumbers
    // the triangles, or where spread over threads (see spreadOverThreads), in passes over ranges of
    // triangles on threads: each point's first corner (the smallest corner number any range
    // offers), then each range numbers the points whose first corner it holds, counting from
    // zero, then the triangles take the numbers, offset by the points of the ranges before.
    std::vector<uint32_t> map(m.points.size(), UINT32_MAX), order;
    if (!spreadOverThreads(m.tris.size())) {
        order.reserve(m.points.size());
        for (auto& t : m.tris)
            for (uint32_t& v : t) {
                if (map[v] == UINT32_MAX) map[v] = uint32_t(order.size()), order.push_back(v);
                v = map[v];
            }
    } else {
        const size_t ranges = (m.tris.size() + triangleRange - 1) / triangleRange;
        std::vector<uint32_t> first(m.points.size(), UINT32_MAX), before(ranges + 1, 0);
        parallelChunks(m.tris.size(), triangleRange, [&](size_t begin, size_t end) {
            for (size_t t = begin; t < end; ++t)
                for (uint32_t k = 0; k < 3; ++k) {
                    const auto c = uint32_t(3 * t + k);
                    std::atomic_ref<uint32_t> at(first[m.tris[t][k]]);
                    for (uint32_t seen = at.load(std::memory_order_relaxed);
                         c < seen && !at.compare_exchange_weak(seen, c, std::memory_order_relaxed);) {}
                }
        });
        parallelChunks(m.tris.size(), triangleRange, [&](size_t begin, size_t end) {
            uint32_t count = 0;
            for (size_t t = begin; t < end; ++t)
                for (uint32_t k = 0; k < 3; ++k)
                    if (const uint32_t v = m.tris[t][k]; first[v] == 3 * t + k) map[v] = count++;
            before[begin / triangleRange + 1] = count;
        });
        for (size_t r = 0; r < ranges; ++r) before[r + 1] += before[r];
        order.resize(before[ranges]);
        parallelChunks(m.tris.size(), triangleRange, [&](size_t begin, size_t end) {
            for (size_t t = begin; t < end; ++t)
                for (uint32_t k = 0; k < 3; ++k) {
                    const uint32_t v = m.tris[t][k], number = map[v] + before[first[v] / 3 / triangleRange];
                    if (first[v] == 3 * t + k) order[number] = v;
                    m.tris[t][k] = number;
                }
        });
    }
    // The points and their marks copied in ranges on threads (ranges of a multiple of 64 marks, so
    // that no two threads write one word of them).
    std::vector<Vec3> pts(order.size());
    std::vector<bool> kept(order.size());
    static_assert(triangleRange % 64 == 0);
    parallelChunks(order.size(), triangleRange, [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) pts[i] = m.points[order[i]], kept[i] = active[order[i]];
    });
    m.points.swap(pts);
    active.swap(kept);
}

namespace {

// The triangles at the given points, in order, found in ranges on threads.
std::vector<uint32_t> trianglesAt(const TaggedMesh& m, const std::vector<bool>& points) {
    return gatheredOverTriangles<uint32_t>(m, [&](uint32_t t, std::vector<uint32_t>& out) {
        if (points[m.tris[t][0]] || points[m.tris[t][1]] || points[m.tris[t][2]]) out.push_back(t);
    });
}

// Marks the points of the given triangles.
void markPoints(const TaggedMesh& m, const std::vector<uint32_t>& tris, std::vector<bool>& points) {
    for (uint32_t t : tris) points[m.tris[t][0]] = points[m.tris[t][1]] = points[m.tris[t][2]] = true;
}

} // namespace

// The given points and every point of a triangle at one of them.
std::vector<bool> withNeighbours(const TaggedMesh& m, const std::vector<bool>& points) {
    std::vector<bool> near = points;
    markPoints(m, trianglesAt(m, points), near);
    return near;
}

namespace {

// Meshes of fewer triangles are cleaned whole: copying regions of them costs more than it saves.
constexpr size_t fewestCopied = 4096;

// The largest share of a mesh's triangles copied to be cleaned. The passes go over a copy several
// times and the copying once, so a copy of most of the mesh still pays: four rings around a cut
// into a plate drilled with many holes, whose face bridges join each hole to others, reach well
// over half of it.
constexpr double mostCopied = 0.75;

// Meshes of fewer triangles are cleaned whole by every pass: the rings that narrow a pass to
// what the pass before changed cost more than they save.
constexpr size_t fewestNarrowed = 16384;

bool cleanedAround(TaggedMesh& mesh, double tol, std::vector<bool>& active, const std::vector<bool>& look,
                   std::vector<uint32_t>* slots);

// The clean-up's passes: until nothing changes, short edges merged, caps flipped and flat
// vertices collapsed around the active points. Every step looks at the triangles at most two
// edges from an active point, and marks active the points whose triangles it changed. `slots` is
// given for a copy (cleanedAround) and follows each remaining triangle's first number.
//
// A step decides at a point by what lies a few edges from it, so a pass can change something
// only around the points the pass before changed: on a large mesh, the passes after the first
// look only there, and once those places lie in regions small enough, the passes go on in copies
// of them. The later passes of a wide clean-up, which mend a few places left, cost what those
// places touch. A copy is already cut to the rings around what it cleans: its passes go on over
// all of it, as the rings of a later pass there would cost more than they save.
//
// Flips alone can go round in a cycle: in a flat quad (a bridge between holes lying along a row
// of them leaves such quads) either diagonal leaves a cap, so each pass flips it back. A pass
// that only flipped and came back to a state of a few passes before would only repeat those
// passes: the passes stop there. Longer cycles (the needles a face turned by a tiny angle leaves
// beside its copy flipped round in 11 passes, and every clean-up of such a run took all 32) are
// told by a hash of each state: the passes go on only to the state the last one would reach.
void cleanPasses(TaggedMesh& mesh, double tol, std::vector<bool>& active, std::vector<uint32_t>* slots) {
    constexpr int maxPasses = 32;
    constexpr size_t longestCycle = 4; // passes a flip cycle may take to come back
    constexpr int decidingRings = 3;   // rings a step's decision at a point depends on
    struct FlipState {
        std::vector<std::array<uint32_t, 3>> tris;
        std::vector<uint32_t> origin, faceIDs;
        std::vector<bool> active;
        bool operator==(const FlipState&) const = default;
    };
    std::deque<FlipState> flipped; // the states after the latest passes that only flipped
    // Hashes of the states after the passes that only flipped since the last edit, in order.
    std::vector<uint64_t> flipHashes;
    int lastPass = maxPasses - 1; // where a longer cycle ends the passes
    auto hashOf = [](const FlipState& f) {
        uint64_t h = f.tris.size();
        auto mix = [&](uint64_t w) { h = (h ^ w) * 0x9fb21c651e98df25ull, h ^= h >> 29; };
        for (const auto& t : f.tris) mix(uint64_t(t[0]) << 32 | t[1]), mix(t[2]);
        for (size_t t = 0; t < f.origin.size(); ++t) mix(uint64_t(f.origin[t]) << 32 | f.faceIDs[t]);
        for (size_t v = 0; v < f.active.size(); v += 64) {
            uint64_t bits = 0;
            for (size_t k = v; k < std::min(v + 64, f.active.size()); ++k) bits |= uint64_t(f.active[k]) << (k - v);
            mix(bits);
        }
        return h;
    };
    // The points the next pass looks at: on a large mesh, after the first pass, those within
    // reach of the points the pass before changed, and `active` gathers every point marked.
    const bool large = !slots && mesh.tris.size() >= fewestCopied;
    const bool narrowed = large && mesh.tris.size() >= fewestNarrowed;
    Marks marks{large ? active : std::move(active), {}, {}, {}, {}};
    marks.kept.assign(mesh.points.size(), 0), marks.sinceCollapse.assign(mesh.points.size(), 0);
    // The step, then the pillows left: after the first step that changed something, those among
    // the active points (the run may have left some there), after later ones those at the points
    // the step changed, where a pillow it made lies whole.
    bool pillowsSought = false;
    auto edit = [&](auto&& step) {
        marks.changed.assign(mesh.points.size(), false);
        const bool changed = step(mesh, tol, marks, slots);
        // A pillow dropped changes the triangles at points no step marked.
        if (changed && removePillows(mesh, pillowsSought ? marks.changed : marks.active, slots))
            std::fill(marks.kept.begin(), marks.kept.end(), 0);
        pillowsSought = pillowsSought || changed;
        return changed;
    };
    // The points looked at when the copies last held too much or reached their edge: the rings
    // around a few fewer would hold as much, so the copies are tried again once they halved.
    size_t tried = SIZE_MAX;
    for (int pass = 0; pass < maxPasses; ++pass) {
        if (pass == 0 ? large : narrowed) {
            const size_t looked = narrowed ? size_t(std::count(marks.active.begin(), marks.active.end(), true)) : 0;
            if (2 * looked <= tried) {
                if (cleanedAround(mesh, tol, active, marks.active, slots)) return;
                tried = looked;
            }
        }
        marks.inPass.assign(mesh.points.size(), false);
        bool changed = edit(mergeShortEdges);
        bool edited = changed;
        changed = flipCaps(mesh, tol, marks) || changed;
        if (edit(collapseFlatVertices)) changed = edited = true;
        if (narrowed) {
            active.resize(mesh.points.size(), false);
            for (size_t v = 0; v < active.size(); ++v) active[v] = active[v] || marks.active[v];
        }
        if (!changed) break;
        if (narrowed) {
            marks.active = marks.inPass;
            for (int r = 0; r < decidingRings; ++r) marks.active = withNeighbours(mesh, marks.active);
            for (size_t v = 0; v < active.size(); ++v) marks.active[v] = marks.active[v] && active[v];
        }
        if (edited) {
            flipped.clear(), flipHashes.clear();
            continue;
        }
        FlipState now{mesh.tris, mesh.origin, mesh.faceIDs, marks.active};
        if (std::find(flipped.begin(), flipped.end(), now) != flipped.end()) break;
        const uint64_t h = hashOf(now);
        if (flipped.size() == longestCycle) flipped.pop_front();
        flipped.push_back(std::move(now));
        if (pass >= lastPass) break;
        if (const auto seen = std::find(flipHashes.begin(), flipHashes.end(), h);
            seen != flipHashes.end() && lastPass == maxPasses - 1) {
            const int cycle = int(flipHashes.end() - seen);
            lastPass = pass + (maxPasses - 1 - pass) % cycle;
            if (pass == lastPass) break;
        }
        flipHashes.push_back(h);
    }
    if (!narrowed) active = std::move(marks.active);
}

// Cleans a large mesh around the points `look` (active ones) through copies of the triangles
// around them, one copy per region (triangles joined by shared points), the regions side by side:
// a cut into a large mesh costs what the cut touches, and places far apart are cleaned apart. The
// passes give the same result as on the whole mesh wherever the points they reach have all their
// triangles in the copy. Whether that held in every region; if not, the mesh is left as it was.
// `active` gains the points the passes marked; `slots` as in cleanPasses.
bool cleanedAround(TaggedMesh& mesh, double tol, std::vector<bool>& active, const std::vector<bool>& look,
                   std::vector<uint32_t>* slots) {
    // Rings of points copied around the looked at ones, and rings a pass may look at from the
    // active points it ends with (two) with one to spare.
    constexpr int copiedRings = 4, lookedRings = 3;
    // Each ring's triangles are copied: where those of an inner ring are already too many, the
    // outer rings are not sought.
    auto tooMany = [&](const std::vector<uint32_t>& tris) {
        return double(tris.size()) > mostCopied * double(mesh.tris.size());
    };
    std::vector<bool> near = look;
    std::vector<uint32_t> copied = trianglesAt(mesh, near);
    for (int r = 0; r < copiedRings && !tooMany(copied); ++r)
        markPoints(mesh, copied, near), copied = trianglesAt(mesh, near);
    if (tooMany(copied)) return false;
    SmallestRootSets<uint32_t> joined(mesh.points.size());
    for (uint32_t t : copied)
        joined.unite(mesh.tris[t][0], mesh.tris[t][1]), joined.unite(mesh.tris[t][0], mesh.tris[t][2]);
    // Regions come in the order of their first triangle; each copy numbers its points and
    // triangles in their order, so the passes take them in the order they would take them in the
    // whole mesh.
    struct Region {
        std::vector<uint32_t> points, slots; // slots: the copied triangles, then those kept
        TaggedMesh part;
        std::vector<bool> active;
        bool held = false;
    };
    std::vector<Region> regions;
    std::vector<uint32_t> regionOf(mesh.points.size(), UINT32_MAX), local(mesh.points.size(), UINT32_MAX);
    for (uint32_t t : copied) {
        uint32_t& r = regionOf[joined.find(mesh.tris[t][0])];
        if (r == UINT32_MAX) r = uint32_t(regions.size()), regions.emplace_back();
        regions[r].slots.push_back(t);
        for (uint32_t v : mesh.tris[t]) local[v] = 0;
    }
    for (uint32_t v = 0; v < mesh.points.size(); ++v)
        if (local[v] != UINT32_MAX) {
            std::vector<uint32_t>& points = regions[regionOf[joined.find(v)]].points;
            local[v] = uint32_t(points.size()), points.push_back(v);
        }
    parallelFor(regions.size(), hardwareThreads(), [&](size_t i) {
        Region& g = regions[i];
        for (uint32_t v : g.points) g.part.points.push_back(mesh.points[v]), g.active.push_back(look[v]);
        for (uint32_t t : g.slots) {
            const auto& tr = mesh.tris[t];
            g.part.tris.push_back({local[tr[0]], local[tr[1]], local[tr[2]]});
            g.part.origin.push_back(mesh.origin[t]), g.part.faceIDs.push_back(mesh.faceIDs[t]);
        }
        cleanPasses(g.part, tol, g.active, &g.slots);
        // Points beyond the copied rings have triangles the copy lacks: none may be in reach.
        std::vector<bool> reached = g.active;
        for (int r = 0; r < lookedRings; ++r) reached = withNeighbours(g.part, reached);
        g.held = true;
        for (size_t k = 0; k < g.points.size(); ++k) g.held = g.held && (!reached[k] || near[g.points[k]]);
    });
    if (!std::all_of(regions.begin(), regions.end(), [](const Region& g) { return g.held; })) return false;
    std::vector<bool> dead(mesh.tris.size(), false);
    for (uint32_t t : copied) dead[t] = true;
    for (const Region& g : regions) {
        const auto count = uint32_t(g.points.size()), before = uint32_t(mesh.points.size());
        for (uint32_t k = 0; k < count; ++k) active[g.points[k]] = active[g.points[k]] || g.active[k];
        for (size_t k = count; k < g.part.points.size(); ++k)
            mesh.points.push_back(g.part.points[k]), active.push_back(g.active[k]);
        auto global = [&](uint32_t v) { return v < count ? g.points[v] : before + (v - count); };
        for (size_t k = 0; k < g.slots.size(); ++k) {
            const uint32_t t = g.slots[k];
            const auto& tr = g.part.tris[k];
            dead[t] = false;
            mesh.tris[t] = {global(tr[0]), global(tr[1]), global(tr[2])};
            mesh.origin[t] = g.part.origin[k], mesh.faceIDs[t] = g.part.faceIDs[k];
        }
    }
    removeDead(mesh, dead, slots);
    return true;
}

// A closed piece's volume, summed about one of its points (which keeps the sum small), and box.
struct Piece {
    Box box;
    double volume = 0;
    // Triangle tr's share of the volume, about point o.
    static double share(const TaggedMesh& m, const std::array<uint32_t, 3>& tr, const Vec3& o) {
        return dot(m.points[tr[0]] - o, cross(m.points[tr[1]] - o, m.points[tr[2]] - o)) / 6;
    }
    void add(const TaggedMesh& m, const std::array<uint32_t, 3>& tr, double share) {
        volume += share;
        for (uint32_t v : tr) box.add(m.points[v]);
    }
    // Whether it encloses no more than rounding: a volume below a tiny part of the cube of its
    // size, far below any real part and far above rounding.
    bool sliver() const {
        const double size = length(box.hi - box.lo);
        return std::fabs(volume) <= tolerance::sliverVolume * size * size * size;
    }
};

// The triangles of the slivers among the parts joined by edges, at the `active` points, that
// close up by themselves.
std::vector<uint32_t> closedSliversAt(const TaggedMesh& m, const std::vector<bool>& active) {
    // The triangles at the active points, joined across their edges; a part with an edge not used
    // as often one way as the other is open by itself (joined to the rest there).
    const std::vector<uint32_t> near = gatheredOverTriangles<uint32_t>(m, [&](uint32_t t, std::vector<uint32_t>& out) {
        if (active[m.tris[t][0]] || active[m.tris[t][1]] || active[m.tris[t][2]]) out.push_back(t);
    });
    SmallestRootSets<uint32_t> parts(near.size());
    std::vector<uint32_t> unpaired; // a triangle of each part with such an edge
    uint64_t last = UINT64_MAX;
    uint32_t first = 0;
    int balance = 0; // sides of the current edge running up, less those running down
    auto corner = [&](size_t c) { return m.tris[near[c / 3]][c % 3]; };
    forEachSideByEdge(near.size() * 3, m.points.size(), corner, [&](uint32_t smaller, uint32_t larger, uint32_t side) {
        const uint64_t key = directedEdgeKey(smaller, larger);
        if (key != last) {
            if (balance != 0) unpaired.push_back(first);
            last = key, first = side / 3, balance = 0;
        }
        parts.unite(first, side / 3);
        balance += corner(side) == smaller ? 1 : -1;
    });
    if (balance != 0) unpaired.push_back(first);
    std::vector<bool> open(near.size(), false);
    for (uint32_t t : unpaired) open[parts.find(t)] = true;
    std::vector<Piece> part(near.size());
    for (uint32_t i = 0; i < near.size(); ++i) {
        const uint32_t root = parts.find(i);
        part[root].add(m, m.tris[near[i]], Piece::share(m, m.tris[near[i]], m.points[m.tris[near[root]][0]]));
    }
    std::vector<uint32_t> slivers;
    for (uint32_t i = 0; i < near.size(); ++i)
        if (const uint32_t root = parts.find(i); !open[root] && part[root].sliver()) slivers.push_back(near[i]);
    return slivers;
}

// Marks `dead` the triangles of the pieces (parts joined by points) that enclose no more than
// rounding; whether there were any.
bool markSliverPieces(const TaggedMesh& m, std::vector<bool>& dead) {
    SmallestRootSets<uint32_t> pieces = piecesOf(m);
    // Each triangle's piece (its smallest point), its share and the boxes of each run of triangles
    // of one piece, on threads once every piece is joined; each piece sums its shares in the order
    // of its triangles and joins its boxes in order.
    std::vector<uint32_t> rootOf(m.tris.size());
    std::vector<double> shares(m.tris.size());
    std::vector<std::vector<std::pair<uint32_t, Box>>> runs((m.tris.size() + triangleRange - 1) / triangleRange);
    parallelChunks(m.tris.size(), triangleRange, [&](size_t begin, size_t end) {
        std::vector<std::pair<uint32_t, Box>>& own = runs[begin / triangleRange];
        for (size_t t = begin; t < end; ++t) {
            const uint32_t root = rootOf[t] = pieces.root(m.tris[t][0]);
            shares[t] = Piece::share(m, m.tris[t], m.points[root]);
            if (own.empty() || own.back().first != root) own.push_back({root, Box{}});
            for (uint32_t v : m.tris[t]) own.back().second.add(m.points[v]);
        }
    });
    std::vector<uint32_t> pieceOf(m.tris.size()), number(m.points.size(), UINT32_MAX);
    std::vector<Piece> all;
    for (size_t t = 0; t < m.tris.size(); ++t) {
        uint32_t& piece = number[rootOf[t]];
        if (piece == UINT32_MAX) piece = uint32_t(all.size()), all.emplace_back();
        pieceOf[t] = piece, all[piece].volume += shares[t];
    }
    for (const auto& range : runs)
        for (const auto& [root, box] : range) all[number[root]].box.add(box);
    std::vector<bool> sliver(all.size());
    for (size_t i = 0; i < all.size(); ++i) sliver[i] = all[i].sliver();
    if (std::find(sliver.begin(), sliver.end(), true) == sliver.end()) return false;
    for (size_t t = 0; t < m.tris.size(); ++t) dead[t] = sliver[pieceOf[t]];
    return true;
}

// Drops closed pieces that enclose no more than rounding: a sliver left where faces meant to
// coincide cancelled, or a result that should be empty. Pieces are the parts joined by points;
// around the `active` points also the parts joined by edges that close up by themselves, since a
// flat shell the clean-up left lying on a face may touch it at a corner and nowhere else. Those
// parts are sought beside the pieces: each lies within a piece, and is the same part whether
// that piece is dropped or not.
void dropSlivers(TaggedMesh& m, const std::vector<bool>& active) {
    std::vector<bool> dead(m.tris.size(), false);
    bool pieces = false;
    std::vector<uint32_t> closed;
    parallelInvoke(
        spreadOverThreads(m.tris.size()), [&] { pieces = markSliverPieces(m, dead); },
        [&] { closed = closedSliversAt(m, active); });
    for (uint32_t t : closed) dead[t] = true;
    if (pieces || !closed.empty()) removeDead(m, dead);
}

} // namespace

std::vector<bool> cleanMesh(TaggedMesh& mesh, std::vector<bool> active) {
    mesh.knownVolume.reset();
    if (active.empty()) active.assign(mesh.points.size(), true);
    const Box box = boxOf(mesh);
    if (!box.empty()) {
        const double tol = tolerance::cleanupDistance * std::max(length(box.hi - box.lo), tolerance::nonZeroSize);
        cleanPasses(mesh, tol, active, nullptr);
        active.resize(mesh.points.size(), false);
        dropSlivers(mesh, active);
        splitPinchedPoints(mesh, active);
    }
    removeUnusedPoints(mesh, active);
    return active;
}

} // namespace TolvaKernel::geo
