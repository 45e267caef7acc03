// One solid as a polyhedral B-rep: plane faces keep their outline and holes, every triangle of a
// curved face becomes a facet face, and straight runs of boundary between the same two faces
// become one edge.
#include "kernel/core/EdgeMapInternal.h"
#include "kernel/core/KernelError.h"
#include "kernel/core/Parallel.h"
#include "kernel/core/Shape.h"
#include "kernel/modelling/FaceRecognition.h"
#include "kernel/step/StepWriterInternal.h"

#include <algorithm>
#include <array>
#include <functional>
#include <cmath>
#include <limits>
#include <numeric>
#include <optional>
#include <tuple>
#include <unordered_map>

namespace TolvaKernel::StepWriter {
namespace {

// Two boundary segments continue one straight edge when their unit directions' cross product is
// shorter than this.
constexpr double straightness = 1e-9;

constexpr std::uint32_t noPoint = std::numeric_limits<std::uint32_t>::max();
constexpr int noRegion = -1;
// Faces written between looks at a cancellation.
constexpr std::size_t cancelPollFaces = 256;

KernelError inputError(const char* message) { return KernelError(KernelError::Kind::input, message); }

// A side of a triangle, numbered 3 t + k for side k (corner k to the next) of triangle t.
using Side = std::uint32_t;
constexpr Side noSide = std::numeric_limits<Side>::max();

// The corner a side runs to: the next corner of its triangle.
std::uint32_t sideEnd(const std::vector<std::uint32_t>& tris, Side s) { return tris[s - s % 3 + (s % 3 + 1) % 3]; }

// The body to write and, for each side of its triangles, the side running the other way along the
// same edge.
struct Sided {
    Body body;
    std::vector<Side> across;
};

// The sides of `tris` paired with the sides running the other way along the same edge, among those
// that `open` marks; of several, the first with the first. An unpaired side keeps noSide.
void pairOpenSides(const std::vector<std::uint32_t>& tris, const std::vector<char>& open, std::vector<Side>& across) {
    std::vector<std::pair<std::uint64_t, Side>> keyed;
    for (Side s = 0; s < tris.size(); ++s)
        if (open[s]) keyed.emplace_back(undirectedEdgeKey(tris[s], sideEnd(tris, s)), s);
    std::sort(keyed.begin(), keyed.end());
    for (std::size_t i = 0; i < keyed.size();) {
        std::size_t last = i;
        std::vector<Side> forward, backward;
        for (; last < keyed.size() && keyed[last].first == keyed[i].first; ++last) {
            const Side s = keyed[last].second;
            (tris[s] < sideEnd(tris, s) ? forward : backward).push_back(s);
        }
        for (std::size_t j = 0; j < std::min(forward.size(), backward.size()); ++j)
            across[forward[j]] = backward[j], across[backward[j]] = forward[j];
        i = last;
    }
}

// The body with every pair of points joined by a triangle edge shorter than the file's distance
// accuracy made one point (the lower index), and the triangles that collapse dropped: a reader
// takes such an edge's ends for one vertex, and a zero-length edge has no direction. Sides stay
// paired as they were before: joining two points can lay two edges of the mesh on one, and paired
// by their ends alone, the faces there would lose their outlines. Only sides whose partner
// collapsed are paired anew, by their ends.
Sided mergedAtShortEdges(const Body& body) {
    Sided merged{{body.points, {}, {}, body.faces, {}}, {}};
    std::vector<std::uint32_t> parent(body.points.size());
    std::iota(parent.begin(), parent.end(), 0u);
    const auto root = [&](std::uint32_t i) {
        while (parent[i] != i) i = parent[i] = parent[parent[i]];
        return i;
    };
    const std::size_t count = body.triangleCount();
    for (std::size_t k = 0; k < count * 3; ++k) {
        const std::uint32_t a = body.tris[k], b = sideEnd(body.tris, Side(k));
        if (a != b && distance(body.points[a], body.points[b]) < distanceAccuracy) {
            const std::uint32_t ra = root(a), rb = root(b);
            parent[std::max(ra, rb)] = std::min(ra, rb);
        }
    }
    Body& out = merged.body;
    out.tris.reserve(body.tris.size());
    out.triFace.reserve(count);
    std::vector<std::uint32_t> kept(count, noPoint);
    for (std::size_t t = 0; t < count; ++t) {
        const std::uint32_t a = root(body.tris[3 * t]), b = root(body.tris[3 * t + 1]), c = root(body.tris[3 * t + 2]);
        if (a == b || b == c || a == c) continue;
        kept[t] = std::uint32_t(out.triangleCount());
        out.tris.insert(out.tris.end(), {a, b, c});
        out.triFace.push_back(t < body.triFace.size() ? body.triFace[t] : 0);
    }
    const auto before = halfEdgeIndex(body.tris);
    merged.across.assign(out.tris.size(), noSide);
    std::vector<char> open(out.tris.size(), 0);
    for (std::size_t t = 0; t < count; ++t) {
        if (kept[t] == noPoint) continue;
        for (int k = 0; k < 3; ++k) {
            const Side side = 3 * kept[t] + Side(k);
            const std::int64_t n = before.empty() ? -1 : before[t][std::size_t(k)];
            if (n < 0 || kept[std::size_t(n)] == noPoint) {
                open[side] = 1;
                continue;
            }
            // The neighbour's side that ends where this one starts.
            const std::uint32_t a = body.tris[3 * t + std::size_t(k)];
            int back = 0;
            while (back < 3 && sideEnd(body.tris, Side(3 * n + back)) != a) ++back;
            if (back == 3)
                open[side] = 1;
            else
                merged.across[side] = 3 * kept[std::size_t(n)] + Side(back);
        }
    }
    // A mesh that holds one edge more than twice pairs its sides one way only: pair those anew.
    for (Side side = 0; side < merged.across.size(); ++side)
        if (const Side other = merged.across[side]; other != noSide && merged.across[other] != side) open[side] = 1;
    for (Side side = 0; side < merged.across.size(); ++side)
        if (open[side]) merged.across[side] = noSide;
    pairOpenSides(out.tris, open, merged.across);
    return merged;
}

// One boundary segment of a region: from a to b, with the region on the other side.
struct Segment {
    int region;
    std::uint32_t a, b;
    int other;
    Side side; // the triangle side it lies on
};

struct EdgeUse {
    std::size_t edge = std::numeric_limits<std::size_t>::max();
    bool same = false; // runs the way the EDGE_CURVE does
    bool exists() const { return edge != std::numeric_limits<std::size_t>::max(); }
};

// One EDGE_CURVE: its end points, the boundary segments it spans and its reference.
struct Edge {
    std::uint32_t start, end;
    std::size_t segments;
    std::string reference;
};

class SolidWriter {
public:
    SolidWriter(Output& out, const Sided& sided)
        : out_(out), body_(sided.body), across_(sided.across), vertices_(sided.body.points.size()) {}

    std::string write() {
        // A plane face whose outline passes one point twice cannot be walked as loops: such faces
        // are written facet by facet instead, and the regions are made again.
        std::vector<char> facetted(body_.faces.size(), 0);
        while (true) {
            makeRegions(facetted);
            collectBoundaries();
            bool changed = false;
            for (int r : pinchedRegions())
                if (regionFace_[r] >= 0 && !facetted[regionFace_[r]]) facetted[regionFace_[r]] = changed = true;
            if (!changed) break;
        }
        checkCancelled();
        writeEdges();
        CancellationPoll poll(cancelPollFaces);
        faceRefs_.reserve(planes_.size());
        for (int r = 0; r < int(planes_.size()); ++r) poll(), faceRefs_.push_back(writeFace(r));
        return writeSolid();
    }

private:
    Output& out_;
    const Body& body_;
    const std::vector<Side>& across_;
    std::vector<int> region_;              // per triangle
    std::vector<Plane> planes_;            // per region
    std::vector<int> regionFace_;          // the plane face a region stands for, or -1 for a facet
    std::vector<Segment> byStart_;         // boundary segments by (region, a, b)
    std::vector<Segment> byEnd_;           // the same by (region, b, a)
    std::vector<std::size_t> regionStart_; // each region's first index in both lists
    std::vector<std::uint32_t> degree_;    // boundary segments meeting at each point
    std::vector<Edge> edges_;
    std::vector<EdgeUse> edgeOf_;       // per side
    std::vector<std::string> vertices_; // per point, empty until written
    std::vector<std::string> faceRefs_;

    const Vec3& at(std::uint32_t i) const { return body_.points[i]; }
    std::uint32_t corner(std::size_t t, int k) const { return body_.tris[3 * t + std::size_t(k)]; }

    const Plane* planeOfFace(std::size_t t) const {
        const std::uint32_t f = body_.triFace[t];
        if (f >= body_.faces.size() || !body_.faces[f].surface.is<Plane>()) return nullptr;
        return &body_.faces[f].surface.get<Plane>();
    }

    void makeRegions(const std::vector<char>& facetted) {
        const std::size_t count = body_.triangleCount();
        region_.assign(count, noRegion);
        planes_.clear();
        regionFace_.clear();
        std::unordered_map<std::uint32_t, int> faceRegion;
        std::vector<std::size_t> waiting;
        for (std::size_t t = 0; t < count; ++t) {
            const Vec3 n = triangleNormal(t, body_.points, body_.tris);
            const double size = length(n);
            // A triangle lower than the file's distance accuracy has no plane of its own, nor
            // makes one of its flat face: a reader would see a face without area.
            const double longest =
                std::max({distance(at(corner(t, 0)), at(corner(t, 1))), distance(at(corner(t, 1)), at(corner(t, 2))),
                          distance(at(corner(t, 2)), at(corner(t, 0)))});
            if (size <= distanceAccuracy * longest) {
                waiting.push_back(t);
                continue;
            }
            const Plane* plane = planeOfFace(t);
            if (plane && !facetted[body_.triFace[t]]) {
                const auto [entry, added] = faceRegion.emplace(body_.triFace[t], int(planes_.size()));
                if (added) {
                    planes_.push_back(*plane);
                    regionFace_.push_back(int(body_.triFace[t]));
                }
                region_[t] = entry->second;
                continue;
            }
            const Vec3& p0 = at(corner(t, 0));
            const Vec3 x = at(corner(t, 1)) - p0;
            region_[t] = int(planes_.size());
            planes_.push_back({p0, n / size, x / length(x)});
            regionFace_.push_back(-1);
        }
        // A sliver joins the face of the first neighbour that has one, across its longest side
        // first: its far corner then lies on that face's side, where across a short side the
        // face's outline would fold back along the long one.
        while (!waiting.empty()) {
            std::vector<std::size_t> still;
            for (std::size_t t : waiting) {
                std::array<int, 3> sides{0, 1, 2};
                std::ranges::stable_sort(sides, std::greater<>(),
                                         [&](int k) { return distance(at(corner(t, k)), at(corner(t, (k + 1) % 3))); });
                int found = noRegion;
                for (const int k : sides)
                    if (const Side n = across_[3 * t + std::size_t(k)]; found == noRegion && n != noSide)
                        found = region_[n / 3];
                if (found == noRegion)
                    still.push_back(t);
                else
                    region_[t] = found;
            }
            if (still.size() == waiting.size()) throw inputError("The solid has no faces to write");
            waiting = std::move(still);
        }
    }

    void collectBoundaries() {
        byStart_.clear();
        degree_.assign(body_.points.size(), 0);
        for (Side side = 0; side < across_.size(); ++side) {
            const Side opposite = across_[side];
            if (opposite == noSide) throw inputError("Only closed solids can be written to STEP");
            const int r = region_[side / 3], other = region_[opposite / 3];
            if (other == r) continue;
            const std::uint32_t a = body_.tris[side], b = sideEnd(body_.tris, side);
            byStart_.push_back({r, a, b, other, side});
            if (side < opposite) ++degree_[a], ++degree_[b];
        }
        std::sort(byStart_.begin(), byStart_.end(), [](const Segment& x, const Segment& y) {
            return std::tie(x.region, x.a, x.b, x.side) < std::tie(y.region, y.a, y.b, y.side);
        });
        byEnd_ = byStart_;
        std::sort(byEnd_.begin(), byEnd_.end(), [](const Segment& x, const Segment& y) {
            return std::tie(x.region, x.b, x.a, x.side) < std::tie(y.region, y.b, y.a, y.side);
        });
        regionStart_.assign(planes_.size() + 1, 0);
        for (const Segment& s : byStart_) ++regionStart_[std::size_t(s.region) + 1];
        std::partial_sum(regionStart_.begin(), regionStart_.end(), regionStart_.begin());
    }

    // Regions whose boundary leaves or enters one point twice.
    std::vector<int> pinchedRegions() const {
        std::vector<int> pinched;
        for (std::size_t i = 1; i < byStart_.size(); ++i) {
            const bool leavesTwice = byStart_[i].region == byStart_[i - 1].region && byStart_[i].a == byStart_[i - 1].a;
            const bool entersTwice = byEnd_[i].region == byEnd_[i - 1].region && byEnd_[i].b == byEnd_[i - 1].b;
            if (leavesTwice) pinched.push_back(byStart_[i].region);
            if (entersTwice) pinched.push_back(byEnd_[i].region);
        }
        return pinched;
    }

    // The segment of region r leaving (or entering) point v, if any.
    const Segment* leaving(int r, std::uint32_t v) const {
        const auto first = byStart_.begin() + std::ptrdiff_t(regionStart_[r]);
        const auto last = byStart_.begin() + std::ptrdiff_t(regionStart_[std::size_t(r) + 1]);
        const auto it = std::lower_bound(first, last, v, [](const Segment& s, std::uint32_t p) { return s.a < p; });
        return it != last && it->a == v ? &*it : nullptr;
    }
    const Segment* entering(int r, std::uint32_t v) const {
        const auto first = byEnd_.begin() + std::ptrdiff_t(regionStart_[r]);
        const auto last = byEnd_.begin() + std::ptrdiff_t(regionStart_[std::size_t(r) + 1]);
        const auto it = std::lower_bound(first, last, v, [](const Segment& s, std::uint32_t p) { return s.b < p; });
        return it != last && it->b == v ? &*it : nullptr;
    }

    static std::pair<int, int> regionPair(const Segment& s) {
        return {std::min(s.region, s.other), std::max(s.region, s.other)};
    }

    std::string vertex(std::uint32_t i) {
        if (vertices_[i].empty()) vertices_[i] = record(out_, {"VERTEX_POINT('',", point(out_, at(i)), ")"});
        return vertices_[i];
    }

    // Whether the segment from u to v continues a chain of direction d: straight on, the same way.
    bool continues(const Vec3& d, std::uint32_t u, std::uint32_t v) const {
        const Vec3 step = normalize(at(v) - at(u));
        return length(cross(d, step)) < straightness && dot(d, step) > 0;
    }

    void writeEdges() {
        std::vector<std::uint32_t> chainMark(body_.points.size(), noPoint);
        edgeOf_.assign(across_.size(), EdgeUse{});
        CancellationPoll poll(cancelPollFaces);
        for (int r = 0; r < int(planes_.size()); ++r)
            for (std::size_t i = regionStart_[r]; i < regionStart_[std::size_t(r) + 1]; ++i) {
                poll();
                const Segment& first = byStart_[i];
                if (edgeOf_[first.side].exists()) continue;
                const auto pair = regionPair(first);
                const Vec3 d = normalize(at(first.b) - at(first.a));
                const auto stamp = std::uint32_t(edges_.size());
                std::uint32_t head = first.b, tail = first.a;
                std::vector<Side> sidesAhead{first.side}, sidesBehind;
                chainMark[first.a] = chainMark[first.b] = stamp;
                // A chain goes on through points where only its two segments meet, along the
                // same two faces, straight on, and never over a segment that has its edge.
                const auto extends = [&](const Segment* s, std::uint32_t added) {
                    return s && chainMark[added] != stamp && regionPair(*s) == pair && !edgeOf_[s->side].exists() &&
                           continues(d, s->a, s->b);
                };
                while (degree_[head] == 2) {
                    const Segment* s = leaving(r, head);
                    if (!s || !extends(s, s->b)) break;
                    head = s->b;
                    sidesAhead.push_back(s->side);
                    chainMark[head] = stamp;
                }
                while (degree_[tail] == 2) {
                    const Segment* s = entering(r, tail);
                    if (!s || !extends(s, s->a)) break;
                    tail = s->a;
                    sidesBehind.push_back(s->side);
                    chainMark[tail] = stamp;
                }
                std::vector<Side> sides(sidesBehind.rbegin(), sidesBehind.rend());
                sides.insert(sides.end(), sidesAhead.begin(), sidesAhead.end());
                writeEdge(tail, head, sides);
            }
    }

    // One straight edge from point s to point e, spanning the boundary segments on `sides` (and
    // those across them).
    void writeEdge(std::uint32_t s, std::uint32_t e, const std::vector<Side>& sides) {
        const Vec3 span = at(e) - at(s);
        const std::string vector =
            record(out_, {"VECTOR('',", direction(out_, span), ",", formatNumber(length(span)), ")"});
        const std::string line = record(out_, {"LINE('',", point(out_, at(s)), ",", vector, ")"});
        const std::string start = vertex(s);
        const std::string end = vertex(e);
        const std::size_t edge = edges_.size();
        edges_.push_back({s, e, sides.size(), record(out_, {"EDGE_CURVE('',", start, ",", end, ",", line, ",.T.)"})});
        for (const Side side : sides) {
            edgeOf_[side] = {edge, true};
            edgeOf_[across_[side]] = {edge, false};
        }
    }

    // The region's boundary as loops of segments: each starts at the smallest point not yet
    // visited and ends where it started. A point the boundary passes twice ends a loop there.
    std::vector<std::vector<const Segment*>> loopsOf(int r) const {
        std::vector<std::vector<const Segment*>> loops;
        const std::size_t first = regionStart_[r], last = regionStart_[std::size_t(r) + 1];
        std::vector<char> visited(last - first, 0);
        const auto seen = [&](const Segment* s) -> char& { return visited[std::size_t(s - byStart_.data()) - first]; };
        for (std::size_t i = first; i < last; ++i) {
            if (visited[i - first]) continue;
            std::vector<const Segment*> loop{&byStart_[i]};
            seen(loop.back()) = 1;
            for (std::uint32_t v = loop.back()->b; v != loop.front()->a; v = loop.back()->b) {
                // The first segment leaving v that the walk has not taken yet.
                const Segment* next = leaving(r, v);
                const auto leavesV = [&] { return next && next != byStart_.data() + last && next->a == v; };
                while (leavesV() && seen(next)) ++next;
                if (!leavesV()) throw inputError("A face's outline could not be closed for STEP");
                seen(next) = 1;
                loop.push_back(next);
            }
            loops.push_back(std::move(loop));
        }
        return loops;
    }

    // Twice the signed area of a loop in the plane's coordinates.
    double loopArea(const std::vector<const Segment*>& loop, const Plane& plane) const {
        const Vec3 y = plane.yDir();
        double sum = 0;
        for (const Segment* s : loop) {
            const Vec3 p = at(s->a) - plane.origin, q = at(s->b) - plane.origin;
            sum += dot(p, plane.xDir) * dot(q, y) - dot(q, plane.xDir) * dot(p, y);
        }
        return sum;
    }

    std::string writeLoop(const std::vector<const Segment*>& loop) {
        const std::size_t m = loop.size();
        const auto use = [&](std::size_t j) -> const EdgeUse& { return edgeOf_[loop[j]->side]; };
        const auto startOf = [&](const EdgeUse& u) { return u.same ? edges_[u.edge].start : edges_[u.edge].end; };
        const auto endOf = [&](const EdgeUse& u) { return u.same ? edges_[u.edge].end : edges_[u.edge].start; };
        // Start where an edge starts, so no edge is cut by the loop's seam.
        std::size_t start = 0;
        for (std::size_t j = 0; j < m; ++j)
            if (startOf(use(j)) == loop[j]->a) {
                start = j;
                break;
            }
        std::vector<std::string> oriented;
        // On from edge to edge, past the segments each one spans: they lie side by side on the
        // loop, since a chain only runs through points where no other segment meets it.
        for (std::size_t j = start, steps = 0; steps < m;) {
            const EdgeUse& u = use(j);
            if (startOf(u) != loop[j]->a) throw inputError("A face's outline could not be closed for STEP");
            oriented.push_back(
                record(out_, {"ORIENTED_EDGE('',*,*,", edges_[u.edge].reference, (u.same ? ",.T.)" : ",.F.)")}));
            steps += edges_[u.edge].segments;
            j = (j + edges_[u.edge].segments) % m;
            if (steps > m || loop[(j + m - 1) % m]->b != endOf(u))
                throw inputError("A face's outline could not be closed for STEP");
        }
        return record(out_, {"EDGE_LOOP('',(", joined(oriented), "))"});
    }

    std::string writeFace(int r) {
        const Plane& plane = planes_[r];
        const auto loops = loopsOf(r);
        // Largest first, so the outer bound leads; ties keep the order found.
        std::vector<std::pair<double, std::size_t>> order;
        for (std::size_t k = 0; k < loops.size(); ++k) order.emplace_back(-std::fabs(loopArea(loops[k], plane)), k);
        std::stable_sort(order.begin(), order.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
        std::vector<std::string> bounds;
        for (std::size_t k = 0; k < loops.size(); ++k) {
            const std::string loop = writeLoop(loops[order[k].second]);
            bounds.push_back(record(out_, {(k == 0 ? "FACE_OUTER_BOUND(''," : "FACE_BOUND('',"), loop, ",.T.)"}));
        }
        const std::string axes = placement(out_, plane.origin, plane.normal, plane.xDir);
        const std::string surface = record(out_, {"PLANE('',", axes, ")"});
        return record(out_, {"ADVANCED_FACE('',(", joined(bounds), "),", surface, ",.T.)"});
    }

    std::string writeSolid() {
        const Topology topology = Topology::make(body_);
        std::optional<std::string> outer;
        std::vector<std::string> voids;
        std::vector<std::pair<std::string, double>> shells;
        for (std::size_t c = 0; c < topology.components.size(); ++c) {
            std::vector<int> regions;
            for (int t : topology.components[c]) regions.push_back(region_[std::size_t(t)]);
            std::sort(regions.begin(), regions.end());
            regions.erase(std::unique(regions.begin(), regions.end()), regions.end());
            std::vector<std::string> faces;
            for (int r : regions) faces.push_back(faceRefs_[std::size_t(r)]);
            shells.emplace_back(record(out_, {"CLOSED_SHELL('',(", joined(faces), "))"}), topology.componentVolume[c]);
        }
        for (const auto& [shell, volume] : shells)
            if (volume > 0 && !outer) outer = shell;
        if (!outer) throw inputError("Only solids can be written to STEP");
        for (const auto& [shell, volume] : shells)
            if (volume < 0) voids.push_back(record(out_, {"ORIENTED_CLOSED_SHELL('',*,", shell, ",.F.)"}));
        if (voids.empty()) return record(out_, {"MANIFOLD_SOLID_BREP('',", *outer, ")"});
        return record(out_, {"BREP_WITH_VOIDS('',", *outer, ",(", joined(voids), "))"});
    }
};

} // namespace

std::string solid(Output& out, const Body& body) {
    requireFinitePoints(body);
    const Sided merged = mergedAtShortEdges(body);
    return SolidWriter(out, merged).write();
}

} // namespace TolvaKernel::StepWriter
