/*
 * Joins, maps and cuts triangle bodies, and brings their faces back in line with the triangles.
 * Corners in `tris` index `points`, and `triFace` holds one index into `faces` per triangle, so
 * whatever joins or drops points or faces here must renumber both. Picking by face only selects
 * triangles and leaves the copying to the triangle version. Wires are joined and mapped along with
 * the body, but the subsets come out without them.
 */
#include "kernel/core/Body.h"

#include "kernel/core/GeometryInternal.h"
#include "kernel/core/Parallel.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace TolvaKernel {

void Body::append(const Body& other) {
    // Both bases must be read before anything is inserted, as they are the shift for the new
    // indices: appended to a body of 8 points, corner 2 becomes 10.
    const auto pointBase = static_cast<std::uint32_t>(points.size());
    const auto faceBase = static_cast<std::uint32_t>(faces.size());
    points.insert(points.end(), other.points.begin(), other.points.end());
    // Inserting grows the arrays geometrically; reserving the exact size here would copy them
    // whole on every append and make a compound of many bodies quadratic.
    const size_t firstTri = tris.size(), firstTriFace = triFace.size();
    tris.insert(tris.end(), other.tris.begin(), other.tris.end());
    for (size_t i = firstTri; i < tris.size(); ++i) tris[i] += pointBase;
    triFace.insert(triFace.end(), other.triFace.begin(), other.triFace.end());
    for (size_t i = firstTriFace; i < triFace.size(); ++i) triFace[i] += faceBase;
    faces.insert(faces.end(), other.faces.begin(), other.faces.end());
    wires.insert(wires.end(), other.wires.begin(), other.wires.end());
}

Body Body::transformed(const Affine& a) const {
    Body out;
    out.points.reserve(points.size());
    for (const Vec3& p : points) out.points.push_back(a.apply(p));
    out.tris = tris;
    // A reflection turns the winding inwards; swapping two corners turns it back.
    if (a.linear.determinant() < 0) reverseWinding(out.tris);
    out.triFace = triFace;
    out.faces.reserve(faces.size());
    for (const Face& f : faces)
        out.faces.push_back(
            {f.surface.transformed(a), f.flipped, f.profile ? std::optional(f.profile->transformed(a)) : std::nullopt});
    const bool similar = a.isSimilarity();
    const double scale = a.scale();
    out.wires.reserve(wires.size());
    for (const Wire& w : wires) {
        Wire mapped;
        mapped.edges.reserve(w.edges.size());
        for (const Wire::Edge& e : w.edges) {
            Wire::Edge m;
            m.points.reserve(e.points.size());
            for (const Vec3& p : e.points) m.points.push_back(a.apply(p));
            m.kind = e.kind;
            // A circle stays a circle only under a similarity. Any other map may stretch it into
            // an ellipse, so the edge becomes free and is described by its mapped points alone.
            if (e.kind.is<Wire::Kind::Arc>()) {
                const auto& arc = e.kind.get<Wire::Kind::Arc>();
                m.kind = similar ? Wire::Kind::arc(a.apply(arc.center), normalize(a.applyDirection(arc.axis)),
                                                   arc.radius * scale)
                                 : Wire::Kind::free();
            }
            mapped.edges.push_back(std::move(m));
        }
        out.wires.push_back(std::move(mapped));
    }
    return out;
}

// Face `list[i]` becomes face i of the result, so the list sets the new order, and a listed face
// is kept even when it has no triangles. The indices must be in range, which only the assert
// checks.
Body Body::subsetFaces(const std::vector<int>& list) const {
    std::vector<int> map(faces.size(), -1);
    for (std::size_t i = 0; i < list.size(); ++i) {
        assert(list[i] >= 0 && std::size_t(list[i]) < faces.size());
        map[list[i]] = int(i);
    }
    std::vector<int> keep;
    const std::size_t count = triangleCount();
    for (std::size_t t = 0; t < count; ++t)
        if (map[triFace[t]] >= 0) keep.push_back(int(t));
    return subsetTriangles(keep, list);
}

// Without a face list, the faces the triangles use are kept in their old order. With one,
// triangles on faces outside the list are dropped.
Body Body::subsetTriangles(const std::vector<int>& triangles, const std::optional<std::vector<int>>& faceList) const {
    std::vector<int> list;
    if (faceList) {
        list = *faceList;
    } else {
        std::vector<char> used(faces.size(), 0);
        for (int t : triangles) used[triFace[t]] = 1;
        for (std::size_t f = 0; f < used.size(); ++f)
            if (used[f]) list.push_back(int(f));
    }
    Body out;
    std::vector<int> map(faces.size(), -1);
    out.faces.reserve(list.size());
    // If a face is listed twice, both copies are made but the later one gets all its triangles.
    for (std::size_t i = 0; i < list.size(); ++i) {
        out.faces.push_back(faces[list[i]]);
        map[list[i]] = int(i);
    }
    // Counting sort of the kept triangles by their new face, each group in the given order.
    std::vector<std::size_t> start(list.size() + 1, 0);
    // Counts go one slot further on, so that the running sum leaves in `start[f]` where group f
    // begins. Triangles on new faces 1, 0, 1 give 0, 1, 2, then 0, 1, 3, and come out as second,
    // first, third.
    for (int t : triangles)
        if (map[triFace[t]] >= 0) ++start[map[triFace[t]] + 1];
    for (std::size_t f = 0; f < list.size(); ++f) start[f + 1] += start[f];
    std::vector<int> order(start.back());
    std::vector<std::size_t> next(start.begin(), start.end() - 1);
    for (int t : triangles)
        if (map[triFace[t]] >= 0) order[next[map[triFace[t]]]++] = t;

    // A point is copied when a kept triangle first uses it. Unused points drop out, and triangles
    // that shared a point still share it.
    std::vector<std::int64_t> pointMap(points.size(), -1);
    out.tris.reserve(order.size() * 3);
    out.triFace.reserve(order.size());
    for (int t : order) {
        for (int k = 0; k < 3; ++k) {
            const std::uint32_t p = tris[std::size_t(t) * 3 + k];
            if (pointMap[p] < 0) {
                pointMap[p] = std::int64_t(out.points.size());
                out.points.push_back(points[p]);
            }
            out.tris.push_back(std::uint32_t(pointMap[p]));
        }
        out.triFace.push_back(std::uint32_t(map[triFace[t]]));
    }
    return out;
}

namespace {

/// Triangles per task of refitFaces' normal searches.
constexpr std::size_t refitGrain = 4096;

// The normal is left unscaled: its length is twice the triangle's area, which serves as the weight
// in the sums of refitFaces.
struct TriangleCorners {
    Vec3 p0, p1, p2;
    Vec3 normal() const { return cross(p1 - p0, p2 - p0); }
    Vec3 centroid() const { return (p0 + p1 + p2) / 3; }
};

TriangleCorners corners(const Body& b, std::size_t t) {
    return {b.points[b.tris[t * 3]], b.points[b.tris[t * 3 + 1]], b.points[b.tris[t * 3 + 2]]};
}

} // namespace

// Works in two passes: the triangles are summed up per face, then each face is corrected from its
// sums. Points and triangles are only read, so the winding decides and the faces follow it.
void Body::refitFaces() {
    struct Sums {
        Vec3 n, c;
        double w = 0, d = 0;
    };
    std::vector<Sums> sums(faces.size());
    const std::size_t count = triangleCount();
    // How far each triangle on a curved face turns along the surface's normal at its centre. Each
    // normal takes a search on a free-form surface, so they are found side by side, then summed
    // below in the triangles' order: the sums do not depend on the threads.
    std::vector<double> along;
    if (std::any_of(faces.begin(), faces.end(), [](const Face& f) { return !f.surface.is<Plane>(); })) {
        // Triangles on planes, those without area and those where the surface gives no normal keep
        // 0 and so have no say in the face's direction.
        along.assign(count, 0);
        parallelChunks(count, refitGrain, [&](std::size_t begin, std::size_t end) {
            for (std::size_t t = begin; t < end; ++t) {
                const Surface& surface = faces[triFace[t]].surface;
                if (surface.is<Plane>()) continue;
                const TriangleCorners tc = corners(*this, t);
                const Vec3 n = tc.normal();
                if (lengthSquared(n) > 0)
                    if (const auto sn = surface.normal(tc.centroid())) along[t] = dot(n, *sn);
            }
        });
    }
    CancellationPoll poll;
    for (std::size_t t = 0; t < count; ++t) {
        poll();
        const TriangleCorners tc = corners(*this, t);
        Sums& s = sums[triFace[t]];
        const Vec3 n = tc.normal();
        const double w = length(n);
        const Vec3 centroid = tc.centroid();
        s.n += n;
        s.w += w;
        s.c += centroid * w;
        if (!along.empty()) s.d += along[t];
    }
    for (std::size_t f = 0; f < faces.size(); ++f) {
        Face& face = faces[f];
        const Sums& s = sums[f];
        if (face.surface.is<Plane>()) {
            // A plane without triangles, or whose triangle normals cancel out, stays as it was,
            // its flag included.
            if (!(lengthSquared(s.n) > 0)) continue;
            const Plane& old = face.surface.get<Plane>();
            const Vec3 c = s.w > 0 ? s.c / s.w : old.origin;
            const Vec3 u = normalize(s.n);
            // The plane keeps its old tilt and takes only the sign from the triangles: an old
            // normal of (0, 0, 1) over triangles facing down becomes (0, 0, -1). The direction
            // then lies in the normal itself, which is why `flipped` is cleared.
            const Vec3 n = normalize(dot(old.normal, u) < 0 ? -old.normal : old.normal);
            const Vec3 x = old.xDir - u * dot(old.xDir, u);
            const Vec3 xDir = length(x) < 1e-9 ? perpendicularDirection(u) : normalize(x);
            // The origin moves to the triangles' weighted centre, dropped onto the old plane: with
            // normal (0, 0, 1) and old origin (0, 0, 5), a centre of (2, 3, 5.1) gives (2, 3, 5).
            face.surface = Surface::plane({c - n * dot(n, c - old.origin), n, xDir});
            face.flipped = false;
        } else if (face.surface.is<Surface::Mesh>()) {
            face.flipped = false;
        } else {
            // Large triangles outweigh small ones here, so a few slivers turned the wrong way do
            // not flip a curved face.
            face.flipped = s.d < 0;
        }
    }
}

// Adds up the signed tetrahedra between each triangle and the world origin. For triangles that do
// not close, the sum depends on where that origin lies.
double Body::signedVolume(const std::vector<int>& triangles) const {
    double sum = 0;
    for (int t : triangles) {
        const TriangleCorners tc = corners(*this, std::size_t(t));
        sum += dot(tc.p0, cross(tc.p1, tc.p2));
    }
    return sum / 6;
}

std::vector<Vec3> chainPolylines(const std::vector<Wire::Edge>& edges) {
    std::vector<Vec3> out;
    bool first = true;
    for (const Wire::Edge& e : edges) {
        if (e.points.empty()) continue;
        // Each later edge is taken to start where the one before ended, so its first point is
        // skipped: edges of 3, 0 and 4 points give 6.
        out.insert(out.end(), e.points.begin() + (first ? 0 : 1), e.points.end());
        first = false;
    }
    return out;
}

// Only the gap between the very first and very last point is measured; the joints between edges
// are not looked at.
bool isClosedChain(const std::vector<Wire::Edge>& edges) {
    if (edges.empty() || edges.front().points.empty() || edges.back().points.empty()) return false;
    return distance(edges.front().points.front(), edges.back().points.back()) < 1e-7;
}

} // namespace TolvaKernel
