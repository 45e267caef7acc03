// The ladder around the engine's runs: near and exact runs, ranking, resolving layers and turned
// framings, until a result is sound or nothing does better.
#include "kernel/geo/engine/EngineInternal.h"

#include "kernel/core/DisjointSetsInternal.h"
#include "kernel/core/EdgeMapInternal.h"
#include "kernel/core/Parallel.h"
#include "kernel/geo/GeoInternal.h"
#include "kernel/geo/engine/LadderInternal.h"
#include "kernel/geo/engine/Precision.h"
#include "kernel/geo/engine/Predicates.h"
#include "kernel/geo/engine/Tolerances.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <mutex>
#include <optional>
#include <tuple>
#include <utility>

namespace TolvaKernel::geo {
namespace {

// Resolving one plane's layers can leave another's border open until copies of points are joined
// at the end of the call: a few calls in a row resolve planes that touch each other.
constexpr int resolvingPasses = 4;

// Turning a result back leaves its coordinates off by rounding, so faces that were coplanar
// with other faces are no longer exactly so, the case the symbolic tie-breaks cannot help with
// in later operations. Each coordinate within `tol` of a value the operands use on that axis takes
// that value again.
void snapToOperands(TaggedMesh& r, const TaggedMesh& a, const TaggedMesh& b, double tol) {
    r.knownVolume.reset();
    for (int k = 0; k < 3; ++k) {
        std::vector<double> values;
        for (const TaggedMesh* m : {&a, &b})
            for (const Vec3& p : m->points) values.push_back(p[k]);
        const NearestValues nearest(std::move(values));
        if (nearest.empty()) return;
        for (Vec3& p : r.points) {
            const double v = nearest(p[k]);
            if (std::fabs(v - p[k]) <= tol) p[k] = v;
        }
    }
}

// Where an edge of the operands is cut twice at one spot (the two points equal up to rounding),
// the faces on both sides of it may each join the two cut points by an edge of no length, which
// then lies in four triangles. The points are merged, which drops the triangles between them and
// keeps every other edge paired.
void mergeCrowdedPoints(TaggedMesh& m) {
    // The edges no longer than rounding, each time a triangle runs along one.
    auto tiny = [](const Vec3& a, const Vec3& b) {
        const double scale = std::max({std::fabs(a.x), std::fabs(a.y), std::fabs(a.z), 1.0});
        return std::fabs(a.x - b.x) + std::fabs(a.y - b.y) + std::fabs(a.z - b.z) <= tolerance::pointRounding * scale;
    };
    std::vector<uint64_t> none = gatheredOverTriangles<uint64_t>(m, [&](uint32_t k, std::vector<uint64_t>& out) {
        const auto& t = m.tris[k];
        for (int i = 0; i < 3; ++i)
            if (tiny(m.points[t[i]], m.points[t[(i + 1) % 3]])) out.push_back(directedEdgeKey(t[i], t[(i + 1) % 3]));
    });
    if (none.empty()) return;
    std::sort(none.begin(), none.end());
    SmallestRootSets<uint32_t> places(m.points.size());
    auto root = [&](uint32_t i) { return places.find(i); };
    bool merged = false;
    for (size_t i = 0; i + 1 < none.size(); ++i)
        if (none[i + 1] == none[i]) places.unite(uint32_t(none[i] >> 32), uint32_t(none[i])), merged = true;
    if (!merged) return;
    size_t kept = 0;
    for (size_t t = 0; t < m.tris.size(); ++t) {
        std::array<uint32_t, 3> tr{root(m.tris[t][0]), root(m.tris[t][1]), root(m.tris[t][2])};
        if (tr[0] == tr[1] || tr[1] == tr[2] || tr[2] == tr[0]) continue;
        m.tris[kept] = tr, m.origin[kept] = m.origin[t], m.faceIDs[kept] = m.faceIDs[t];
        ++kept;
    }
    m.tris.resize(kept), m.origin.resize(kept), m.faceIDs.resize(kept);
}

// Whether point x lies on triangle a, b, c, its sides and corners included (exactly). The
// shadow first: the exact test of a plane is slow where a point lies in it, as on the
// coplanar faces of a plate.
bool onTriangle(const Vec3& x, const Vec3& a, const Vec3& b, const Vec3& c) {
    for (const auto& [i, j] : {std::pair{0, 1}, std::pair{1, 2}, std::pair{2, 0}}) {
        const int o = orient2d(a, b, c, i, j);
        if (o == 0) continue;
        return orient2d(a, b, x, i, j) * o >= 0 && orient2d(b, c, x, i, j) * o >= 0 &&
               orient2d(c, a, x, i, j) * o >= 0 && det3(a, b, a, c, a, x) == 0;
    }
    return false; // a triangle of no area: its neighbours hold the point where it matters
}

// Whether two places of the mesh within `where` touch, as where separate parts meet at a corner
// or along an edge, or one part's corner rests on another's face: two of its points lie at one
// place, or one lies on a triangle it is no corner of (a side or corner of it included). Apart
// from shared points, places touch exactly only on planes a coordinate names (turned faces cannot
// hold another part's points exactly in doubles), so only triangles in such planes are searched.
bool touchesItself(const TaggedMesh& m, const Box& where) {
    PlaceTable places(m.points.size());
    for (uint32_t i = 0; i < m.points.size(); ++i)
        if (where.contains(m.points[i]) &&
            places.add(i, m.points[i], [&](uint32_t j) -> const Vec3& { return m.points[j]; }) != i)
            return true;
    std::vector<uint32_t> flat;                // triangles in a plane of one coordinate, near `where`
    std::array<std::vector<double>, 3> planes; // those coordinates, per axis
    std::vector<Box> boxes;
    for (uint32_t t = 0; t < m.tris.size(); ++t) {
        const Vec3 &a = m.points[m.tris[t][0]], &b = m.points[m.tris[t][1]], &c = m.points[m.tris[t][2]];
        int axis = 0;
        while (axis < 3 && !(a[axis] == b[axis] && a[axis] == c[axis])) ++axis;
        if (axis == 3) continue;
        Box box;
        box.add(a), box.add(b), box.add(c);
        if (!box.overlaps(where)) continue;
        flat.push_back(t), boxes.push_back(box), planes[size_t(axis)].push_back(a[axis]);
    }
    if (flat.empty()) return false;
    for (auto& values : planes) std::sort(values.begin(), values.end());
    auto inPlane = [&](const Vec3& x) {
        for (size_t k = 0; k < 3; ++k)
            if (std::binary_search(planes[k].begin(), planes[k].end(), x[int(k)])) return true;
        return false;
    };
    const Bvh bvh(boxes);
    for (uint32_t v = 0; v < m.points.size(); ++v) {
        const Vec3& x = m.points[v];
        if (!where.contains(x) || !inPlane(x)) continue;
        Box at;
        at.add(x);
        bool touch = false;
        bvh.query(at, [&](uint32_t i) {
            const auto& tr = m.tris[flat[i]];
            touch = touch || (tr[0] != v && tr[1] != v && tr[2] != v &&
                              onTriangle(x, m.points[tr[0]], m.points[tr[1]], m.points[tr[2]]));
        });
        if (touch) return true;
    }
    return false;
}

// The lowest and highest operand number a mesh's triangles carry.
std::pair<uint32_t, uint32_t> originRange(const TaggedMesh& m) {
    if (m.origin.empty()) return {1, 0};
    const auto [low, high] = std::minmax_element(m.origin.begin(), m.origin.end());
    return {*low, *high};
}

std::array<std::atomic<uint64_t>, size_t(Rung::count)> rungsTaken;
std::atomic<uint64_t> pointsChecked;

void countRung(Rung rung) { rungsTaken[size_t(rung)].fetch_add(1, std::memory_order_relaxed); }

// Whether the mesh is closed, oriented and index-manifold, looking only at the points `around`
// marks where given: the rest is known to be so.
bool closedAround(const TaggedMesh& m, const std::vector<bool>* around) {
    const GeoMeshIn view{reinterpret_cast<const double*>(m.points.data()), uint32_t(m.points.size()),
                         reinterpret_cast<const uint32_t*>(m.tris.data()), uint32_t(m.tris.size()), nullptr};
    pointsChecked.fetch_add(around ? uint64_t(std::count(around->begin(), around->end(), true)) : m.points.size(),
                            std::memory_order_relaxed);
    return meshStatus(&view, around) == GeoStatus::noError;
}

std::mutex watcherLock;
FirstRunWatcher firstRunWatcher;

void reportRefusedFirstRun(const TaggedMesh& a, const TaggedMesh& b, BooleanKind kind, FirstRunFault fault) {
    const std::lock_guard lock(watcherLock);
    if (firstRunWatcher) firstRunWatcher(a, b, kind, fault);
}

} // namespace

void watchFirstRuns(FirstRunWatcher watcher) {
    const std::lock_guard lock(watcherLock);
    firstRunWatcher = std::move(watcher);
}

RungCounts rungCounts() {
    RungCounts counts;
    for (size_t i = 0; i < counts.size(); ++i) counts[i] = rungsTaken[i].load(std::memory_order_relaxed);
    return counts;
}

uint64_t closedChecksPoints() { return pointsChecked.load(std::memory_order_relaxed); }

namespace {

// Thrown by the ladder where it stops at a run that met a place an operand winds twice.
struct StoppedWoundTwice {};

// The runs of one boolean, from the first until one is sound or nothing does better. `boxA` and
// `boxB` are the operands' boxes (boxOf), which every step below scales its tolerances by.
// `untilWoundTwice`: where a run of the operands as given met a place an operand winds twice (the
// operand passes through itself) and is not sound, the ladder stops there, throwing
// StoppedWoundTwice: its caller makes such operands their solids first, and the rest of the
// ladder would cost it many runs for a result it does not hand out.
TaggedMesh ladder(const TaggedMesh& a, const TaggedMesh& b, const Box& boxA, const Box& boxB, BooleanKind kind,
                  const Cancellation* cancel, bool untilWoundTwice) {
    // One mesh given twice to a union (a shell passing through itself made its solid): a run with
    // the operands swapped is the run without, and is left out.
    const bool oneMesh = &a == &b && kind == BooleanKind::add;
    auto closed = [](const TaggedMesh& m) { return closedAround(m, nullptr); };
    bool woundTwice = false; // a run met a place an operand winds twice (see EngineRun)
    // One run of the engine, before the clean-up; `snapped` tells whether a near tie went (or,
    // watched, would go) against the exact sign.
    struct Run {
        TaggedMesh mesh;
        std::vector<bool> fresh;
        bool snapped;
        bool tied;
        bool grazed;
        Box shared;              // where both operands reach: their faces may lie on each other there uncut
        Rung rung = Rung::first; // the attempt that made it
        double volume = 0;       // as run, before the clean-up
        bool layered = false;    // once cleaned up: faces lie on each other as layers
        bool sheeted = false;    // once cleaned up: faces lie on each other as sheets
        bool crossed = false;    // once cleaned up: triangles at new points cross others
        bool mended = false;     // closed only by filling small holes, or overlapping itself
        // Where the run can differ from its operands (see EngineRun).
        std::vector<bool> touched;
        FirstRunFault refused = FirstRunFault::count; // the last check met: why finishing it failed
        bool flawed() const { return rank() > 0; }
        FirstRunFault flaw() const {
            return mended    ? FirstRunFault::mended
                   : layered ? FirstRunFault::layers
                   : crossed ? FirstRunFault::crossings
                             : FirstRunFault::sheets;
        }
        // Whether this is a better choice than `other`: sound first, then one with sheets, then
        // other flawed ones, mended last.
        bool better(const Run& other) const { return rank() < other.rank(); }
        int rank() const { return mended ? 3 : layered || crossed ? 2 : sheeted ? 1 : 0; }
    };
    auto run = [&](const TaggedMesh& p, const TaggedMesh& q, const Box& boxP, const Box& boxQ, bool swapped,
                   bool linear, double snap, NearTies nearTies, const Box& shared) -> std::optional<Run> {
        checkCancelled(cancel);
        try {
            EngineRun e = runEngine(p, q, boxP, boxQ, kind, swapped, linear, snap, nearTies, cancel);
            Run r{std::move(e.mesh), std::move(e.fresh), e.snapped, e.tied, e.grazed, shared};
            r.touched = std::move(e.touched);
            r.volume = meshVolume(r.mesh);
            woundTwice = woundTwice || e.woundTwice;
            return r;
        } catch (const GeoFailure&) {
            return std::nullopt;
        }
    };
    // Whether the mesh is closed as it is, or once sheets touching along a line are separated
    // (setting `overlapping` where they nest).
    auto closes = [&](TaggedMesh& m, std::vector<bool>& fresh, bool& overlapping) {
        return closed(m) || (separateSheets(m, fresh, overlapping) && closed(m));
    };
    // Where the operands' numbers tell their triangles apart, a pair from one operand is looked at
    // for layers only where the engine made both anew: the check then stays near the cuts
    // instead of pairing each long face of a cut plate with all its neighbours.
    const std::pair<uint32_t, uint32_t> rangeA = originRange(a), rangeB = originRange(b);
    const bool told = rangeA.second < rangeB.first || rangeB.second < rangeA.first;
    auto layers = [&](const TaggedMesh& m, const std::vector<bool>& active) {
        if (!told) return overlappingLayers(m, active);
        std::vector<bool> second(m.tris.size());
        for (size_t t = 0; t < m.tris.size(); ++t)
            second[t] = m.origin[t] >= rangeB.first && m.origin[t] <= rangeB.second;
        return overlappingLayers(m, active, &second);
    };
    // The run cleaned up, if it then is closed. The clean-up changes no volume beyond rounding:
    // where it did, the run was no solid (its inconsistent pieces overlapped or left gaps).
    // Points move by the clean-up's distance (against the operands' span), or far from the origin
    // by a computed point's rounding (against the largest coordinate) where that is more, over the
    // part's area (against the square of the span). Counted against the largest coordinate alone,
    // the tolerance let a clean-up far from the origin drop a third of a small part as rounding.
    const double size = largestCoordinate(boxA, boxB), span = length(boxA.hi - boxA.lo) + length(boxB.hi - boxB.lo);
    const double volumeUnit = span * span * std::max(span, tolerance::pointRounding / tolerance::runVolume * size);
    const double volumeTolerance = tolerance::runVolume * volumeUnit;
    // The volume any result of the operands can have: a run outside it kept pieces on the wrong
    // side, though it may close (a solid minus a copy of itself handed out inside out). An operand
    // passing through itself counts its overlap twice in its volume, so only bounds that still
    // hold then are used.
    const double volumeA = volumeOf(a), volumeB = volumeOf(b);
    const double mostVolume = kind == BooleanKind::add        ? volumeA + volumeB
                              : kind == BooleanKind::subtract ? volumeA
                                                              : std::min(volumeA, volumeB);
    auto possible = [&](double volume) {
        return volumeA < 0 || volumeB < 0 || (volume >= -volumeTolerance && volume <= mostVolume + volumeTolerance);
    };
    auto finish = [&](Run& r) -> bool {
        try {
            const double volume = r.volume;
            r.refused = FirstRunFault::impossibleVolume;
            if (!possible(volume)) return false;
            // Where the run is closed at the points it touched, it is closed everywhere, and the
            // clean-up changes triangles only at the points it marks: the result need be checked
            // there only, so that a small cut into a large mesh costs what it touches. Where the
            // run is open or crowded somewhere, the clean-up may mend it: the whole result is
            // checked. Where the run touched most of a large mesh (two large operands cut all
            // over), that check reads a copy of the run beside the clean-up, which spends most of
            // its time on one thread where the cuts make one region; a small cut into a large mesh
            // checks little and would pay for the copy.
            bool touchedClosed = false;
            const bool beside = hardwareThreads() > 1 && r.mesh.tris.size() > triangleRange &&
                                2 * size_t(std::count(r.touched.begin(), r.touched.end(), true)) > r.touched.size();
            TaggedMesh asRun;
            if (beside) asRun.points = r.mesh.points, asRun.tris = r.mesh.tris;
            parallelInvoke(
                beside, [&] { touchedClosed = closedAround(beside ? asRun : r.mesh, &r.touched); },
                [&] {
                    mergeCrowdedPoints(r.mesh);
                    r.fresh.resize(r.mesh.points.size(), false);
                    r.fresh = cleanMesh(r.mesh, std::move(r.fresh));
                });
            // The cleaned run's volume, false where the clean-up changed it, then the checks, which
            // only read the mesh: on a large one, the search for crossing triangles runs beside the
            // searches for layers and walls.
            auto checked = [&] {
                r.mesh.knownVolume = meshVolume(r.mesh);
                if (std::fabs(*r.mesh.knownVolume - volume) > volumeTolerance) return false;
                const bool crossings = r.grazed || r.snapped;
                Layering found = Layering::none;
                parallelInvoke(
                    crossings && r.mesh.tris.size() > triangleRange,
                    [&] {
                        // Where a point lay on a plane, a piece that nothing cut may lie on the other
                        // operand's faces (solids touching along a face, kept apart).
                        if (r.tied) {
                            found = layers(r.mesh, r.fresh);
                            if (std::vector<bool> uncut;
                                found != Layering::layers && uncutPointsIn(r.mesh, r.fresh, r.shared, uncut))
                                found = std::max(found, layers(r.mesh, uncut));
                        }
                        r.layered = found == Layering::layers || hasWallAtPoints(r.mesh, r.fresh);
                    },
                    [&] { r.crossed = crossings && crossesAtPoints(r.mesh, r.fresh); });
                r.sheeted = found == Layering::sheets;
                return true;
            };
            // On such a run the checks go on beside the check that the cleaned run is closed as it
            // is, and count where it is (what they throw too); where it is not, they are made
            // again on the mesh as mended.
            bool closedAsIs = false, held = false;
            std::exception_ptr failure;
            parallelInvoke(
                beside, [&] { closedAsIs = closedAround(r.mesh, touchedClosed ? &r.fresh : nullptr); },
                [&] {
                    if (!beside) return;
                    try {
                        held = checked();
                    } catch (const GeoFailure&) {
                        failure = std::current_exception();
                    }
                });
            r.refused = FirstRunFault::volumeChanged;
            if (beside && closedAsIs) {
                if (failure) std::rethrow_exception(failure);
                return held;
            }
            // Where an operand overlaps itself, a spot decided inconsistently leaves a small
            // hole, or the result keeps the overlap: mended, it is the last choice.
            if (!closedAsIs && !(separateSheets(r.mesh, r.fresh, r.mended) && closed(r.mesh))) {
                r.refused = FirstRunFault::open;
                if (!closeSmallHoles(r.mesh, 16) || !closed(r.mesh)) return false;
                r.mended = true;
            }
            r.refused = FirstRunFault::volumeChanged;
            return checked();
        } catch (const GeoFailure&) {
            r.refused = FirstRunFault::threw;
            return false;
        }
    };
    // Resolves faces lying on each other where that leaves the result closed (the regular solid,
    // as the exact boolean would give); how they lie on each other after. Planes are taken
    // exactly, then up to rounding; with `nearOnly` up to rounding only (sheets lie in no exact
    // plane).
    auto flattened = [&](TaggedMesh& m, bool nearOnly = false) {
        Layering left = Layering::none;
        for (bool nearLayers : {false, true}) {
            if (nearOnly && !nearLayers) continue;
            for (int pass = 0; pass < resolvingPasses; ++pass) {
                bool changed = false;
                // Up to rounding, the plane's grid is tried, then where that leaves the mesh
                // open, one of the points' rounding (sides a rounding apart far from the origin).
                for (bool coarseGrid : {false, true}) {
                    if (changed || (coarseGrid && !nearLayers)) break;
                    std::optional<TaggedMesh> resolved = withoutLayers(m, nearLayers, nearOnly, coarseGrid);
                    if (!resolved) continue;
                    std::vector<bool> fresh = cleanMesh(*resolved);
                    // Sheets only: in a plane of layers (a tube crossing itself at one height), that
                    // let the crossing pass as mended.
                    if (nearOnly) splitSeamsAlongLines(*resolved);
                    bool overlapping = false;
                    if (closes(*resolved, fresh, overlapping) && !overlapping) m = std::move(*resolved), changed = true;
                }
                left = overlappingLayers(m, std::vector<bool>(m.points.size(), true));
                if (left == Layering::none || !changed) break;
            }
            if (left == Layering::none) break;
        }
        return left;
    };
    // The first run decides by the exact signs, after welding made the ties that are meant
    // exact. It watches the near ties (heights, and points by edges, within rounding): where
    // faces may lie on each other a rounding apart, its result is checked for layers and sheets,
    // and it tells whether a near run, reading near ties as ties, would decide otherwise. Where
    // it would not, the near run is the same run. Where the exact run is flawed (faces meant to
    // coincide left a sheet or layers), near runs follow: faces a rounding apart then meet like
    // exactly coincident ones. Reading near ties as ties is not always a consistent solid, though:
    // where such ties do not fit together, the run does not close or its clean-up changes its
    // volume, and rarely (a corner resting a rounding from the other operand's edge) it closes
    // with a piece on the wrong side. So a near run that settled near ties against the exact
    // signs stands only where the exact runs (either operand moving, pieces counted plainly or
    // linearly) agree with it in volume or none closes sound. A flawed result (faces lying on
    // each other: two layers of no thickness, a wall, or a sheet of rounding thickness; or
    // triangles crossing where a cut at a tiny angle, or a near tie settled against the exact
    // sign, placed a new point off its faces) is handed out only where no other attempt closes
    // without.
    // `first`: the operands as given, whose first run is reported where it is refused. `boxP` and
    // `boxQ`: their boxes (boxOf).
    auto attempts = [&](const TaggedMesh& p, const TaggedMesh& q, const Box& boxP, const Box& boxQ,
                        bool first) -> std::optional<Run> {
        const double size = largestCoordinate(boxP, boxQ), snap = tolerance::nearTie * size;
        // Where both operands reach, the same for every run; on large operands each operand's box
        // is made beside the other's.
        const bool large = std::min(p.tris.size(), q.tris.size()) > triangleRange;
        Box shared, trianglesP, trianglesQ;
        parallelInvoke(
            large, [&] { trianglesP = triangleBox(p); }, [&] { trianglesQ = triangleBox(q); }, cancel);
        shared.grow(max(trianglesP.lo, trianglesQ.lo), min(trianglesP.hi, trianglesQ.hi));
        shared = shared.padded(tolerance::sharedMargin * size);
        // One run, finished; `fault` tells why it is not sound (count: it is).
        auto attempt = [&](bool swapped, bool linear, NearTies nearTies, Rung rung, FirstRunFault& fault) {
            std::optional<Run> r;
            fault = FirstRunFault::threw;
            if (swapped && oneMesh) return r;
            r = swapped ? run(q, p, trianglesQ, trianglesP, true, linear, snap, nearTies, shared)
                        : run(p, q, trianglesP, trianglesQ, false, linear, snap, nearTies, shared);
            if (r) {
                r->rung = rung;
                if (!finish(*r)) {
                    fault = r->refused;
                    r.reset();
                } else {
                    fault = r->flawed() ? r->flaw() : FirstRunFault::count;
                }
            }
            if (first && untilWoundTwice && woundTwice && (!r || r->flawed())) throw StoppedWoundTwice{};
            return r;
        };
        // An operand touching itself (where separate parts meet along an edge or at a corner, or a
        // corner rests on a face) overlaps itself once moved: the other one moves first.
        // Each operand's search is a pass over its points: on large operands the two run side by
        // side, on small ones the second only where the first touches.
        bool touchesP = false, touchesQ = false;
        parallelInvoke(
            large, [&] { touchesP = touchesItself(p, shared); },
            [&] { touchesQ = (large || touchesP) && touchesItself(q, shared); }, cancel);
        const bool swapFirst = touchesP && !touchesQ;
        FirstRunFault fault = FirstRunFault::count;
        std::optional<Run> exact = attempt(swapFirst, false, NearTies::watched, Rung::first, fault);
        if (exact && !exact->flawed()) return exact;
        // A first run closed but for sheets (faces meant to coincide, turned against each other
        // so that welding could not make them one, kept a rounding apart) is the exact boolean
        // but for solid or void of rounding thickness: its clean-up joins those faces. One closed
        // but for layers (faces lying on each other, a wall of no thickness) is the exact boolean
        // but for faces of no thickness: its clean-up replaces each plane's faces by what they
        // add up to. Where that leaves it closed, with nothing lying on anything and the volume
        // the closed run had, it is the regular solid the exact boolean bounds: sound. Layers a
        // rounding apart whose outlines do not close that way (a corner of one a rounding off the
        // other's side) are resolved as sheets are.
        if (exact && !exact->mended && !exact->crossed) {
            TaggedMesh joined = exact->mesh;
            Layering left = flattened(joined, !exact->layered);
            if (left != Layering::none && exact->layered) {
                joined = exact->mesh;
                left = flattened(joined, true);
            }
            if (left == Layering::none) {
                joined.knownVolume = meshVolume(joined);
                if (std::fabs(*joined.knownVolume - exact->volume) <= volumeTolerance) {
                    exact->mesh = std::move(joined);
                    exact->sheeted = exact->layered = false;
                    return exact;
                }
            }
        }
        if (first) reportRefusedFirstRun(p, q, kind, fault);
        // Unsettled near ties make a near run that of the exact signs: with the same operand
        // moving, it would repeat the first run.
        std::optional<Run> near;
        if (!exact || exact->snapped) near = attempt(swapFirst, false, NearTies::settled, Rung::near, fault);
        if (!near || near->flawed()) {
            std::optional<Run> other = attempt(!swapFirst, false, NearTies::settled, Rung::nearSwapped, fault);
            if (other && (!near || other->better(*near))) near = std::move(other);
        }
        if (near && !near->flawed() && !near->snapped) return near;
        // Whether the near run's volume is worth comparing: it keeps sheets only.
        const bool checked = near && near->rank() <= 1;
        auto agrees = [&](const Run& r) { return std::fabs(r.volume - near->volume) <= volumeTolerance; };
        std::optional<Run> flawed = std::move(exact);          // the best exact run that closed flawed
        bool disputed = flawed && checked && !agrees(*flawed); // an exact run that closed has another volume
        // The first run, closed but for faces lying on each other (not mended, no triangles
        // crossing), is the exact boolean up to rounding: a sound near run of its volume kept no
        // piece on the wrong side.
        if (flawed && !flawed->mended && !flawed->crossed && checked && !near->flawed() && !disputed) {
            near->rung = Rung::nearConfirmed;
            return near;
        }
        for (const auto& [linear, swapped] :
             {std::pair{false, !swapFirst}, std::pair{true, swapFirst}, std::pair{true, !swapFirst}}) {
            std::optional<Run> r = attempt(swapped, linear, NearTies::watched,
                                           linear ? (swapped ? Rung::linearSwapped : Rung::linear)
                                                  : (swapped ? Rung::exactSwapped : Rung::exact),
                                           fault);
            if (!r) continue;
            disputed = disputed || (checked && !agrees(*r));
            if (!r->flawed()) {
                if (checked && agrees(*r) && !near->flawed()) {
                    near->rung = Rung::nearConfirmed;
                    return near;
                }
                return r;
            }
            if (!flawed || r->better(*flawed)) flawed = std::move(r);
        }
        // A flawed exact run beats a near run of another volume.
        if (flawed && (disputed || !(near && near->better(*flawed)))) return flawed;
        return near;
    };
    // A result that is not closed is never handed out; a flawed one only where neither resolving
    // its layers nor turning the operands avoids it.
    // The result with its rank: mended where it was repaired, flawed where faults are left.
    auto handOut = [&](TaggedMesh mesh, bool faulty, bool repaired, Rung rung) {
        countRung(rung);
        mesh.rank = faulty ? ResultRank::flawed : repaired ? ResultRank::mended : ResultRank::sound;
        mesh.woundTwice = woundTwice;
        return mesh;
    };
    std::optional<Run> first = attempts(a, b, boxA, boxB, true);
    if (first && !first->flawed()) return handOut(std::move(first->mesh), false, false, first->rung);
    if (first && !first->crossed && !first->mended && flattened(first->mesh) == Layering::none)
        return handOut(std::move(first->mesh), false, true, Rung::layersResolved);
    // Both operands turned by a tiny generic angle, which breaks exact coincidences at the price
    // of a rounding-sized change of position; last by large ones, which also tip faces standing
    // near upright (seen edge-on from above, where heights a rounding apart are no ties) away. One
    // large turn can tip another face upright: a second one about another axis does not.
    const Vec3 one = normalize(Vec3{0.5773, 0.6133, 0.5390}), other = normalize(Vec3{-0.8017, 0.2671, 0.5347});
    Rung framing = Rung::tinyTurn;
    for (const std::pair<Vec3, double>& by :
         {std::pair{one, tolerance::tinyTurn}, std::pair{one, tolerance::smallTurn},
          std::pair{one, tolerance::largeTurn}, std::pair{other, tolerance::otherTurn}}) {
        const Vec3 axis = by.first;
        const double angle = by.second, c = std::cos(angle), sn = std::sin(angle);
        auto turn = [&](TaggedMesh m, double s) {
            for (auto& p : m.points) p = p * c + cross(axis, p) * s + axis * (dot(axis, p) * (1 - c));
            return m;
        };
        checkCancelled(cancel);
        const Rung rung = std::exchange(framing, Rung(int(framing) + 1));
        const TaggedMesh turnedA = turn(a, sn), turnedB = turn(b, sn);
        std::optional<Run> r = attempts(turnedA, turnedB, boxOf(turnedA), boxOf(turnedB), false);
        if (!r || (r->flawed() && first && !r->better(*first))) continue;
        r->mesh = turn(std::move(r->mesh), -sn);
        // Snapping takes back the operands' coordinates. Where that changes the volume beyond
        // rounding (it reached the coordinates of unrelated points), or lays faces back on each
        // other worse than the result as turned back has them (layers where that has sheets at
        // most, sheets where it has none), the result stays as turned back: a rounding off the
        // operands, rather than wrong.
        // Turned by any angle, the points come back only a rounding off: the reach of a tiny
        // turn's snap serves the large ones too.
        TaggedMesh snapped = r->mesh;
        snapToOperands(snapped, a, b, tolerance::snapBackReach * std::min(angle, tolerance::smallTurn) * size);
        std::optional<TaggedMesh> flat; // the snapped result flattened, where it is taken
        Layering left = Layering::none;
        if (std::fabs(meshVolume(snapped) - meshVolume(r->mesh)) <= tolerance::snapBackVolume * span * span * span) {
            TaggedMesh f = snapped;
            const Layering l = flattened(f);
            if (l <= overlappingLayers(r->mesh, std::vector<bool>(r->mesh.points.size(), true)))
                r->mesh = std::move(snapped), flat = std::move(f), left = l;
        }
        // Turning back rounds every point: where faces meet at a tiny angle, that can make them
        // cross. Snapping can still lay faces back on each other; sheets left are a lesser fault
        // than the first result's. Such a result still beats a mended one.
        const bool firstWins = first && !first->mended;
        const bool crossed = crossesAtPoints(r->mesh, r->fresh);
        if (firstWins && crossed) continue;
        if (flat)
            r->mesh = std::move(*flat);
        else
            left = flattened(r->mesh);
        if (firstWins && (left == Layering::layers || (left == Layering::sheets && first->rank() <= 1))) continue;
        return handOut(std::move(r->mesh), crossed || left != Layering::none, r->flawed(), rung);
    }
    if (first)
        return handOut(std::move(first->mesh), first->layered || first->sheeted || first->crossed, true,
                       Rung::degraded);
    countRung(Rung::failed);
    throw GeoFailure("The geometry kernel failed");
}

// booleanMeshes, or where `untilWoundTwice` the boolean as far as the ladder goes (see ladder).
TaggedMesh booleanOf(const TaggedMesh& a, const TaggedMesh& b, BooleanKind kind, const Cancellation* cancel,
                     bool untilWoundTwice) {
    const CallersAwake awake; // a run posts dozens of short calls
    // Points of the two operands within their precision of each other are one point: the less
    // precise operand (the one more booleans rounded) takes the other's, so their ties are exact.
    // Each operand's box is worked out once (a mesh of many points takes a while), beside the
    // other's where both are large.
    Box boxA, boxB;
    parallelInvoke(
        std::min(a.points.size(), b.points.size()) > triangleRange, [&] { boxA = boxOf(a); }, [&] { boxB = boxOf(b); },
        cancel);
    const double precisionA = precisionOf(a, boxA), precisionB = precisionOf(b, boxB);
    const bool moveA = precisionA >= precisionB;
    const double reach = std::max(precisionA, precisionB);
    // The weld moves only the less precise operand: a face of the other that rounding scattered
    // around a plane of its faces first joins that plane (not in a mesh joined with itself, which
    // stays one object).
    const TaggedMesh &moving = moveA ? a : b, &staying = moveA ? b : a;
    const Box &movingBox = moveA ? boxA : boxB, &stayingBox = moveA ? boxB : boxA;
    const std::optional<TaggedMesh> joined =
        &a != &b ? joinedToPlanes(staying, moving, stayingBox, movingBox, reach) : std::nullopt;
    const TaggedMesh& fixed = joined ? *joined : staying;
    const Box fixedBox = joined ? boxOf(*joined) : stayingBox;
    const std::optional<TaggedMesh> moved = welded(moving, fixed, movingBox, fixedBox, reach);
    const Box movedBox = moved ? boxOf(*moved) : movingBox;
    const TaggedMesh& newMoving = moved ? *moved : moving;
    TaggedMesh r = ladder(moveA ? newMoving : fixed, moveA ? fixed : newMoving, moveA ? movedBox : fixedBox,
                          moveA ? fixedBox : movedBox, kind, cancel, untilWoundTwice);
    r.precision = resultPrecision(precisionA, precisionB, largestCoordinate(boxA, boxB));
    r.woundTwice = r.woundTwice || a.woundTwice || b.woundTwice;
    return r;
}

} // namespace

TaggedMesh booleanMeshes(const TaggedMesh& a, const TaggedMesh& b, BooleanKind kind, const Cancellation* cancel) {
    return booleanOf(a, b, kind, cancel, false);
}

std::optional<TaggedMesh> booleanUnlessWoundTwice(const TaggedMesh& a, const TaggedMesh& b, BooleanKind kind,
                                                  const Cancellation* cancel) {
    try {
        return booleanOf(a, b, kind, cancel, true);
    } catch (const StoppedWoundTwice&) {
        return std::nullopt;
    }
}

} // namespace TolvaKernel::geo
