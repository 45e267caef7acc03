// The windings of one run: each operand's points wind 0 outside the other's box, and the
// crossings carry that along the edges; a piece wholly inside takes one ray cast. Also the order
// of the crossings along each edge.
#include "kernel/geo/engine/RunInternal.h"

#include "kernel/core/Parallel.h"
#include "kernel/geo/engine/Tolerances.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>

namespace TolvaKernel::geo {

namespace {

// Winding numbers of one operand's vertices with respect to the other: 0 outside the other's box,
// carried from there along edges by the crossings on them; a piece wholly within that box takes
// one ray cast.
template <class RayCast>
std::vector<int> windings(const Operand& o, const std::vector<int>& edgeDelta, RayCast&& cast) {
    const size_t nv = o.m.points.size();
    // Each point's edges in the order of their numbers, each as its far end and the change of
    // winding towards it: the walk reads one list instead of each edge's ends and change.
    struct Step {
        uint32_t to;
        int delta;
    };
    std::vector<uint32_t> start(nv + 1, 0);
    for (const auto& ev : o.edgeVert) ++start[ev[0] + 1], ++start[ev[1] + 1];
    for (size_t i = 0; i < nv; ++i) start[i + 1] += start[i];
    std::vector<Step> steps(start[nv]);
    std::vector<uint32_t> fill(start.begin(), start.end() - 1);
    for (uint32_t e = 0; e < o.edgeVert.size(); ++e) {
        const auto [u, v] = o.edgeVert[e];
        steps[fill[u]++] = {v, edgeDelta[e]}, steps[fill[v]++] = {u, -edgeDelta[e]};
    }
    const int unset = std::numeric_limits<int>::min();
    std::vector<int> w(nv, unset);
    std::vector<uint32_t> stack;
    auto spread = [&] {
        while (!stack.empty()) {
            const uint32_t a = stack.back();
            stack.pop_back();
            for (uint32_t k = start[a]; k < start[a + 1]; ++k) {
                const Step& step = steps[k];
                if (w[step.to] != unset) continue;
                w[step.to] = w[a] + step.delta;
                stack.push_back(step.to);
            }
        }
    };
    for (uint32_t s = 0; s < nv; ++s)
        if (o.outside[s]) w[s] = 0, stack.push_back(s);
    spread();
    for (uint32_t s = 0; s < nv; ++s) {
        if (w[s] != unset || start[s] == start[s + 1]) continue;
        w[s] = cast(s);
        stack.push_back(s);
        spread();
    }
    for (auto& x : w)
        if (x == unset) x = 0;
    return w;
}

// Orders the crossings of one edge along it. Crossings at one spot may come in any order, and an
// ill-conditioned one (loose) may lie anywhere near the triangle it crosses, so they are ordered
// to keep the winding number within the range it spans (0 and 1 for valid operands) rather than
// step out and back: a cut whose winding was read from a step out would not meet the cuts at its
// other end, and the faces would not close. A later crossing that may pass the ones before it
// comes forward; where none fits, a loose one before the step goes behind it.
void orderAlongEdge(std::vector<Crossing>& c, size_t begin, size_t end, int w0) {
    std::sort(c.begin() + begin, c.begin() + end, [](const Crossing& a, const Crossing& b) { return a.t < b.t; });
    int wEnd = w0;
    for (size_t i = begin; i < end; ++i) wEnd += c[i].x;
    const int lo = std::min({0, w0, wEnd}), hi = std::max({1, w0, wEnd});
    auto fits = [&](int w) { return w >= lo && w <= hi; };
    // Whether crossing j may come before crossings i to j - 1.
    auto mayPass = [&](size_t i, size_t j) {
        return std::all_of(c.begin() + ptrdiff_t(i), c.begin() + ptrdiff_t(j), [&](const Crossing& k) {
            return c[j].loose || k.loose || std::fabs(c[j].t - k.t) <= tolerance::sameSpotOnEdge;
        });
    };
    // Each step back moves a loose crossing behind a later one: a bounded number of them.
    size_t stepsBack = (end - begin) * (end - begin);
    int w = w0;
    for (size_t i = begin; i < end;) {
        if (!fits(w + c[i].x))
            for (size_t j = i + 1; j < end; ++j)
                if (fits(w + c[j].x) && mayPass(i, j)) {
                    std::rotate(c.begin() + ptrdiff_t(i), c.begin() + ptrdiff_t(j), c.begin() + ptrdiff_t(j) + 1);
                    break;
                }
        if (!fits(w + c[i].x) && stepsBack > 0) {
            size_t k = i;
            while (k > begin && !c[k - 1].loose) --k;
            if (k > begin) {
                --stepsBack;
                std::rotate(c.begin() + ptrdiff_t(k) - 1, c.begin() + ptrdiff_t(k), c.begin() + ptrdiff_t(i) + 1);
                i = k - 1;
                w = w0;
                for (size_t m = begin; m < i; ++m) w += c[m].x;
                continue;
            }
        }
        w += c[i].x;
        ++i;
    }
}

} // namespace

void Engine::findWindings(std::vector<int>& wP, std::vector<int>& wQ) const {
    // A vertex's winding number: the signed count of the other operand's triangles above it.
    auto rayCast = [this](const Operand& self, const Operand& other, auto&& vertexTri) {
        return [&self, &other, vertexTri, this](uint32_t v) {
            int w = 0;
            const Vec3& x = self.m.points[v];
            for (uint32_t t = 0; t < other.m.tris.size(); ++t) {
                const Box& bx = other.triBox[t];
                if (x.x < bx.lo.x || x.x > bx.hi.x || x.y > bx.hi.y || x.z > bx.hi.z + D.snap) continue;
                w += vertexTri(v, t);
            }
            return w;
        };
    };
    parallelInvoke(
        std::min(P.m.tris.size(), Q.m.tris.size()) > splitBelow,
        [&] {
            wP = windings(P, edgeSum(c12, P.edgeVert.size()),
                          rayCast(P, Q, [&](uint32_t v, uint32_t t) { return D.vertexTriPQ(v, t); }));
        },
        [&] {
            wQ = windings(Q, edgeSum(c21, Q.edgeVert.size()),
                          rayCast(Q, P, [&](uint32_t v, uint32_t t) { return D.vertexTriQP(v, t); }));
        },
        cancel);
}

std::vector<int> Engine::edgeSum(const std::vector<Crossing>& c, size_t edges) {
    std::vector<int> s(edges, 0);
    for (const auto& x : c) s[x.edge] += x.x;
    return s;
}

std::vector<uint32_t> Engine::splitEdges(const Operand& o, std::vector<Crossing>& c, const std::vector<int>& w) {
    assert(std::is_sorted(c.begin(), c.end(), [](const Crossing& a, const Crossing& b) { return a.edge < b.edge; }));
    std::vector<uint32_t> start(o.edgeVert.size() + 1, 0);
    for (const auto& x : c) ++start[x.edge + 1];
    for (size_t i = 0; i + 1 < start.size(); ++i) start[i + 1] += start[i];
    for (uint32_t e = 0; e < o.edgeVert.size(); ++e) {
        if (start[e + 1] - start[e] > 1) orderAlongEdge(c, start[e], start[e + 1], w[o.edgeVert[e][0]]);
        int wn = w[o.edgeVert[e][0]];
        for (uint32_t k = start[e]; k < start[e + 1]; ++k) c[k].wBefore = wn, wn += c[k].x;
    }
    return start;
}

} // namespace TolvaKernel::geo
