// Resolving layers: where a result's triangles lie on each other in one plane, the plane's faces
// are replaced by what their layers add up to.
#include "kernel/geo/engine/CleanupInternal.h"

#include "kernel/core/DisjointSetsInternal.h"
#include "kernel/core/EdgeMapInternal.h"
#include "kernel/geo/engine/Bvh.h"
#include "kernel/geo/engine/LoopTriangulation.h"
#include "kernel/geo/engine/Predicates.h"
#include "kernel/geo/engine/Tolerances.h"

#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace TolvaKernel::geo {

namespace {

// The corner of triangle t opposite its side from corner a.
uint32_t oppositeCorner(const TaggedMesh& m, uint32_t t, uint32_t a) {
    int k = 0;
    while (m.tris[t][k] != a) ++k;
    return m.tris[t][(k + 2) % 3];
}

// Splits triangle t, whose side runs from row.front() to row.back(), into a fan from the opposite
// corner over the points of `row`; placed(u, piece) is called for each piece, t being the first.
template <class Placed>
void splitAlongSide(TaggedMesh& m, uint32_t t, const std::vector<uint32_t>& row, Placed&& placed) {
    const uint32_t c = oppositeCorner(m, t, row.front());
    for (size_t i = 0; i + 1 < row.size(); ++i) {
        const std::array<uint32_t, 3> piece{row[i], row[i + 1], c};
        uint32_t u = t;
        if (i == 0)
            m.tris[t] = piece;
        else {
            u = uint32_t(m.tris.size());
            m.tris.push_back(piece), m.origin.push_back(m.origin[t]), m.faceIDs.push_back(m.faceIDs[t]);
        }
        placed(u, piece);
    }
}

// The loops that bound a set of triangles as their winding counts it: sides that two of them run
// opposite ways cancel, what is left is chained into loops. Clipper joins the pieces of a result
// along their common edges at a cost that grows with their number squared: given a plane's
// triangles themselves, a plane of 9,020 took minutes (solid_chain_moved_1092343).
ClipperLib::Paths boundaryLoops(const ClipperLib::Paths& triangles) {
    using Point = std::pair<ClipperLib::cInt, ClipperLib::cInt>;
    struct Side {
        Point lo, hi;
        int runs; // +1 from lo to hi, -1 back
        auto operator<=>(const Side&) const = default;
    };
    std::vector<Side> sides;
    for (const ClipperLib::Path& t : triangles)
        for (size_t k = 0; k < t.size(); ++k) {
            const Point a{t[k].X, t[k].Y}, b{t[(k + 1) % t.size()].X, t[(k + 1) % t.size()].Y};
            if (a != b) sides.push_back(a < b ? Side{a, b, 1} : Side{b, a, -1});
        }
    std::sort(sides.begin(), sides.end());
    std::vector<std::pair<Point, Point>> left; // directed sides, sorted by where they start
    for (size_t i = 0, j = 0; i < sides.size(); i = j) {
        int runs = 0;
        for (j = i; j < sides.size() && sides[j].lo == sides[i].lo && sides[j].hi == sides[i].hi; ++j)
            runs += sides[j].runs;
        for (; runs > 0; --runs) left.push_back({sides[i].lo, sides[i].hi});
        for (; runs < 0; ++runs) left.push_back({sides[i].hi, sides[i].lo});
    }
    std::sort(left.begin(), left.end());
    // Every point has as many sides in as out, so a walk from a side ends where it began.
    std::vector<bool> used(left.size());
    auto unusedFrom = [&](const Point& p) {
        auto it =
            std::lower_bound(left.begin(), left.end(), p, [](const auto& s, const Point& q) { return s.first < q; });
        for (; it != left.end() && it->first == p; ++it)
            if (!used[size_t(it - left.begin())]) return size_t(it - left.begin());
        return left.size();
    };
    ClipperLib::Paths loops;
    for (size_t first = 0; first < left.size(); ++first) {
        if (used[first]) continue;
        ClipperLib::Path loop;
        for (size_t s = first; s < left.size(); s = unusedFrom(left[s].second)) {
            used[s] = true;
            loop.push_back({left[s].first.first, left[s].first.second});
            if (left[s].second == left[first].first) break;
        }
        if (loop.size() >= 3) loops.push_back(std::move(loop));
    }
    return loops;
}

// The solid a plane's faces bound, wall-free: per plane, the area faced one way less the area
// faced the other way, each kept facing its own way. Clipper works on integers: points go on a
// grid 2^-48 of the plane's extent (or of the points' rounding, see withoutLayers), far finer
// than the clean-up's tolerance and coarser than rounding, so sides crossing by a rounding meet
// as collinear. Points of the mesh map back to themselves; crossing points are new and lie on the
// triangle edges they were cut from.
class LayerResolver {
public:
    // Points within `tolerance` of each other are copies of one point; `sheets`: the planes are
    // faces turned against each other a rounding apart; `coarseGrid`: see withoutLayers.
    LayerResolver(TaggedMesh& m, double tolerance, bool sheets, bool coarseGrid)
        : m_(m), tol_(tolerance), sheets_(sheets), coarseGrid_(coarseGrid) {
        for (uint32_t t = 0; t < m.tris.size(); ++t)
            for (int k = 0; k < 3; ++k) edges_[directedEdgeKey(m.tris[t][k], m.tris[t][(k + 1) % 3])] = t;
    }

    // The planes to resolve, as triangle lists, and each triangle's plane (-1 for none or done).
    std::vector<std::vector<uint32_t>> groups;
    std::vector<int> groupOf;
    // Set where a plane could not be resolved because the mesh was open at its border.
    bool borderOpen = false;
    // The points of the triangles placed in resolved planes.
    std::vector<uint32_t> placed;

    // The triangle on the other side of edge a->b, UINT32_MAX where the mesh is open.
    uint32_t across(uint32_t a, uint32_t b) const {
        const auto it = edges_.find(directedEdgeKey(b, a));
        return it == edges_.end() ? UINT32_MAX : it->second;
    }

    // Replaces the triangles of group g (in the plane of its first one); false where the plane's
    // points cannot be told apart on the grid, the mesh is open there, or layers do not add up.
    // Exactly in one plane, distinct points a rounding apart get a grid fine enough to tell them
    // apart where the usual one cannot.
    bool resolve(size_t g, std::vector<bool>& dead) {
        bool crowded = false;
        return resolve(g, dead, 48, crowded) || (crowded && tol_ == 0 && resolve(g, dead, 60, crowded));
    }

private:
    // As above on a grid 2^-bits of the plane's extent; `crowded` tells where two points that
    // are no copies of one another share a grid point (nothing is changed then).
    bool resolve(size_t g, std::vector<bool>& dead, int bits, bool& crowded) {
        const std::vector<uint32_t> group = groups[g];
        const auto& ref = m_.tris[group.front()];
        const std::pair<int, int> axes = projectionAxes(normal(m_, ref));
        x_ = axes.first, y_ = axes.second;
        std::vector<bool> inGroup(m_.tris.size(), false);
        for (uint32_t t : group) inGroup[t] = true;
        Box2 box;
        for (uint32_t t : group)
            for (uint32_t v : m_.tris[t]) box.add(flat(v));
        centre_ = (box.lo + box.hi) * 0.5;
        const double half = std::max({box.hi.x - centre_.x, box.hi.y - centre_.y, tolerance::nonZeroSize});
        int exponent = bits - std::ilogb(half) - 1;
        if (coarseGrid_) {
            double largest = 0;
            for (uint32_t t : group)
                for (uint32_t v : m_.tris[t])
                    for (int k = 0; k < 3; ++k) largest = std::max(largest, std::fabs(m_.points[v][k]));
            exponent = std::min(exponent, -std::ilogb(std::max(tolerance::gridStep * largest, tolerance::nonZeroSize)));
        }
        scale_ = std::ldexp(1.0, exponent);
        // Each side's triangles as Clipper paths; the mesh's points by their integer position.
        // Copies of one point (where the solid touches itself) share a grid point.
        std::map<std::pair<ClipperLib::cInt, ClipperLib::cInt>, std::vector<uint32_t>> known;
        ClipperLib::Paths up, down;
        std::vector<uint32_t> upTris, downTris;
        for (uint32_t t : group) {
            const auto& tr = m_.tris[t];
            const int o = orient2d(m_.points[tr[0]], m_.points[tr[1]], m_.points[tr[2]], x_, y_);
            ClipperLib::Path path;
            for (uint32_t v : tr) {
                const ClipperLib::IntPoint p = grid(flat(v));
                std::vector<uint32_t>& copies = known[std::pair{p.X, p.Y}];
                if (std::find(copies.begin(), copies.end(), v) == copies.end()) {
                    if (!copies.empty() && !(length(m_.points[copies.front()] - m_.points[v]) <= tol_)) {
                        crowded = true;
                        return false;
                    }
                    copies.push_back(v);
                }
                path.push_back(p);
            }
            if (o == 0) continue; // its points may still be met
            (o > 0 ? up : down).push_back(path);
            (o > 0 ? upTris : downTris).push_back(t);
        }
        // The group's edges that border the rest of the mesh: new points on them split the
        // triangle across.
        std::vector<std::pair<uint32_t, uint32_t>> border;
        for (uint32_t t : group)
            for (int k = 0; k < 3; ++k) {
                const uint32_t a = m_.tris[t][k], b = m_.tris[t][(k + 1) % 3], u = across(a, b);
                if (u == UINT32_MAX) {
                    borderOpen = true;
                    return false;
                }
                if (!inGroup[u]) border.push_back({a, b});
            }
        std::vector<std::pair<ClipperLib::IntPoint, uint32_t>> created;
        std::vector<Outline> outlines;
        // Exactly in one plane, what one side covers cancels the other (a fold of rounding size
        // within one side counts once). Up to rounding, layers may stack (a face over a sliver):
        // added as they face, the triangles then wind up minus down, and what is left faces up
        // where that is positive, down where negative; more than one layer left is no solid.
        ClipperLib::Paths all = up;
        all.insert(all.end(), down.begin(), down.end());
        double signedArea = 0, keptArea = 0, totalArea = 0;
        for (const auto& path : all)
            signedArea += ClipperLib::Area(path), totalArea += std::fabs(ClipperLib::Area(path));
        // A large plane goes to Clipper as the loops that bound its triangles (see boundaryLoops),
        // a small one as its triangles, on whose sides' crossings, as Clipper rounds them, the
        // checks after resolving were settled. Loops can cancel throughout: nothing is left then
        // (Clipper, given no path, fails).
        const bool asLoops = all.size() > tolerance::planeTrianglesAsLoops;
        ClipperLib::Paths loopsAll, loopsUp, loopsDown; // made once for both directions
        if (asLoops && tol_ > 0) loopsAll = boundaryLoops(all);
        if (asLoops && tol_ <= 0) loopsUp = boundaryLoops(up), loopsDown = boundaryLoops(down);
        const ClipperLib::Paths &givenAll = asLoops ? loopsAll : all, &givenUp = asLoops ? loopsUp : up,
                                &givenDown = asLoops ? loopsDown : down;
        for (bool upward : {true, false}) {
            ClipperLib::Clipper clipper;
            clipper.StrictlySimple(true);
            clipper.PreserveCollinear(true);
            ClipperLib::PolyTree tree;
            bool any = false;
            if (tol_ > 0) {
                any = clipper.AddPaths(givenAll, ClipperLib::ptSubject, true);
                const ClipperLib::PolyFillType fill = upward ? ClipperLib::pftPositive : ClipperLib::pftNegative;
                if ((any || !asLoops) && !clipper.Execute(ClipperLib::ctUnion, tree, fill, fill)) return false;
            } else {
                any = clipper.AddPaths(upward ? givenUp : givenDown, ClipperLib::ptSubject, true);
                any = clipper.AddPaths(upward ? givenDown : givenUp, ClipperLib::ptClip, true) || any;
                if ((any || !asLoops) &&
                    !clipper.Execute(ClipperLib::ctDifference, tree, ClipperLib::pftNonZero, ClipperLib::pftNonZero))
                    return false;
            }
            for (const ClipperLib::PolyNode* n = tree.GetFirst(); n; n = n->GetNext())
                keptArea += (upward ? 1 : -1) * ClipperLib::Area(n->Contour);
            std::vector<const ClipperLib::PolyNode*> outers;
            for (const ClipperLib::PolyNode* n = tree.GetFirst(); n; n = n->GetNext())
                if (!n->IsHole() && !(sheets_ && narrow(*n, true))) outers.push_back(n);
            for (const ClipperLib::PolyNode* outer : outers) {
                Outline& o = outlines.emplace_back(Outline{upward, {}, {}, {}});
                auto addLoop = [&](const ClipperLib::Path& path) {
                    o.loops.emplace_back();
                    for (size_t k = 0; k < path.size(); ++k) {
                        const ClipperLib::IntPoint& p = path[k];
                        const auto it = known.find(std::pair{p.X, p.Y});
                        const uint32_t v = it == known.end()        ? crossing(p, group, created)
                                           : it->second.size() == 1 ? it->second.front()
                                                                    : copyAt(it->second, upward ? upTris : downTris,
                                                                             path[(k + path.size() - 1) % path.size()],
                                                                             p, path[(k + 1) % path.size()]);
                        // Clipper may make one crossing twice, a grid step apart.
                        if (!o.loops.back().empty() && (o.local.back() == v || o.local[o.loops.back().front()] == v))
                            continue;
                        o.loops.back().push_back(uint32_t(o.local.size()));
                        o.local.push_back(v);
                        o.pts.push_back(flat(v));
                    }
                    // One crossing made twice, a grid step apart, can also leave a spike out
                    // and back along one line: it has no area.
                    std::vector<uint32_t>& loop = o.loops.back();
                    for (bool spiked = true; spiked && loop.size() >= 3;) {
                        spiked = false;
                        for (size_t k = 0; k < loop.size() && loop.size() >= 3; ++k) {
                            const size_t n = loop.size(), next = (k + 1) % n;
                            if (o.local[loop[(k + n - 1) % n]] != o.local[loop[next]]) continue;
                            loop.erase(loop.begin() + std::ptrdiff_t(std::max(k, next)));
                            loop.erase(loop.begin() + std::ptrdiff_t(std::min(k, next)));
                            spiked = true;
                        }
                    }
                    if (loop.size() < 3) o.loops.pop_back();
                };
                addLoop(outer->Contour);
                for (const ClipperLib::PolyNode* hole : outer->Childs)
                    if (!(sheets_ && narrow(*hole, false))) addLoop(hole->Contour);
            }
        }
        std::vector<std::array<uint32_t, 3>> added;
        std::vector<uint32_t> addedTag;
        for (const Outline& o : outlines) {
            // An outline facing a way no triangle of the plane faces has no tags to take: the
            // plane is not resolved.
            const std::vector<uint32_t>& facing = o.upward ? upTris : downTris;
            if (facing.empty()) return false;
            for (const auto& t : triangulateLoops(o.pts, o.loops)) {
                std::array<uint32_t, 3> tri{o.local[t[0]], o.local[t[1]], o.local[t[2]]};
                if (!o.upward) std::swap(tri[1], tri[2]);
                added.push_back(tri);
                addedTag.push_back(tagOf(facing, (o.pts[t[0]] + o.pts[t[1]] + o.pts[t[2]]) / 3));
            }
        }
        if (tol_ > 0 && std::fabs(keptArea - signedArea) > tolerance::keptArea * totalArea) return false;
        for (uint32_t t : group) dead[t] = true;
        // Points of the outlines on a border edge between its ends split the triangle on its
        // other side (before the new triangles take their edges: a flat one may run along the
        // border too): new crossings, points a sliver of the plane left on its edge, and in a
        // sheet corners of the border itself, where the layers' sides run along one line, shifted.
        // Only there: in a plane of layers, such a split left a wall in solid_chain_moved_511489.
        std::vector<uint32_t> corners, kept;
        for (const auto& [a, b] : border) corners.push_back(a), corners.push_back(b);
        std::sort(corners.begin(), corners.end());
        for (const Outline& o : outlines)
            for (const auto& loop : o.loops)
                for (uint32_t i : loop)
                    if (sheets_ || !std::binary_search(corners.begin(), corners.end(), o.local[i]))
                        kept.push_back(o.local[i]);
        std::sort(kept.begin(), kept.end());
        kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
        for (const auto& [a, b] : border) {
            std::vector<std::pair<double, uint32_t>> on;
            const Vec2 pa = flat(a), d = flat(b) - pa;
            const double l2 = dot(d, d);
            for (uint32_t v : kept) {
                const Vec2 q = flat(v) - pa;
                const double s = dot(q, d) / l2;
                if (s > 0 && s < 1 && std::fabs(cross(d, q)) <= tolerance::onLine * l2) on.push_back({s, v});
            }
            if (on.empty()) continue;
            std::sort(on.begin(), on.end());
            splitEdge(b, a, on, dead);
        }
        for (size_t i = 0; i < added.size(); ++i) {
            for (int k = 0; k < 3; ++k)
                edges_[directedEdgeKey(added[i][k], added[i][(k + 1) % 3])] = uint32_t(m_.tris.size());
            m_.tris.push_back(added[i]), m_.origin.push_back(m_.origin[addedTag[i]]),
                m_.faceIDs.push_back(m_.faceIDs[addedTag[i]]);
            placed.insert(placed.end(), added[i].begin(), added[i].end());
            groupOf.push_back(-1);
            dead.push_back(false);
        }
        return true;
    }

    // Whether a region is thinner than the tolerance throughout (twice its area against the
    // length of its loops): in a sheet, a sliver where the layers' outlines differ by a rounding,
    // as where a corner of one lies a rounding off the other's side; no face of the solid. The
    // region is one loop, or with `withHoles` an outline less its holes (Clipper may give a region
    // that cancels out as an outline and a hole of the same points).
    bool narrow(const ClipperLib::PolyNode& region, bool withHoles) const {
        double area = 0, perimeter = 0;
        auto add = [&](const ClipperLib::Path& path) {
            area += ClipperLib::Area(path);
            for (size_t k = 0; k < path.size(); ++k) {
                const ClipperLib::IntPoint &a = path[k], &b = path[(k + 1) % path.size()];
                perimeter += std::hypot(double(b.X - a.X), double(b.Y - a.Y));
            }
        };
        add(region.Contour);
        if (withHoles)
            for (const ClipperLib::PolyNode* hole : region.Childs) add(hole->Contour);
        return 2 * std::fabs(area) <= tol_ * scale_ * perimeter;
    }

    // What is left of a plane: an outer loop and its holes, facing up or down.
    struct Outline {
        bool upward;
        std::vector<uint32_t> local; // the mesh points the loops go round
        std::vector<Vec2> pts;       // and where they lie in the plane
        std::vector<std::vector<uint32_t>> loops;
    };

    struct Box2 {
        Vec2 lo{HUGE_VAL, HUGE_VAL}, hi{-HUGE_VAL, -HUGE_VAL};
        void add(Vec2 p) {
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)}, hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
        }
    };
    Vec2 flat(uint32_t v) const { return {m_.points[v][x_], m_.points[v][y_]}; }
    ClipperLib::IntPoint grid(Vec2 p) const {
        return {ClipperLib::cInt(std::llround((p.x - centre_.x) * scale_)),
                ClipperLib::cInt(std::llround((p.y - centre_.y) * scale_))};
    }
    // The mesh point for a crossing Clipper made: on the group's edge nearest to it, shared by
    // both sides (their runs may round one crossing a few grid steps apart).
    uint32_t crossing(const ClipperLib::IntPoint& p, const std::vector<uint32_t>& group,
                      std::vector<std::pair<ClipperLib::IntPoint, uint32_t>>& created) {
        for (const auto& c : created)
            if (std::llabs(c.first.X - p.X) <= tolerance::crossingGridSteps &&
                std::llabs(c.first.Y - p.Y) <= tolerance::crossingGridSteps)
                return c.second;
        const Vec2 at{double(p.X) / scale_ + centre_.x, double(p.Y) / scale_ + centre_.y};
        // In a sheet, a crossing a rounding from a corner of the plane is that corner (sides
        // meeting there, a rounding apart, cross beside it).
        if (sheets_) {
            uint32_t nearest = UINT32_MAX;
            double closest = tol_;
            for (uint32_t t : group)
                for (uint32_t v : m_.tris[t])
                    if (const double d = length(flat(v) - at); d <= closest) closest = d, nearest = v;
            if (nearest != UINT32_MAX) return nearest;
        }
        double best = HUGE_VAL;
        Vec3 point;
        for (uint32_t t : group)
            for (int k = 0; k < 3; ++k) {
                const uint32_t a = m_.tris[t][k], b = m_.tris[t][(k + 1) % 3];
                const Vec2 d = flat(b) - flat(a);
                const double l2 = dot(d, d);
                if (!(l2 > 0)) continue;
                const double s = std::clamp(dot(at - flat(a), d) / l2, 0.0, 1.0);
                const double off = length(flat(a) + d * s - at);
                if (off < best) best = off, point = m_.points[a] + (m_.points[b] - m_.points[a]) * s;
            }
        const uint32_t v = uint32_t(m_.points.size());
        m_.points.push_back(point);
        created.push_back({p, v});
        return v;
    }
    // Of the copies of one point, the one whose triangles of `tris` hold the corner prev-at-next
    // of an outline (its inside to the left).
    uint32_t copyAt(const std::vector<uint32_t>& copies, const std::vector<uint32_t>& tris,
                    const ClipperLib::IntPoint& prev, const ClipperLib::IntPoint& at,
                    const ClipperLib::IntPoint& next) const {
        auto dir = [&](const ClipperLib::IntPoint& q) {
            return normalize(Vec2{double(q.X - at.X), double(q.Y - at.Y)});
        };
        const Vec2 out = dir(next), back = dir(prev);
        // Into the corner: halfway from the outgoing side round to the incoming one, turning left.
        const double turn = cross(out, back);
        Vec2 into = out + back;
        if (turn == 0)
            into = dot(out, back) < 0 ? Vec2{-out.y, out.x} : -out;
        else if (turn < 0)
            into = -into;
        for (uint32_t t : tris)
            for (int k = 0; k < 3; ++k) {
                const uint32_t v = m_.tris[t][k];
                if (std::find(copies.begin(), copies.end(), v) == copies.end()) continue;
                const Vec2 c = flat(v), a = flat(m_.tris[t][(k + 1) % 3]) - c, b = flat(m_.tris[t][(k + 2) % 3]) - c;
                const double s = cross(a, b) > 0 ? 1 : -1;
                if (s * cross(a, into) >= 0 && s * cross(into, b) >= 0) return v;
            }
        return copies.front();
    }
    // The triangle of `tris` under point q, else the first: its tags go to a new triangle there.
    uint32_t tagOf(const std::vector<uint32_t>& tris, Vec2 q) const {
        for (uint32_t t : tris) {
            const auto& tr = m_.tris[t];
            const Vec2 a = flat(tr[0]), b = flat(tr[1]), c = flat(tr[2]);
            const double s = cross(b - a, c - a) > 0 ? 1 : -1;
            if (s * cross(b - a, q - a) >= 0 && s * cross(c - b, q - b) >= 0 && s * cross(a - c, q - c) >= 0) return t;
        }
        return tris.front();
    }
    // Splits the live triangle holding edge a->b at the points `on` (ordered from b to a).
    // A piece of a triangle in a plane still to resolve joins that plane's group.
    void splitEdge(uint32_t a, uint32_t b, const std::vector<std::pair<double, uint32_t>>& on,
                   std::vector<bool>& dead) {
        const uint32_t t = edges_.at(directedEdgeKey(a, b));
        std::vector<uint32_t> chain{a};
        for (auto it = on.rbegin(); it != on.rend(); ++it) chain.push_back(it->second);
        chain.push_back(b);
        splitAlongSide(m_, t, chain, [&](uint32_t u, const std::array<uint32_t, 3>& piece) {
            if (u != t) {
                dead.push_back(false);
                groupOf.push_back(groupOf[t]);
                if (groupOf[t] >= 0) groups[size_t(groupOf[t])].push_back(u);
            }
            for (int j = 0; j < 3; ++j) edges_[directedEdgeKey(piece[j], piece[(j + 1) % 3])] = u;
        });
    }

    TaggedMesh& m_;
    std::unordered_map<uint64_t, uint32_t> edges_; // directed edge -> triangle
    int x_ = 0, y_ = 1;
    Vec2 centre_;
    double scale_ = 1;
    double tol_ = 0;
    bool sheets_ = false;
    bool coarseGrid_ = false;
};

// The directed edges of the mesh that no triangle runs the other way.
std::vector<std::pair<uint32_t, uint32_t>> openEdges(const TaggedMesh& m) {
    std::unordered_set<uint64_t> directed;
    for (const auto& t : m.tris)
        for (int k = 0; k < 3; ++k) directed.insert(directedEdgeKey(t[k], t[(k + 1) % 3]));
    std::vector<std::pair<uint32_t, uint32_t>> open;
    for (const auto& t : m.tris)
        for (int k = 0; k < 3; ++k)
            if (!directed.count(directedEdgeKey(t[(k + 1) % 3], t[k]))) open.push_back({t[k], t[(k + 1) % 3]});
    return open;
}

// Drops the triangles of no area (a corner on the opposite side, up to rounding) that pair with
// nothing but each other: taken in pieces joined across sides they run both ways, each side a
// piece does not pair within itself is open or run the same way by another triangle. Resolving a
// plane leaves such pieces where an outline went out to a crossing on a line and back, or Clipper
// made one crossing twice a grid step apart.
void dropFlatLeftovers(TaggedMesh& m) {
    std::unordered_map<uint64_t, int> runs; // directed edge -> triangles running it
    for (const auto& t : m.tris)
        for (int k = 0; k < 3; ++k) ++runs[directedEdgeKey(t[k], t[(k + 1) % 3])];
    auto isFlat = [&](const std::array<uint32_t, 3>& t) {
        int k = 0; // the longest side, t[k] -> t[k + 1]
        double longest = -1;
        for (int i = 0; i < 3; ++i)
            if (const double l = length(m.points[t[(i + 1) % 3]] - m.points[t[i]]); l > longest) longest = l, k = i;
        const Vec3 a = m.points[t[k]], d = m.points[t[(k + 1) % 3]] - a;
        return length(cross(d, m.points[t[(k + 2) % 3]] - a)) <= tolerance::onLine * dot(d, d);
    };
    std::vector<uint32_t> flat;
    std::unordered_multimap<uint64_t, uint32_t> flatSides; // directed side -> flat triangle
    for (uint32_t t = 0; t < m.tris.size(); ++t)
        if (isFlat(m.tris[t])) {
            flat.push_back(t);
            for (int k = 0; k < 3; ++k) flatSides.emplace(directedEdgeKey(m.tris[t][k], m.tris[t][(k + 1) % 3]), t);
        }
    if (flat.empty()) return;
    SmallestRootSets<uint32_t> pieces(m.tris.size());
    for (uint32_t t : flat)
        for (int k = 0; k < 3; ++k)
            for (auto [it, end] = flatSides.equal_range(directedEdgeKey(m.tris[t][(k + 1) % 3], m.tris[t][k]));
                 it != end; ++it)
                pieces.unite(t, it->second);
    std::vector<bool> kept(m.tris.size(), false); // by piece: a side of it pairs with the rest
    for (uint32_t t : flat)
        for (int k = 0; k < 3; ++k) {
            const uint32_t a = m.tris[t][k], b = m.tris[t][(k + 1) % 3];
            bool within = false;
            for (auto [it, end] = flatSides.equal_range(directedEdgeKey(b, a)); it != end && !within; ++it)
                within = pieces.find(it->second) == pieces.find(t);
            if (!within && runs[directedEdgeKey(a, b)] == 1 && runs.count(directedEdgeKey(b, a)))
                kept[pieces.find(t)] = true;
        }
    std::vector<bool> leftover(m.tris.size(), false);
    for (uint32_t t : flat) leftover[t] = !kept[pieces.find(t)];
    removeDead(m, leftover);
}

// Where an open edge a->b faces a chain of open edges from b back to a through points on it (a
// resolved plane's outline kept a point of its border that the triangle beyond lacks, or the
// other way round), the edge's triangle is split at those points.
void splitAtTJunctions(TaggedMesh& m) {
    const std::vector<std::pair<uint32_t, uint32_t>> open = openEdges(m);
    if (open.empty()) return;
    std::unordered_map<uint64_t, uint32_t> triangleOf; // directed edge -> triangle
    for (uint32_t t = 0; t < m.tris.size(); ++t)
        for (int k = 0; k < 3; ++k) triangleOf[directedEdgeKey(m.tris[t][k], m.tris[t][(k + 1) % 3])] = t;
    std::unordered_multimap<uint32_t, uint32_t> next; // open edges by their start
    for (const auto& [a, b] : open) next.emplace(a, b);
    for (const auto& [a, b] : open) {
        const auto held = triangleOf.find(directedEdgeKey(a, b));
        if (held == triangleOf.end()) continue; // split already
        const Vec3 pa = m.points[a], d = m.points[b] - pa;
        const double l2 = dot(d, d);
        // From b towards a, each step nearer to a, every point on the edge.
        std::vector<uint32_t> chain;
        double reached = 1;
        bool back = false;
        for (uint32_t v = b; !back;) {
            uint32_t step = UINT32_MAX;
            for (auto [it, end] = next.equal_range(v); it != end && !back; ++it) {
                const Vec3 q = m.points[it->second] - pa;
                const double s = dot(q, d) / l2;
                back = it->second == a;
                if (s > 0 && s < reached && length(cross(d, q)) <= tolerance::onLine * l2)
                    step = it->second, reached = s;
            }
            if (back || step == UINT32_MAX) break;
            chain.push_back(step);
            v = step;
        }
        const uint32_t t = held->second;
        // A flat triangle's own sides lead back along it: that is no junction (see dropFlatLeftovers).
        if (!back || chain.empty() || std::find(chain.begin(), chain.end(), oppositeCorner(m, t, a)) != chain.end())
            continue;
        // Pieces from a to b: a, the chain's points from a's end, b.
        std::vector<uint32_t> row{a};
        row.insert(row.end(), chain.rbegin(), chain.rend());
        row.push_back(b);
        triangleOf.erase(held);
        splitAlongSide(m, t, row, [&](uint32_t u, const std::array<uint32_t, 3>& piece) {
            triangleOf[directedEdgeKey(piece[1], piece[2])] = u;
            triangleOf[directedEdgeKey(piece[2], piece[0])] = u;
        });
    }
}

} // namespace

void splitSeamsAlongLines(TaggedMesh& m) {
    // The directed edges run more often than the other way (open, or run twice by sheets
    // touching along them), and the loops they form, as sets of points joined by them.
    std::unordered_map<uint64_t, int> runs; // directed edge -> triangles running it
    for (const auto& t : m.tris)
        for (int k = 0; k < 3; ++k) ++runs[directedEdgeKey(t[k], t[(k + 1) % 3])];
    SmallestRootSets<uint32_t> loops(m.points.size());
    std::vector<uint32_t> ends;
    for (const auto& [key, n] : runs) {
        const uint32_t a = uint32_t(key >> 32), b = uint32_t(key);
        const auto back = runs.find(directedEdgeKey(b, a));
        if (back == runs.end() || back->second < n) loops.unite(a, b), ends.push_back(a), ends.push_back(b);
    }
    if (ends.empty()) return;
    std::sort(ends.begin(), ends.end());
    ends.erase(std::unique(ends.begin(), ends.end()), ends.end());
    std::unordered_map<uint32_t, std::vector<uint32_t>> pointsOf; // by the loop's root
    for (uint32_t v : ends) pointsOf[loops.find(v)].push_back(v);
    // Whether point v lies on the line through a and b (within the distance that makes points
    // copies of one another when layers are resolved), and where along it.
    const double tol = layerTolerance(m);
    auto onLineOf = [&](uint32_t a, uint32_t b, uint32_t v, double& s) {
        const Vec3 d = m.points[b] - m.points[a], q = m.points[v] - m.points[a];
        const double l2 = dot(d, d);
        s = dot(q, d) / l2;
        return l2 > 0 && length(cross(d, q)) <= tol * std::sqrt(l2);
    };
    // A loop lies along one line where every point lies on the line through its two ends (the
    // point farthest from any point, and the one farthest from that).
    std::vector<bool> alongLine(m.points.size(), false); // by the loop's root
    for (const auto& loop : pointsOf) {
        const std::vector<uint32_t>& pts = loop.second;
        auto farthest = [&](uint32_t from) {
            uint32_t best = from;
            for (uint32_t v : pts)
                if (length(m.points[v] - m.points[from]) > length(m.points[best] - m.points[from])) best = v;
            return best;
        };
        const uint32_t a = farthest(pts.front()), b = farthest(a);
        double s = 0;
        alongLine[loop.first] = std::all_of(pts.begin(), pts.end(), [&](uint32_t v) { return onLineOf(a, b, v, s); });
    }
    // Triangles of no area along such a line run out along it and back: they go.
    std::vector<bool> flat(m.tris.size(), false);
    for (size_t t = 0; t < m.tris.size(); ++t) {
        const auto& tr = m.tris[t];
        const uint32_t root = loops.find(tr[0]);
        double s = 0;
        flat[t] = alongLine[root] && loops.find(tr[1]) == root && loops.find(tr[2]) == root &&
                  onLineOf(tr[0], tr[1], tr[2], s);
    }
    removeDead(m, flat);
    // Every side along such a line, whichever way it runs, is split at the loop's points on it.
    const size_t count = m.tris.size();
    for (uint32_t t = 0; t < count; ++t)
        for (int k = 0; k < 3; ++k) {
            const uint32_t a = m.tris[t][k], b = m.tris[t][(k + 1) % 3];
            const uint32_t root = loops.find(a);
            if (!alongLine[root] || loops.find(b) != root) continue;
            double s = 0;
            std::vector<std::pair<double, uint32_t>> on;
            for (uint32_t v : pointsOf[root])
                if (onLineOf(a, b, v, s) && s > 0 && s < 1) on.push_back({s, v});
            if (on.empty()) continue;
            std::sort(on.begin(), on.end());
            std::vector<uint32_t> row{a};
            for (const auto& [at, v] : on) row.push_back(v);
            row.push_back(b);
            splitAlongSide(m, t, row, [](uint32_t, const std::array<uint32_t, 3>&) {});
            break; // its other sides run to the opposite corner, off the line
        }
}

std::optional<TaggedMesh> withoutLayers(const TaggedMesh& mesh, bool nearLayers, bool sheets, bool coarseGrid) {
    const size_t n = mesh.tris.size();
    const double layerTol = layerTolerance(mesh), tol = nearLayers ? layerTol : 0;
    // Whether point v lies in the plane of triangle t (exactly, or within the tolerance).
    auto inPlaneOf = [&](const std::array<uint32_t, 3>& t, uint32_t v) {
        const Vec3 &a = mesh.points[t[0]], &b = mesh.points[t[1]], &c = mesh.points[t[2]];
        if (!nearLayers) return det3(a, b, a, c, a, mesh.points[v]) == 0;
        return std::fabs(dot(mesh.points[v] - a, normalize(normal(mesh, t)))) <= tol;
    };
    std::unordered_map<uint32_t, std::vector<uint32_t>> partners;
    forEachLayerPair(mesh, layerTol, std::vector<bool>(mesh.points.size(), true), nullptr,
                     [&](uint32_t t, uint32_t u, Layering how) {
                         const auto& tu = mesh.tris[u];
                         if (nearLayers ||
                             (how == Layering::layers && std::all_of(tu.begin(), tu.end(), [&](uint32_t v) {
                                  return inPlaneOf(mesh.tris[t], v);
                              })))
                             partners[t].push_back(u), partners[u].push_back(t);
                         return false;
                     });
    if (partners.empty()) return std::nullopt;
    TaggedMesh m = mesh;
    m.knownVolume.reset();
    LayerResolver resolver(m, tol, nearLayers && sheets, nearLayers && coarseGrid);
    resolver.groupOf.assign(n, -1);
    // Each plane with layers: its triangles reached across edges and layers, and up to rounding
    // any triangle of the plane near them (a sliver that overlaps by too little to count as a
    // layer still covers its bit of the plane).
    std::vector<Box> boxes(nearLayers ? n : 0);
    for (size_t t = 0; t < boxes.size(); ++t) {
        for (uint32_t v : mesh.tris[t]) boxes[t].add(mesh.points[v]);
        boxes[t] = boxes[t].padded(tol);
    }
    const Bvh near(boxes);
    std::vector<bool> dead(n, false);
    std::vector<uint32_t> seeds;
    for (const auto& entry : partners) seeds.push_back(entry.first);
    std::sort(seeds.begin(), seeds.end());
    for (uint32_t s : seeds) {
        if (resolver.groupOf[s] >= 0) continue;
        const int id = int(resolver.groups.size());
        const auto& ref = mesh.tris[s];
        auto inPlane = [&](uint32_t t) {
            return std::all_of(mesh.tris[t].begin(), mesh.tris[t].end(), [&](uint32_t v) { return inPlaneOf(ref, v); });
        };
        std::vector<uint32_t> group{s};
        resolver.groupOf[s] = id;
        for (size_t i = 0; i < group.size(); ++i) {
            const auto& tr = mesh.tris[group[i]];
            std::vector<uint32_t> next;
            for (int k = 0; k < 3; ++k) next.push_back(resolver.across(tr[k], tr[(k + 1) % 3]));
            if (const auto it = partners.find(group[i]); it != partners.end())
                next.insert(next.end(), it->second.begin(), it->second.end());
            if (nearLayers) near.query(boxes[group[i]], [&](uint32_t u) { next.push_back(u); });
            for (uint32_t u : next) {
                if (u == UINT32_MAX) return std::nullopt;
                if (resolver.groupOf[u] < 0 && inPlane(u)) resolver.groupOf[u] = id, group.push_back(u);
            }
        }
        resolver.groups.push_back(std::move(group));
    }
    // A plane whose border an earlier plane left open (copies of points, joined below) stays as
    // it is, for another call to resolve.
    bool resolved = false;
    for (size_t g = 0; g < resolver.groups.size(); ++g) {
        resolver.borderOpen = false;
        if (resolver.resolve(g, dead))
            resolved = true;
        else if (!resolver.borderOpen)
            return std::nullopt;
        for (uint32_t t : resolver.groups[g]) resolver.groupOf[t] = -1;
    }
    if (!resolved) return std::nullopt;
    removeDead(m, dead);
    // Where the solid touched itself, or its layers lay a rounding apart, its sheets had copies
    // of the same points (within the tolerance); with the layers between them gone, edges of
    // copies that face each other open and are closed by joining the copies.
    const std::vector<std::pair<uint32_t, uint32_t>> open = openEdges(m);
    if (open.size() > 4096) return std::nullopt; // not copies facing each other
    SmallestRootSets<uint32_t> same(m.points.size());
    auto copies = [&](uint32_t a, uint32_t b) { return length(m.points[a] - m.points[b]) <= tol; };
    std::vector<bool> joined(open.size(), false);
    for (size_t i = 0; i < open.size(); ++i)
        for (size_t j = i + 1; j < open.size() && !joined[i]; ++j)
            if (!joined[j] && copies(open[i].first, open[j].second) && copies(open[i].second, open[j].first)) {
                same.unite(open[i].first, open[j].second), same.unite(open[i].second, open[j].first);
                joined[i] = joined[j] = true;
            }
    // A sliver between copies, joined, is a segment: its sides now pair its neighbours.
    std::vector<bool> collapsed(m.tris.size(), false);
    for (size_t t = 0; t < m.tris.size(); ++t) {
        for (uint32_t& v : m.tris[t]) v = same.find(v);
        const auto& tr = m.tris[t];
        collapsed[t] = tr[0] == tr[1] || tr[1] == tr[2] || tr[2] == tr[0];
    }
    removeDead(m, collapsed);
    dropFlatLeftovers(m);
    splitAtTJunctions(m);
    std::vector<bool> resolvedAt(m.points.size(), false);
    for (uint32_t v : resolver.placed) resolvedAt[same.find(v)] = true;
    removeUnusedPoints(m, resolvedAt);
    // A plane's faces are replaced by what they add up to as if nothing met the plane inside
    // them; where another part of the solid touches the plane along a line between its faces
    // (two parts meeting along an edge there, a third face passing through that edge), the new
    // triangles run across that line and cross the part: no solid's surface.
    if (crossesAtPoints(m, resolvedAt)) return std::nullopt;
    return m;
}

} // namespace TolvaKernel::geo
