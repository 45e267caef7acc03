/*
 * Answers geometric questions about one immutable triangle body: whether it is valid, how large it
 * is, what its faces and edges look like, and which faces or solids it splits into. Questions
 * about connections go through topology(), which fills the cache once under the mutex, while face
 * questions read the body's own triangles. Edge numbers run through the topology's edges first and
 * then through the wires. Closed components of positive volume count as solids, and negative ones
 * as voids belonging to the smallest solid around them.
 */
#include "kernel/core/Shape.h"

#include "kernel/core/FaceProfileInternal.h"

#include <cmath>
#include <limits>

namespace TolvaKernel {

ShapeRef Shape::make(Body body, ResultRank rank) { return std::make_shared<const Shape>(std::move(body), rank); }

const Topology& Shape::topology() const {
    // The lock is held while the topology is built, so threads arriving meanwhile wait and then
    // find it stored instead of building it again.
    std::lock_guard lock(mutex_);
    if (!topologyCache_) topologyCache_ = Topology::make(body_);
    // Once stored the topology never changes, so the reference stays valid without the lock.
    return *topologyCache_;
}

// The length of the result is twice the triangle's area, which is why callers halve it; the
// direction follows the winding of the corners.
Vec3 triangleNormal(std::size_t t, const std::vector<Vec3>& points, const std::vector<std::uint32_t>& tris) {
    const Vec3& p0 = points[tris[t * 3]];
    return cross(points[tris[t * 3 + 1]] - p0, points[tris[t * 3 + 2]] - p0);
}

// Each term is six times the signed volume of the tetrahedron from the coordinate origin to one
// triangle. For a closed mesh wound outwards the parts outside the body cancel. A tetrahedron on
// the origin and the three unit points gets 1 from its slanted face and 0 from the others, giving
// 1/6.
double signedVolume(const std::vector<Vec3>& points, const std::vector<std::uint32_t>& tris) {
    double sum = 0;
    for (std::size_t i = 0; i + 2 < tris.size(); i += 3)
        sum += dot(points[tris[i]], cross(points[tris[i + 1]], points[tris[i + 2]]));
    return sum / 6;
}

bool containsPoint(const Vec3& p, const std::vector<int>* triangles, const std::vector<Vec3>& points,
                   const std::vector<std::uint32_t>& tris) {
    // A fixed direction close to, but off, the cube diagonal rarely runs through edges or corners.
    const Vec3 d{0.5771502633333666, 0.5773502460995943, 0.5775502288658221};
    // Casts a ray from p and counts the triangles it passes through: an odd count means inside.
    // From outside a box the ray crosses 0 or 2 walls, from inside just 1.
    std::size_t crossings = 0;
    const auto test = [&](std::size_t t) {
        const Vec3& p0 = points[tris[t * 3]];
        const Vec3 e1 = points[tris[t * 3 + 1]] - p0, e2 = points[tris[t * 3 + 2]] - p0;
        const Vec3 q = cross(d, e2);
        const double det = dot(e1, q);
        // The ray runs parallel to the triangle, or the triangle has no area; dividing by det
        // would give meaningless weights.
        if (std::fabs(det) <= 1e-14) return;
        const Vec3 s = p - p0;
        // u and w are the hit's weights on the second and third corners; the hit lies in the
        // triangle when neither is negative and their sum is at most 1.
        const double u = dot(s, q) / det;
        if (u < 0 || u > 1) return;
        const Vec3 r = cross(s, e1);
        const double w = dot(d, r) / det;
        if (w < 0 || u + w > 1) return;
        // Only hits ahead of p count, so a triangle that p itself lies on adds no crossing.
        if (dot(e2, r) / det > 1e-12) ++crossings;
    };
    if (triangles)
        for (int t : *triangles) test(std::size_t(t));
    else
        for (std::size_t t = 0; t < tris.size() / 3; ++t) test(t);
    return crossings % 2 == 1;
}

// Finds the smallest closed component of positive volume around component c. A single corner of c
// stands for the whole, which holds as long as components do not cross. With nested solids of
// volume 1000 and 64 around c, the answer is the one of 64.
std::optional<int> Shape::enclosingComponent(const Topology& topo, int c) const {
    const Vec3 p = body_.points[body_.tris[std::size_t(topo.components[c][0]) * 3]];
    std::optional<int> best;
    for (std::size_t k = 0; k < topo.components.size(); ++k) {
        if (!topo.componentClosed[k] || !(topo.componentVolume[k] > 0)) continue;
        // The cheap volume comparison comes before the ray test, which visits all triangles of the
        // candidate.
        if (best && !(topo.componentVolume[k] < topo.componentVolume[*best])) continue;
        if (containsPoint(p, &topo.components[k], body_.points, body_.tris)) best = int(k);
    }
    return best;
}

bool Shape::isValid() const {
    for (const Vec3& p : body_.points)
        if (!isFinite(p)) return false;
    const Topology& topo = topology();
    if (!topo.manifold) return false;
    for (std::size_t c = 0; c < topo.components.size(); ++c) {
        // Open components get no volume test, so an open surface can still be valid.
        if (!topo.componentClosed[c]) continue;
        const double v = topo.componentVolume[c];
        if (v > 0) continue;
        // Zero volume means a collapsed component. A negative one passes only as a void with a
        // solid around it.
        if (v == 0 || !enclosingComponent(topo, int(c))) return false;
    }
    return true;
}

int Shape::edgeCount() const {
    // points() resolves edge numbers in this same order, so the two must change together.
    std::size_t n = topology().edges.size();
    for (const Wire& w : body_.wires) n += w.edges.size();
    return int(n);
}

int Shape::solidCount() const {
    const Topology& topo = topology();
    int n = 0;
    for (std::size_t c = 0; c < topo.components.size(); ++c)
        if (topo.componentClosed[c] && topo.componentVolume[c] > 0) ++n;
    return n;
}

double Shape::volume() const {
    const Topology& topo = topology();
    double v = 0;
    // Voids carry negative volume: a solid of 1000 with a void of −64 gives 936.
    for (std::size_t c = 0; c < topo.components.size(); ++c)
        if (topo.componentClosed[c]) v += topo.componentVolume[c];
    return v;
}

Shape::Bounds Shape::bounds() const {
    constexpr double inf = std::numeric_limits<double>::infinity();
    // The box starts inside out so that the first point sets both corners. If no point arrives,
    // min.x is still above max.x and the zero box is returned.
    Bounds b{{inf, inf, inf}, {-inf, -inf, -inf}};
    const auto add = [&b](const Vec3& p) {
        b.min = min(b.min, p);
        b.max = max(b.max, p);
    };
    for (const Vec3& p : body_.points) add(p);
    for (const Wire& w : body_.wires)
        for (const Wire::Edge& e : w.edges)
            for (const Vec3& p : e.points) add(p);
    if (b.min.x > b.max.x) return {};
    return b;
}

namespace {

// Loops are summed with their signs, so a hole wound against its outer loop subtracts: 100 and −4
// give 96. The absolute value makes the overall winding irrelevant.
double profileArea(const Profile& profile) {
    double sum = 0;
    for (const Loop& loop : profile.loops) sum += loop.signedArea();
    return std::fabs(sum);
}

} // namespace

double Shape::area() const {
    double area = 0;
    for (const Face& f : body_.faces)
        if (f.profile) area += profileArea(*f.profile);
    const std::size_t count = body_.triangleCount();
    // Triangles of faces with a profile are skipped here, since their area is already in the sum.
    for (std::size_t t = 0; t < count; ++t)
        if (!body_.faces[body_.triFace[t]].profile) area += length(triangleNormal(t, body_.points, body_.tris)) / 2;
    return area;
}

// Scans all triangles on every call; faces() groups them once with trianglesByFace instead.
std::vector<int> Shape::triangles(int face) const {
    std::vector<int> out;
    if (body_.tris.size() < 3) return out;
    const std::size_t count = body_.triangleCount();
    for (std::size_t t = 0; t < count; ++t)
        if (body_.triFace[t] == std::uint32_t(face)) out.push_back(int(t));
    return out;
}

namespace {

Vec3 centroidOf(const Body& b, int t) {
    const std::size_t i = std::size_t(t) * 3;
    return (b.points[b.tris[i]] + b.points[b.tris[i + 1]] + b.points[b.tris[i + 2]]) / 3;
}

} // namespace

// The centroid is the mean of the triangle centroids weighted by area: areas 3 and 1 at x = 0 and
// x = 4 give x = 1.
std::optional<Shape::FaceSums> Shape::faceProperties(int face) const {
    const std::vector<int> tris = triangles(face);
    if (tris.empty()) return std::nullopt;
    FaceSums s;
    Vec3 weighted;
    for (int t : tris) {
        const Vec3 n = triangleNormal(std::size_t(t), body_.points, body_.tris);
        const double a = length(n) / 2;
        s.area += a;
        weighted += centroidOf(body_, t) * a;
        s.normalSum += n;
    }
    // A face whose triangles all have zero area falls back to its first corner, avoiding a
    // division by zero.
    s.centroid = s.area > 0 ? weighted / s.area : body_.points[body_.tris[std::size_t(tris[0]) * 3]];
    return s;
}

std::optional<Shape::FaceProps> Shape::propsOfFace(int face) const {
    if (face < 0 || face >= faceCount()) return std::nullopt;
    const auto sums = faceProperties(face);
    if (!sums) return std::nullopt;
    const Face& f = body_.faces[face];
    // A plane needs no search: its stored normal is used as it stands, without looking at
    // `flipped`.
    if (f.surface.is<Plane>())
        return FaceProps{sums->centroid, f.surface.get<Plane>().normal,
                         f.profile ? profileArea(*f.profile) : sums->area};
    const std::vector<int> tris = triangles(face);
    int nearest = tris[0];
    double best = std::numeric_limits<double>::infinity();
    // The centroid of a curved face may lie off the surface; for a full cylinder it is on the
    // axis, where no normal exists. The normal is therefore taken at the triangle centroid nearest
    // to it.
    for (int t : tris) {
        const double d = lengthSquared(centroidOf(body_, t) - sums->centroid);
        if (d < best) {
            best = d;
            nearest = t;
        }
    }
    Vec3 normal;
    if (const auto n = f.surface.normal(centroidOf(body_, nearest))) {
        normal = f.flipped ? -*n : *n;
    } else {
        // Without a surface normal, the nearest triangle's own normal is tried, then the sum over
        // the face, then plain z, so the caller gets a unit vector even for a collapsed face.
        const Vec3 tn = triangleNormal(std::size_t(nearest), body_.points, body_.tris);
        if (length(tn) > 0)
            normal = normalize(tn);
        else if (length(sums->normalSum) > 0)
            normal = normalize(sums->normalSum);
        else
            normal = {0, 0, 1};
    }
    return FaceProps{sums->centroid, normal, sums->area};
}

std::optional<Plane> Shape::plane(int face) const {
    if (face < 0 || face >= faceCount() || !body_.faces[face].surface.is<Plane>()) return std::nullopt;
    const auto sums = faceProperties(face);
    if (!sums) return std::nullopt;
    const Plane& stored = body_.faces[face].surface.get<Plane>();
    const Vec3 n = stored.normal, c = sums->centroid;
    const Vec3 un = n / length(n);
    // Crossing with z gives a horizontal x direction, but it shrinks to nothing as n nears z, so
    // steep normals use world x minus its part along n. Normal (1, 0, 0) gives (0, 1, 0), and (0,
    // 0, 1) gives (1, 0, 0).
    const Vec3 x = std::fabs(n.z) < 0.9 ? normalize(Vec3{-n.y, n.x, 0}) : normalize(Vec3{1, 0, 0} - n * n.x);
    return Plane{c - n * dot(c - stored.origin, n), un, x};
}

std::optional<Shape::CylinderProps> Shape::cylinder(int face) const {
    if (face < 0 || face >= faceCount() || !body_.faces[face].surface.is<Surface::Cylinder>()) return std::nullopt;
    const std::vector<int> tris = triangles(face);
    if (tris.empty()) return std::nullopt;
    const auto& c = body_.faces[face].surface.get<Surface::Cylinder>();
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (int t : tris)
        for (int k = 0; k < 3; ++k) {
            // Heights are measured along the axis from the stored origin. Corners between −2 and 5
            // move the origin by −2 along the axis and give length 7, which relies on a unit axis.
            const double s = dot(body_.points[body_.tris[std::size_t(t) * 3 + k]] - c.origin, c.axis);
            lo = std::fmin(lo, s);
            hi = std::fmax(hi, s);
        }
    return CylinderProps{c.origin + c.axis * lo, c.axis, c.radius, hi - lo};
}

std::optional<std::vector<Vec3>> Shape::points(int edge) const {
    if (edge < 0) return std::nullopt;
    const Topology& topo = topology();
    if (std::size_t(edge) < topo.edges.size()) return topo.edges[edge].points;
    // The rest of the number counts through the wires. With 12 topology edges and wires of 3 and 4
    // edges, number 16 leaves 4, then 1: the second edge of the second wire.
    std::size_t i = std::size_t(edge) - topo.edges.size();
    for (const Wire& w : body_.wires) {
        if (i < w.edges.size()) return w.edges[i].points;
        i -= w.edges.size();
    }
    return std::nullopt;
}

std::optional<Shape::Line> Shape::line(int edge) const {
    const auto pts = points(edge);
    if (!pts || pts->size() < 2) return std::nullopt;
    const Vec3 f = pts->front(), l = pts->back();
    const double len = distance(f, l);
    // A closed edge ends where it starts, so it has no direction and is no line. The negated
    // comparison also refuses NaN.
    if (!(len > 1e-12)) return std::nullopt;
    const Vec3 d = (l - f) / len;
    for (const Vec3& p : *pts) {
        const Vec3 r = p - f;
        if (!(length(r - d * dot(r, d)) <= 1e-7)) return std::nullopt;
    }
    return Line{f, d};
}

std::optional<Shape::EdgeProps> Shape::propsOfEdge(int edge) const {
    const auto pts = points(edge);
    if (!pts || pts->size() < 2) return std::nullopt;
    double total = 0;
    for (std::size_t i = 0; i + 1 < pts->size(); ++i) total += distance((*pts)[i], (*pts)[i + 1]);
    if (!(total > 1e-12)) return std::nullopt;
    double s = 0;
    for (std::size_t i = 0; i + 1 < pts->size(); ++i) {
        const Vec3 a = (*pts)[i], b = (*pts)[i + 1];
        const double l = distance(a, b);
        // Stops in the segment holding the half-way length. For segments of 1 and 3 the half is 2,
        // one third into the second. Zero-length segments are passed over because l is a divisor.
        if (l > 0 && total / 2 <= s + l) return EdgeProps{a + (b - a) * ((total / 2 - s) / l), (b - a) / l, total};
        s += l;
    }
    return std::nullopt; // unreachable for a finite polyline; NaN lengths end here
}

std::vector<ShapeRef> Shape::faces() const {
    std::vector<ShapeRef> out;
    if (body_.faces.empty()) return out;
    const auto byFace = trianglesByFace(body_);
    std::optional<DirectedEdgeFaces> edges; // built once, only when a plane face needs a profile
    out.reserve(body_.faces.size());
    for (std::size_t f = 0; f < body_.faces.size(); ++f) {
        Body sub = body_.subsetTriangles(byFace[f], std::vector<int>{int(f)});
        Face& face = sub.faces[0];
        if (face.surface.is<Plane>() && !face.profile) {
            if (!edges) edges = directedEdgeFaces(body_);
            // The profile is read from the whole body, using directed edges shared by all faces in
            // this loop, and stored on the subset's single face.
            face.profile = faceProfile(body_, int(f), byFace[f], *edges);
        }
        out.push_back(make(std::move(sub)));
    }
    return out;
}

// Voids are first assigned to their smallest enclosing solid, then each solid is cut out together
// with its voids. Open components, and voids with no solid around them, end up in no result.
std::vector<ShapeRef> Shape::solids() const {
    const Topology& topo = topology();
    std::vector<std::vector<int>> voidsOf(topo.components.size());
    for (std::size_t c = 0; c < topo.components.size(); ++c)
        if (topo.componentClosed[c] && topo.componentVolume[c] < 0)
            if (const auto outer = enclosingComponent(topo, int(c))) voidsOf[*outer].push_back(int(c));
    std::vector<ShapeRef> out;
    for (std::size_t c = 0; c < topo.components.size(); ++c) {
        if (!topo.componentClosed[c] || !(topo.componentVolume[c] > 0)) continue;
        std::vector<int> tris = topo.components[c];
        for (int v : voidsOf[c]) tris.insert(tris.end(), topo.components[v].begin(), topo.components[v].end());
        out.push_back(make(body_.subsetTriangles(tris)));
    }
    return out;
}

} // namespace TolvaKernel
