// The crossings of one run: each edge of an operand tested against the other's triangles that its
// box meets in a hierarchy, where it passes through one, and at which place along the edge.
#include "kernel/geo/engine/RunInternal.h"

#include "kernel/core/Parallel.h"
#include "kernel/geo/GeoInternal.h"
#include "kernel/geo/engine/Tolerances.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace TolvaKernel::geo {

namespace {

// A crossing search of fewer pairs than this (each operand's edges times the other's triangles
// near them) runs on one thread: threads would cost more than they save. The pairs, not the
// operands' sizes, tell: a small operand cut into a large one's long triangles (a hole drilled
// into a plate whose faces run between earlier holes) makes work of many pairs.
constexpr size_t fewestPairsSpread = size_t(1) << 18;
// Edges per range of work handed to a thread.
constexpr size_t edgeRange = 256;
// Edges that descend the crossing search's hierarchy together, and the most leaves they share
// before each edge descends alone: looking at a leaf costs about what a node on the way down
// does. A run whose box's diagonal is longer than its edges' boxes' diagonals together by more
// than `mostScattered` lies scattered, and its edges descend alone.
constexpr size_t edgesPerDescent = 16, mostSharedLeaves = 48;
constexpr double mostScattered = 2;

// Where an edge meets a triangle, as a parameter along the edge: where it passes the triangle's
// plane, kept within the triangle. An edge lying in the plane passes it where the perturbation
// carries its ends to either side, in proportion to their first-order offsets. `loose` tells that
// the place is ill-conditioned (the edge grazes or lies in the plane, or the triangle is flat):
// rounding may put it anywhere along the part of the edge near the triangle.
double crossingParameter(const Decisions& D, bool edgeOfP, uint32_t e, uint32_t t, bool& loose) {
    loose = true;
    const Operand &from = edgeOfP ? D.P : D.Q, &to = edgeOfP ? D.Q : D.P;
    const uint32_t iu = from.edgeVert[e][0], iv = from.edgeVert[e][1];
    const Vec3 &u = from.m.points[iu], &v = from.m.points[iv];
    const auto& tr = to.m.tris[t];
    const Vec3 &a = to.m.points[tr[0]], &b = to.m.points[tr[1]], &c = to.m.points[tr[2]];
    const Vec3& n = to.triNormal[t];
    const double longest = std::max({lengthSquared(b - a), lengthSquared(c - b), lengthSquared(a - c)});
    if (!(lengthSquared(n) > tolerance::flatTriangle * longest * longest)) {
        // A flat triangle is a segment: the crossing is where the edge comes closest to it.
        const Vec3 p0 = lengthSquared(b - a) == longest ? a : lengthSquared(c - b) == longest ? b : c;
        const Vec3 p1 = p0 == a ? b : p0 == b ? c : a;
        const Vec3 d1 = v - u, d2 = p1 - p0, r = u - p0;
        const double aa = dot(d1, d1), ee = dot(d2, d2), ff = dot(d2, r), cc = dot(d1, r), bb = dot(d1, d2);
        const double den = aa * ee - bb * bb;
        double s = den > 0 ? std::clamp((bb * ff - cc * ee) / den, 0.0, 1.0) : 0.5;
        const double tt = ee > 0 ? std::clamp((bb * s + ff) / ee, 0.0, 1.0) : 0;
        if (aa > 0) s = std::clamp(dot(p0 + d2 * tt - u, d1) / aa, 0.0, 1.0);
        D.grazed = true;
        return s;
    }
    // Accurate offsets even where the edge runs almost in the plane, so that the points of a
    // face's cuts stay on their common line and do not cross each other.
    double du = det3Value(a, b, a, c, a, u), dv = det3Value(a, b, a, c, a, v);
    // An edge within a grazing angle of the plane grazes it, unless it lies exactly in the plane:
    // that one has every point there, one off it by a rounding does not.
    const bool grazing =
        std::fabs(du - dv) <= tolerance::grazingSine * length(n) * length(v - u) && (du != 0 || dv != 0);
    if (grazing) D.grazed = true;
    const double limit = D.snapLimit(n);
    if (std::fabs(du) <= limit) du = 0;
    if (std::fabs(dv) <= limit) dv = 0;
    const bool inPlane = du == 0 && dv == 0;
    loose = grazing || inPlane;
    if (inPlane) {
        if (edgeOfP) {
            du = dot(n, D.dir(iu)), dv = dot(n, D.dir(iv));
        } else { // the triangle moves by its corners' motion interpolated at each end
            du = -dot(n, D.faceMotion(t, u)), dv = -dot(n, D.faceMotion(t, v));
        }
        // A motion along the plane keeps a part off it as large as the rounding to the vertex
        // normals' grid (half a step in each of three components): that end moves along the
        // plane, and the crossing lies at it. Read as an offset, that rounding would put the
        // point anywhere near the end, beside the point where the other cuts there meet.
        const double gridRounding = std::sqrt(3.0) / (2 * tolerance::normalGrid) * length(n);
        if (std::fabs(du) <= gridRounding) du = 0;
        if (std::fabs(dv) <= gridRounding) dv = 0;
    }
    double s = du == dv ? 0.5 : std::clamp(du / (du - dv), 0.0, 1.0);
    // The part of the edge over the triangle: inside all three of its sides. Keeping the point
    // there mends rounding. But an edge that passes through the plane (at a grazing angle too)
    // and runs along a side crosses that side anywhere by rounding noise: its point in the plane,
    // already within rounding of the triangle, stays where it is. Moved along a grazing edge, it
    // would leave the plane by far more than rounding.
    double lo = 0, hi = 1, outside = 0;
    const Vec3 corner[3] = {a, b, c}, at = u + (v - u) * s;
    for (int i = 0; i < 3; ++i) {
        const Vec3 side = cross(n, corner[(i + 1) % 3] - corner[i]); // points into the triangle
        const double g0 = dot(side, u - corner[i]), g1 = dot(side, v - corner[i]);
        if (g0 < 0 && g1 < 0) return s; // rounding put the edge beside the triangle
        if (g0 < 0)
            lo = std::max(lo, g0 / (g0 - g1));
        else if (g1 < 0)
            hi = std::min(hi, g0 / (g0 - g1));
        outside = std::max(outside, -dot(side, at - corner[i]) / length(side));
    }
    const double size = std::sqrt(longest);
    // The edge passes through the plane clearly outside the triangle: the decisions that it
    // crosses the triangle disagree with each other (a shadow of an upright triangle's corner on
    // the edge's end), and clamped into the triangle the point would leave both faces.
    if (!inPlane && !grazing && outside > tolerance::cutFarOutside * size)
        throw GeoFailure("The geometry kernel failed");
    if (lo > hi) return s;
    const double clamped = std::clamp(s, lo, hi);
    return !inPlane && outside <= tolerance::cutOutside * size ? s : clamped;
}

// Items whose box's longest side is more than this many times the middle near triangle's are
// long; a search near long items goes by shadows (crossByShadows).
constexpr double longItems = 16;
// Long triangles per range of the search by shadows handed to a thread.
constexpr size_t longRange = 64;
// The share of a gap by which a branch of the search by shadows must lie beyond a line, and the
// relative rounding of the shadows' sides allowed for besides: far above the rounding of
// Decisions::side, so that every edge or triangle the branch holds is one that clearlyApart
// leaves, computed as it computes it.
constexpr double gapMargin = 1e-9, sideRounding = 1e-12;

double longestSide(const Box& b) {
    const Vec3 d = b.hi - b.lo;
    return std::max({d.x, d.y, d.z});
}

// A line of the shadow, a -> b, and the band about it on Decisions::side's scale, [lo, hi], that
// shadowsApart asks both ends of an edge or all corners of a triangle to lie beyond by a gap.
class ShadowLine {
public:
    ShadowLine(const Vec3& a, const Vec3& b, double lo, double hi, double gap)
        : a_(a), dx_(b.x - a.x), dy_(b.y - a.y), lo_(lo), hi_(hi),
          margin_(gap * std::sqrt(dx_ * dx_ + dy_ * dy_) * (1 + gapMargin) +
                  sideRounding * (std::fabs(lo) + std::fabs(hi))) {}
    // Whether the shadow of every point of `box` lies beyond the band by more than the gap (and
    // the rounding of side at any of them).
    bool beyond(const Box& box) const {
        const double cx = 0.5 * (box.lo.x + box.hi.x) - a_.x, cy = 0.5 * (box.lo.y + box.hi.y) - a_.y,
                     hx = 0.5 * (box.hi.x - box.lo.x), hy = 0.5 * (box.hi.y - box.lo.y);
        const double at = dx_ * cy - dy_ * cx, spread = std::fabs(dy_) * hx + std::fabs(dx_) * hy,
                     size = std::fabs(dx_) * (std::fabs(cy) + hy) + std::fabs(dy_) * (std::fabs(cx) + hx),
                     margin = margin_ + sideRounding * size;
        return lo_ - (at + spread) > margin || (at - spread) - hi_ > margin;
    }

private:
    Vec3 a_;
    double dx_, dy_, lo_, hi_, margin_;
};

} // namespace

void Engine::gather(Search& pq, Search& qp) const {
    auto near = [&](Search& s) {
        nearTriangles(s);
        s.bvh.emplace(s.boxes);
        std::vector<double> longest(s.near.size());
        for (size_t i = 0; i < s.near.size(); ++i) longest[i] = longestSide(s.to.triBox[s.near[i]]);
        if (longest.empty()) return;
        const double most = *std::max_element(longest.begin(), longest.end());
        const auto middle = longest.begin() + ptrdiff_t(longest.size() / 2);
        std::nth_element(longest.begin(), middle, longest.end());
        const double longer = longItems * *middle;
        const bool byShadows =
            most > longer || std::any_of(s.from.edgeVert.begin(), s.from.edgeVert.end(), [&](const auto& e) {
                Box b;
                b.add(s.from.m.points[e[0]]), b.add(s.from.m.points[e[1]]);
                return longestSide(b) > longer;
            });
        if (byShadows) s.longer = longer;
    };
    parallelInvoke(
        std::min(P.m.tris.size(), Q.m.tris.size()) > splitBelow, [&] { near(pq); }, [&] { near(qp); }, cancel);
}

void Engine::findCrossings(const Search& pq, const Search& qp) {
    // Ranges of edge numbers: an edge whose box meets none of the near triangles' boxes is
    // left at the hierarchy's root.
    const size_t rangesPQ = (P.edgeVert.size() + edgeRange - 1) / edgeRange,
                 rangesQP = (Q.edgeVert.size() + edgeRange - 1) / edgeRange;
    std::vector<std::vector<Crossing>> parts(rangesPQ + rangesQP);
    const size_t pairs = P.edgeVert.size() * pq.near.size() + Q.edgeVert.size() * qp.near.size();
    const size_t threads = pairs >= fewestPairsSpread ? hardwareThreads() : 1;
    // Both directions ask for the crossing of a P edge and a Q edge where each meets a
    // triangle beside the other: small operands, searched in one range each on one thread,
    // decide each pair once for both.
    std::optional<PairTable> crossings;
    if (threads == 1 && parts.size() == 2) crossings.emplace(answersPerEdge * (P.edgeVert.size() + Q.edgeVert.size()));
    parallelFor(
        parts.size(), threads,
        [&](size_t part) {
            const bool edgeOfP = part < rangesPQ;
            const Search& s = edgeOfP ? pq : qp;
            if (s.longer) return;
            const size_t begin = (edgeOfP ? part : part - rangesPQ) * edgeRange,
                         end = std::min(s.from.edgeVert.size(), begin + edgeRange);
            crossEdges(s, edgeOfP, uint32_t(begin), uint32_t(end), parts[part], crossings ? &*crossings : nullptr);
        },
        cancel);
    for (size_t part = 0; part < parts.size(); ++part) {
        std::vector<Crossing>& all = part < rangesPQ ? c12 : c21;
        all.insert(all.end(), parts[part].begin(), parts[part].end());
    }
    if (pq.longer) crossByShadows(pq, true, threads, c12);
    if (qp.longer) crossByShadows(qp, false, threads, c21);
}

void Engine::crossPair(const Search& s, bool edgeOfP, uint32_t e, const Vec3& u, const Vec3& v, bool acrossX,
                       uint32_t i, Decisions::Recall& recall, std::vector<Crossing>& out) const {
    const uint32_t t = s.near[i];
    if (D.clearlyApart(u, v, acrossX, s.to, t, s.facets[i])) return;
    const int x = edgeOfP ? D.edgeTriPQ(e, t, recall) : D.edgeTriQP(e, t, recall);
    if (x == 0) return;
    if (x < -1 || x > 1) throw GeoFailure("The geometry kernel failed");
    bool loose = false;
    const double param = crossingParameter(D, edgeOfP, e, t, loose);
    out.push_back({e, t, x, loose, param, u + (v - u) * param});
}

void Engine::crossByShadows(const Search& s, bool edgeOfP, size_t threads, std::vector<Crossing>& out) const {
    const Operand &from = s.from, &to = s.to;
    const size_t n = s.near.size(), edges = from.edgeVert.size();
    // clearlyApart leaves no pair by its shadows where an element runs almost across x (with a
    // snap) or a triangle is upright: those pairs are found by their boxes alone.
    auto plainTriangle = [&](size_t i) { return !to.upright[s.near[i]] && !(D.snap > 0 && s.facets[i].acrossX); };
    auto endOf = [&](uint32_t e, int k) -> const Vec3& { return from.m.points[from.edgeVert[e][k]]; };
    std::vector<uint32_t> shortPlain, longPlain, other;
    LargeVector<Box> shortBoxes, otherBoxes, edgeBoxes(edges), plainEdgeBoxes;
    for (uint32_t i = 0; i < n; ++i) {
        if (!plainTriangle(i))
            other.push_back(i), otherBoxes.push_back(s.boxes[i]);
        else if (longestSide(to.triBox[s.near[i]]) > *s.longer)
            longPlain.push_back(i);
        else
            shortPlain.push_back(i), shortBoxes.push_back(s.boxes[i]);
    }
    std::vector<uint32_t> plainEdges;
    std::vector<uint8_t> plainEdge(edges);
    for (uint32_t e = 0; e < edges; ++e) {
        const Vec3 &u = endOf(e, 0), &v = endOf(e, 1);
        Box b;
        b.add(u), b.add(v);
        edgeBoxes[e] = b.padded(D.snap);
        plainEdge[e] = !(D.snap > 0 && Decisions::acrossX(v - u));
        if (plainEdge[e]) plainEdges.push_back(e), plainEdgeBoxes.push_back(edgeBoxes[e]);
    }
    const Bvh shortTree(shortBoxes), otherTree(otherBoxes), edgeTree(plainEdgeBoxes);
    const std::vector<uint32_t> place = s.bvh->visitingOrder();
    // Parts: ranges of edges against the short and other triangles (every triangle, for an edge
    // clearlyApart leaves nothing by its shadow), then ranges of long plain triangles against the
    // plain edges.
    const size_t edgeParts = (edges + edgeRange - 1) / edgeRange, longParts = (longPlain.size() + longRange - 1) / longRange;
    std::vector<std::vector<Crossing>> parts(edgeParts + longParts);
    const double gap = D.apart;
    parallelFor(
        parts.size(), threads,
        [&](size_t part) {
            std::vector<Crossing>& found = parts[part];
            if (part < edgeParts) {
                const auto begin = uint32_t(part * edgeRange), end = uint32_t(std::min(edges, (part + 1) * edgeRange));
                Decisions::Recall recall(end - begin);
                for (uint32_t e = begin; e < end; ++e) {
                    const Vec3 &u = endOf(e, 0), &v = endOf(e, 1);
                    auto test = [&](uint32_t i) {
                        crossPair(s, edgeOfP, e, u, v, Decisions::acrossX(v - u), i, recall, found);
                    };
                    if (!plainEdge[e]) {
                        s.bvh->query(edgeBoxes[e], test);
                        continue;
                    }
                    const ShadowLine line(u, v, 0, 0, gap);
                    shortTree.queryKept(
                        edgeBoxes[e], [&](const Box& b) { return !line.beyond(b); },
                        [&](uint32_t k) { test(shortPlain[k]); });
                    otherTree.query(edgeBoxes[e], [&](uint32_t k) { test(other[k]); });
                }
                return;
            }
            const size_t begin = (part - edgeParts) * longRange, end = std::min(longPlain.size(), begin + longRange);
            Decisions::Recall recall(end - begin);
            for (size_t l = begin; l < end; ++l) {
                const uint32_t i = longPlain[l];
                const auto& tr = to.m.tris[s.near[i]];
                const Vec3 c[3] = {to.m.points[tr[0]], to.m.points[tr[1]], to.m.points[tr[2]]};
                const Vec3& n = to.triNormal[s.near[i]];
                const Decisions::Facet& f = s.facets[i];
                auto sideLine = [&](int k) {
                    const double o = Decisions::side(c[k], c[(k + 1) % 3], c[(k + 2) % 3]);
                    return ShadowLine(c[k], c[(k + 1) % 3], std::min(0.0, o), std::max(0.0, o), gap);
                };
                const ShadowLine sides[3] = {sideLine(0), sideLine(1), sideLine(2)};
                edgeTree.queryKept(
                    s.boxes[i],
                    [&](const Box& b) { return !sides[0].beyond(b) && !sides[1].beyond(b) && !sides[2].beyond(b); },
                    [&](uint32_t k) {
                        const uint32_t e = plainEdges[k];
                        const Vec3 &u = endOf(e, 0), &v = endOf(e, 1);
                        // clearlyApart's first test, with the triangle's corners and normal at hand.
                        if (Decisions::Heights(u, v, c[0], n).beyond(f) && !Decisions::shadowsOnOneLine(u, v, c)) return;
                        crossPair(s, edgeOfP, e, u, v, Decisions::acrossX(v - u), i, recall, found);
                    });
            }
        },
        cancel);
    // In the order of crossEdges: by edge, and along an edge as its box meets the triangles in
    // `s.bvh`.
    std::vector<uint32_t> placeOf(to.m.tris.size());
    for (uint32_t i = 0; i < n; ++i) placeOf[s.near[i]] = place[i];
    const size_t before = out.size();
    for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
    std::sort(out.begin() + ptrdiff_t(before), out.end(), [&](const Crossing& a, const Crossing& b) {
        return a.edge != b.edge ? a.edge < b.edge : placeOf[a.tri] < placeOf[b.tri];
    });
}

void Engine::nearTriangles(Search& s) const {
    const Box reach = s.from.box.padded(D.snap);
    const size_t nt = s.to.m.tris.size();
    std::vector<uint8_t> meets(nt); // bytes, not bits: ranges on threads write their own
    parallelChunks(
        nt, itemRange,
        [&](size_t begin, size_t end) {
            for (size_t t = begin; t < end; ++t) meets[t] = s.to.triBox[t].padded(D.snap).overlaps(reach);
        },
        cancel);
    for (uint32_t t = 0; t < nt; ++t)
        if (meets[t]) s.near.push_back(t);
    s.boxes.resize(s.near.size()), s.facets.resize(s.near.size());
    parallelChunks(
        s.near.size(), itemRange,
        [&](size_t begin, size_t end) {
            for (size_t i = begin; i < end; ++i) {
                s.boxes[i] = s.to.triBox[s.near[i]].padded(D.snap);
                s.facets[i] = D.facet(s.to, s.near[i]);
            }
        },
        cancel);
}

void Engine::crossEdges(const Search& s, bool edgeOfP, uint32_t begin, uint32_t end, std::vector<Crossing>& out,
                        PairTable* crossings) const {
    const Operand& from = s.from;
    Decisions::Recall recall(end - begin, crossings);
    std::array<Box, edgesPerDescent> edgeBoxes;
    std::vector<uint32_t> leaves;
    for (uint32_t first = begin; first < end; first += edgesPerDescent) {
        const uint32_t last = std::min(end, first + uint32_t(edgesPerDescent));
        Box around;
        double together = 0; // the lengths of the edges' boxes' diagonals, summed
        for (uint32_t e = first; e < last; ++e) {
            Box eb;
            eb.add(from.m.points[from.edgeVert[e][0]]), eb.add(from.m.points[from.edgeVert[e][1]]);
            edgeBoxes[e - first] = eb.padded(D.snap);
            around.add(edgeBoxes[e - first]);
            together += length(edgeBoxes[e - first].hi - edgeBoxes[e - first].lo);
        }
        const bool shared = length(around.hi - around.lo) <= mostScattered * together &&
                            s.bvh->leavesMeeting(around, mostSharedLeaves, leaves);
        if (shared && leaves.empty()) continue;
        for (uint32_t e = first; e < last; ++e) {
            const Vec3 &u = from.m.points[from.edgeVert[e][0]], &v = from.m.points[from.edgeVert[e][1]];
            const bool acrossX = Decisions::acrossX(v - u);
            auto test = [&](uint32_t i) { crossPair(s, edgeOfP, e, u, v, acrossX, i, recall, out); };
            if (shared)
                s.bvh->queryLeaves(leaves, edgeBoxes[e - first], test);
            else
                s.bvh->query(edgeBoxes[e - first], test);
        }
    }
}

} // namespace TolvaKernel::geo
