// The print check's triangle set, ray tree, mesh faces, inscribed circle and sample points.
#include "core/print/PrintCheckInternal.h"

#include "core/print/PlanarInternal.h"
#include "kernel/core/Basics.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <utility>

namespace TolvaCore::PrintCheck {

using TolvaKernel::boundedInt;
using TolvaKernel::Mesh;
using TolvaKernel::RoundingRule;
using TolvaKernel::Vec2;
using TolvaKernel::Vec3;

namespace {

/// Leaves hold fewer triangles than this.
constexpr int leafLimit = 5;
/// A ray this close to a triangle's plane misses it.
constexpr double parallelDeterminant = 1e-14;
/// Barycentric slack, so that a ray through a shared edge hits one of its triangles.
constexpr double edgeSlack = 1e-9;
/// Grid of candidate centres per side of a face's box, and how far the search narrows its step.
constexpr int radiusGrid = 40;
// A pass either moves the centre or halves the step, so this cap covers both. With a first step of
// 1 mm, ten halvings reach 0.00098 and end the search, which leaves 14 passes for moves.
constexpr int radiusPasses = 24;
constexpr double radiusFinestStep = 0.001;
// A move must gain more than this, otherwise rounding noise would count as progress and hold back
// the halving of the step.
constexpr double radiusGain = 1e-9;
/// Edge endpoints are matched on this grid when a face's boundary is found.
constexpr double edgeKeyScale = 1e4;
constexpr double goldenFraction = 0.61803398875;
/// A face's total area is taken as at least this when its points are shared out.
constexpr double tinyArea = 1e-12;

/// The larger and the smaller of two numbers, either of which may be NaN: the number wins.
double largerNumber(double a, double b) { return a > b || b != b ? a : b; }
// A comparison with NaN is false, so a NaN in a falls through to b, while b != b catches a NaN in
// b. The result is NaN only when both are.
double smallerNumber(double a, double b) { return a < b || b != b ? a : b; }

Vec3 toDouble(const TolvaKernel::Vec3f& v) { return {v.x, v.y, v.z}; }

// The corners keep the mesh's winding even where the normal was flipped, so the normal must not be
// derived from them again.
struct KeptTriangle {
    std::array<Vec3, 3> corners;
    Vec3 normal;
    double area = 0;
};

/// Triangle t of the mesh, or nothing when it is degenerate, not finite or indexes past the
/// vertices. Its normal follows the vertex normals' side.
std::optional<KeptTriangle> keptTriangle(const Mesh& mesh, std::size_t t) {
    KeptTriangle kept;
    Vec3 vertexNormals;
    for (int k = 0; k < 3; ++k) {
        const std::uint32_t index = mesh.indices[3 * t + k];
        // The caller keeps t below indices.size() / 3; only the vertex index read there is checked
        // here.
        if (index >= mesh.positions.size()) return std::nullopt;
        kept.corners[k] = toDouble(mesh.positions[index]);
        // Vertices without a normal add nothing. If none has one, the sum stays zero and the
        // winding alone decides the normal's side.
        if (index < mesh.normals.size()) vertexNormals += toDouble(mesh.normals[index]);
    }
    const Vec3 c = cross(kept.corners[1] - kept.corners[0], kept.corners[2] - kept.corners[0]);
    const double length = TolvaKernel::length(c);
    // Written as a negated comparison so that a NaN length is rejected too; an infinite one needs
    // the second test.
    if (!(length > degenerateCross) || !std::isfinite(length)) return std::nullopt;
    kept.normal = c / length;
    // Only the sign of the summed vertex normals matters, so they need not be averaged or
    // normalised.
    if (dot(kept.normal, vertexNormals) < 0) kept.normal = -kept.normal;
    kept.area = length / 2;
    return kept;
}

Vec3 centroid(const Vec3& a, const Vec3& b, const Vec3& c) { return (a + b + c) / 3; }

Vec2 flat(const Vec3& p) { return {p.x, p.y}; }

// Scans the face's triangles one by one, so the cost of each candidate centre grows with the
// triangle count.
bool insideFace(Vec2 p, const std::vector<std::array<Vec3, 3>>& corners) {
    return std::any_of(corners.begin(), corners.end(),
                       [&](const auto& t) { return insideOrOn(p, flat(t[0]), flat(t[1]), flat(t[2])); });
}

struct Segment2 {
    Vec2 a, b;
};

double distanceToBoundary(Vec2 p, const std::vector<Segment2>& boundary) {
    double best = infinity;
    for (const auto& s : boundary) {
        const Vec2 d = s.b - s.a;
        // The clamp keeps the nearest point on the segment rather than on its endless line. The
        // floor under the divisor turns a zero-length edge into a distance to its start point
        // instead of 0 / 0.
        const double t = std::clamp(dot(p - s.a, d) / std::max(lengthSquared(d), 1e-18), 0.0, 1.0);
        best = std::min(best, distance(p, s.a + d * t));
    }
    return best;
}

/// Edges counted once among the face's triangles, matched by their rounded endpoints.
std::vector<Segment2> faceBoundary(const std::vector<std::array<Vec3, 3>>& corners) {
    using Point = std::pair<std::int64_t, std::int64_t>;
    const auto key = [](Vec2 p) { return planarKey(p, edgeKeyScale); };
    std::map<std::pair<Point, Point>, std::pair<int, Segment2>> edges;
    for (const auto& t : corners)
        for (int k = 0; k < 3; ++k) {
            const Vec2 a = flat(t[k]), b = flat(t[(k + 1) % 3]);
            const Point ka = key(a), kb = key(b);
            // Neighbouring triangles usually run along a shared edge in opposite directions;
            // putting the smaller key first brings both to the same entry.
            auto& entry = edges[ka < kb ? std::pair{ka, kb} : std::pair{kb, ka}];
            entry.first += 1;
            // Later triangles overwrite the segment, which is harmless because only edges seen
            // once are read back.
            entry.second = {a, b};
        }
    std::vector<Segment2> boundary;
    // A square made of two triangles enters six edges. The diagonal is counted twice and drops
    // out, leaving the four sides.
    for (const auto& [unused, entry] : edges)
        if (entry.first == 1) boundary.push_back(entry.second);
    return boundary;
}

void widen(Vec3& lo, Vec3& hi, const Vec3& p) {
    for (int axis = 0; axis < 3; ++axis) {
        lo[axis] = smallerNumber(lo[axis], p[axis]);
        hi[axis] = largerNumber(hi[axis], p[axis]);
    }
}

/// The box of the triangles order[a, b) and of their centroids.
void boxes(const Triangles& set, const std::vector<Vec3>& centroids, const std::vector<int>& order, int a, int b,
           BVH::Node& node, Vec3& centreLo, Vec3& centreHi) {
    // Starting inside out lets the first point set both ends of the box; an empty range leaves it
    // inside out.
    node.lo = centreLo = Vec3{infinity, infinity, infinity};
    node.hi = centreHi = Vec3{-infinity, -infinity, -infinity};
    for (int i = a; i < b; ++i) {
        const int t = order[i];
        for (int k = 0; k < 3; ++k) widen(node.lo, node.hi, set.corner(t, k));
        widen(centreLo, centreHi, centroids[t]);
    }
}

} // namespace

Triangles triangles(const std::vector<CheckedBody>& bodies) {
    Triangles set;
    std::size_t capacity = 0;
    // An upper bound, since degenerate triangles are dropped later. The division ignores an
    // incomplete last triple of indices.
    for (const CheckedBody& body : bodies) capacity += body.mesh.indices.size() / 3;
    set.points.reserve(3 * capacity);
    set.normals.reserve(capacity);
    set.areas.reserve(capacity);
    set.body.reserve(capacity);
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        const Mesh& mesh = bodies[i].mesh;
        // Added before any triangle is tested, so that position i in bodyIDs matches the body
        // index stored below even if the body contributes no triangles.
        set.bodyIDs.push_back(bodies[i].id);
        for (std::size_t t = 0; t < mesh.indices.size() / 3; ++t) {
            const auto kept = keptTriangle(mesh, t);
            if (!kept) continue;
            for (const Vec3& p : kept->corners) {
                set.points.push_back(p);
                widen(set.lo, set.hi, p);
            }
            set.normals.push_back(kept->normal);
            set.areas.push_back(kept->area);
            set.body.push_back(int(i));
        }
    }
    return set;
}

BVH BVH::make(const Triangles& set) {
    BVH tree;
    // The tree keeps only a pointer and reads corners, normals and body indices through it during
    // every ray query.
    tree.set = &set;
    const int n = int(set.size());
    tree.order.resize(n);
    std::iota(tree.order.begin(), tree.order.end(), 0);
    std::vector<Vec3> centroids(n);
    for (int t = 0; t < n; ++t) centroids[t] = centroid(set.corner(t, 0), set.corner(t, 1), set.corner(t, 2));
    // Leaves hold at least two triangles, so there are fewer nodes than triangles (and one for none).
    tree.nodes.reserve(std::max(n, 1));
    tree.nodes.push_back({});

    struct Work {
        int node, a, b;
    };
    // Last in, first out: the first child's subtree is numbered before the second child's.
    std::vector<Work> work{{0, 0, n}};
    while (!work.empty()) {
        const auto [k, a, b] = work.back();
        work.pop_back();
        Node node;
        Vec3 centreLo, centreHi;
        boxes(set, centroids, tree.order, a, b, node, centreLo, centreHi);
        // With no triangles the root becomes a leaf of count 0, which looks like an inner node;
        // opposingHit therefore returns before it reads the root.
        if (b - a < leafLimit) {
            node.start = a;
            node.count = b - a;
            tree.nodes[k] = node;
            continue;
        }
        const Vec3 extent = centreHi - centreLo;
        // Splits along the axis on which the centroids spread widest. The boxes of the triangles
        // themselves would let one long triangle mislead the choice.
        const int axis = extent.x > extent.y && extent.x > extent.z ? 0 : (extent.y > extent.z ? 1 : 2);
        const auto below = [&](int s, int t) { return centroids[s][axis] < centroids[t][axis]; };
        // Splitting by count rather than by position ends even when all centroids coincide. Five
        // triangles from 0 give m = 2, so leaves of two and three.
        const int m = (a + b) / 2;
        // Only the halves matter to inner nodes; a leaf keeps its triangles in ascending order.
        std::nth_element(tree.order.begin() + a, tree.order.begin() + m, tree.order.begin() + b, below);
        if (m - a < leafLimit) std::sort(tree.order.begin() + a, tree.order.begin() + m, below);
        if (b - m < leafLimit) std::sort(tree.order.begin() + m, tree.order.begin() + b, below);
        // The two children are placed side by side because the parent stores only the first one's
        // index.
        const int l = int(tree.nodes.size());
        tree.nodes.resize(tree.nodes.size() + 2);
        node.start = l;
        node.count = 0;
        tree.nodes[k] = node;
        work.push_back({l + 1, m, b});
        work.push_back({l, a, m});
    }
    return tree;
}

std::optional<BVH::Hit> BVH::opposingHit(const Vec3& o, const Vec3& d, const Vec3& facing,
                                         std::optional<int> body) const {
    if (order.empty()) return std::nullopt;
    // A zero component gives an infinite inverse. If the origin also lies on that side of the box,
    // 0 times infinity is NaN, which the number-preferring comparisons below discard.
    const Vec3 inv{1 / d.x, 1 / d.y, 1 / d.z};
    std::optional<Hit> best;
    // Median splits keep the depth at log2 of the triangle count, so the stack never overflows.
    std::array<int, 128> stack;
    int top = 0;
    stack[top++] = 0;
    while (top > 0) {
        const Node& node = nodes[stack[--top]];
        double tmin = -infinity, tmax = infinity;
        for (int axis = 0; axis < 3; ++axis) {
            // Distances at which the ray crosses the two planes of this axis. For a box from 2 to
            // 5, origin 0 and direction 1 they are 2 and 5; with direction -1 they are -2 and -5,
            // and the box lies behind.
            const double t1 = (node.lo[axis] - o[axis]) * inv[axis], t2 = (node.hi[axis] - o[axis]) * inv[axis];
            tmin = largerNumber(tmin, smallerNumber(t1, t2));
            tmax = smallerNumber(tmax, largerNumber(t1, t2));
        }
        // The origin is inside the box or beyond its entry: a box wholly behind is skipped,
        // otherwise the entry distance counts as 0.
        if (tmin <= 0) {
            if (tmax < 0) continue;
            tmin = 0;
        }
        // Skips boxes that the ray misses, and those it enters no sooner than the best hit, since
        // nothing in them can be nearer.
        if (tmin > tmax || (best && tmin >= best->distance)) continue;
        if (node.count == 0) {
            stack[top++] = node.start;
            stack[top++] = node.start + 1;
            continue;
        }
        for (int i = node.start; i < node.start + node.count; ++i) {
            const int t = order[i];
            if (body && set->body[t] != *body) continue;
            // The Möller–Trumbore test: u and v are barycentric coordinates and along is the
            // distance, as d has unit length. Only p0 is a reference here; e1 and e2 are values.
            const Vec3 &p0 = set->corner(t, 0), e1 = set->corner(t, 1) - p0, e2 = set->corner(t, 2) - p0;
            const Vec3 p = cross(d, e2);
            const double det = dot(e1, p);
            // The absolute value admits both windings; which side the triangle faces is decided
            // later from its stored normal.
            if (std::fabs(det) <= parallelDeterminant) continue;
            const double f = 1 / det;
            const Vec3 s = o - p0;
            const double u = f * dot(s, p);
            if (u < -edgeSlack || u > 1 + edgeSlack) continue;
            const Vec3 q = cross(s, e1);
            const double v = f * dot(d, q);
            if (v < -edgeSlack || u + v > 1 + edgeSlack) continue;
            const double along = f * dot(e2, q);
            // Rejects hits at or behind the origin as well as NaN, so a triangle whose plane gives
            // exactly 0 does not block its own ray.
            if (!(along > 0)) continue;
            const bool nearer = best ? along < best->distance : std::isfinite(along);
            // A nearer triangle facing the wrong way is passed over without ending the search.
            // With unit vectors, a dot product of -0.9 is accepted and -0.7 is not.
            if (nearer && dot(facing, set->normals[t]) < -facingLimit) best = Hit{along, t};
        }
    }
    return best;
}

std::vector<MeshFace> meshFaces(const Mesh& mesh) {
    const std::size_t triangleCount = mesh.indices.size() / 3;
    std::vector<MeshFace> faces(mesh.faceCount());
    for (std::size_t f = 0; f < faces.size(); ++f) {
        // The face's range is cut to the triangles that the index list really holds.
        const std::size_t end = std::min<std::size_t>(mesh.faceTriangleStart[f + 1], triangleCount);
        // The difference is unsigned and would wrap to a huge reservation if the start lay past
        // the end.
        if (mesh.faceTriangleStart[f] < end) {
            faces[f].corners.reserve(end - mesh.faceTriangleStart[f]);
            faces[f].normals.reserve(end - mesh.faceTriangleStart[f]);
        }
        for (std::size_t t = mesh.faceTriangleStart[f]; t < end; ++t) {
            const auto kept = keptTriangle(mesh, t);
            // A face that loses all its triangles still keeps its entry, so positions in the
            // result stay equal to the mesh's face numbers.
            if (!kept) continue;
            for (const Vec3& p : kept->corners) {
                widen(faces[f].lo, faces[f].hi, p);
            }
            faces[f].corners.push_back(kept->corners);
            faces[f].normals.push_back(kept->normal);
        }
    }
    return faces;
}

double inscribedRadius(const std::vector<std::array<Vec3, 3>>& corners, const Vec3& lo, const Vec3& hi) {
    const std::vector<Segment2> boundary = faceBoundary(corners);
    // A face whose edges all pair up has no outline to measure from.
    if (boundary.empty()) return 0;

    std::optional<Vec2> best;
    double bestDistance = -infinity;
    const auto consider = [&](Vec2 p) {
        // The distance to the boundary has no sign, so without this test the middle of a hole or a
        // point outside the face could win.
        if (!insideFace(p, corners)) return;
        const double d = distanceToBoundary(p, boundary);
        if (d > bestDistance) {
            best = p;
            bestDistance = d;
        }
    };
    // Centroids come first because a narrow face can slip between all the grid points, which are 2
    // mm apart across an 80 mm box.
    for (const auto& t : corners) consider(flat(centroid(t[0], t[1], t[2])));
    for (int i = 0; i <= radiusGrid; ++i)
        for (int j = 0; j <= radiusGrid; ++j)
            consider({lo.x + i * (hi.x - lo.x) / radiusGrid, lo.y + j * (hi.y - lo.y) / radiusGrid});
    if (!best) return 0;

    static constexpr std::array<Vec2, 8> directions{Vec2{1, 0},     Vec2{-1, 0},     Vec2{0, 1},      Vec2{0, -1},
                                                    Vec2{0.7, 0.7}, Vec2{-0.7, 0.7}, Vec2{0.7, -0.7}, Vec2{-0.7, -0.7}};
    // Starts at the coarser grid spacing, enough to reach the neighbouring candidates, then climbs
    // towards larger distances.
    double step = std::max((hi.x - lo.x) / radiusGrid, (hi.y - lo.y) / radiusGrid);
    for (int pass = 0; pass < radiusPasses && step > radiusFinestStep; ++pass) {
        bool moved = false;
        for (const Vec2 direction : directions) {
            // Steps from the current best, so a move made earlier in this pass already shifts the
            // directions that follow.
            const Vec2 p = *best + direction * step;
            if (!insideFace(p, corners)) continue;
            const double d = distanceToBoundary(p, boundary);
            if (d > bestDistance + radiusGain) {
                best = p;
                bestDistance = d;
                moved = true;
            }
        }
        // The step shrinks only when no direction helped; after a move the same step is tried
        // again.
        if (!moved) step /= 2;
    }
    return std::max(bestDistance, 0.0);
}

void trianglePoints(const Vec3& p0, const Vec3& p1, const Vec3& p2, std::int64_t count, std::vector<Vec3>& out) {
    // Also covers a count of zero, so each call appends at least one point.
    if (count < 2) {
        out.push_back(centroid(p0, p1, p2));
        return;
    }
    for (std::int64_t i = 0; i < count; ++i) {
        // u advances in even strips while v jumps by the golden fraction and wraps at 1. For count
        // 4 the second point has u = 0.375 and v = 0.618.
        double u = (double(i) + 0.5) / double(count), v = double(i) * goldenFraction;
        v -= std::floor(v);
        // Such a pair lies in the far half of the parallelogram and is mirrored back into the
        // triangle: 0.875 and 0.854 become 0.125 and 0.146.
        if (u + v > 1) {
            u = 1 - u;
            v = 1 - v;
        }
        out.push_back(p0 + (p1 - p0) * u + (p2 - p0) * v);
    }
}

std::vector<Vec3> facePoints(const std::vector<std::array<Vec3, 3>>& corners, double spacing) {
    std::vector<double> areas;
    double total = 0;
    for (const auto& t : corners) {
        areas.push_back(length(cross(t[1] - t[0], t[2] - t[0])) / 2);
        total += areas.back();
    }
    // One point per square of the spacing: 100 mm² at 0.5 mm gives 400 points, while at 0.1 mm the
    // 10000 are cut to 4000.
    const double budget = std::min(total / (spacing * spacing), maxFacePoints);
    std::vector<Vec3> points;
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const double share = budget * areas[i] / std::max(total, tinyArea);
        // Rounding up turns a share of 0.2 into one point, so the sum can exceed the budget by up
        // to one point per triangle.
        const auto count = boundedInt(share, 0, std::int64_t(maxFacePoints), RoundingRule::up);
        trianglePoints(corners[i][0], corners[i][1], corners[i][2], count, points);
    }
    return points;
}

} // namespace TolvaCore::PrintCheck
