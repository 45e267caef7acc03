/*
 * Turns a shape into a mesh with float positions and normals, triangle ranges per face and a
 * polyline per edge. When a finer deflection is asked for than the body was built with, triangles
 * are first split towards their true surfaces, pass by pass, and the mesh is read from a temporary
 * shape of the refined body. Otherwise the body's own triangles are used directly.
 */
#include "kernel/core/EdgeMapInternal.h"
#include "kernel/core/Kernel.h"
#include "kernel/core/Mesh.h"
#include "kernel/core/TessellationInternal.h"

#include <limits>

namespace TolvaKernel {
namespace {

// Marks an edge without a split point, and in meshOfBody a vertex no face has numbered yet, so
// real point and face numbers must stay below it.
constexpr std::uint32_t unsplit = std::numeric_limits<std::uint32_t>::max();
/// Vertices per task of a face's normal searches.
constexpr std::size_t normalGrain = 4096;

Vec3f toFloat(const Vec3& v) { return {float(v.x), float(v.y), float(v.z)}; }

// Writes the triangles that replace (r0, r1, r2) given the split points m[i] of edge i (ri → ri+1).
void splitTriangle(const std::uint32_t r[3], const std::uint32_t m[3], const std::vector<Vec3>& points,
                   std::vector<std::uint32_t>& out) {
    // All branches keep the winding of the original triangle, so normals do not turn over.
    const int splits = (m[0] != unsplit) + (m[1] != unsplit) + (m[2] != unsplit);
    const auto emit = [&out](std::uint32_t a, std::uint32_t b, std::uint32_t c) { out.insert(out.end(), {a, b, c}); };
    if (splits == 0) {
        emit(r[0], r[1], r[2]);
    } else if (splits == 1) {
        // Edge i is the split one; the triangle is cut from its split point to the opposite
        // corner.
        const int i = m[0] != unsplit ? 0 : (m[1] != unsplit ? 1 : 2);
        emit(r[i], m[i], r[(i + 2) % 3]);
        emit(m[i], r[(i + 1) % 3], r[(i + 2) % 3]);
    } else if (splits == 2) {
        const int j = m[0] == unsplit ? 0 : (m[1] == unsplit ? 1 : 2);
        const std::uint32_t L = r[j], G = r[(j + 1) % 3], K = r[(j + 2) % 3];
        const std::uint32_t I = m[(j + 1) % 3], J = m[(j + 2) % 3];
        emit(I, K, J);
        // The remaining quad L, G, I, J along its shorter diagonal.
        if (distance(points[L], points[I]) < distance(points[G], points[J])) {
            emit(L, G, I);
            emit(L, I, J);
        } else {
            emit(L, G, J);
            emit(G, I, J);
        }
    } else {
        // Three corner triangles and one in the middle.
        emit(r[0], m[0], m[2]);
        emit(m[0], r[1], m[1]);
        emit(m[2], m[1], r[2]);
        emit(m[0], m[1], m[2]);
    }
}

Mesh meshOfBody(const Shape& shape) {
    const Body& body = shape.body();
    Mesh mesh;
    const std::size_t triCount = body.triangleCount();
    std::vector<std::vector<std::uint32_t>> byFace(body.faces.size());
    // Grouping makes the triangles of a face contiguous in the mesh, in their body order.
    for (std::size_t t = 0; t < triCount; ++t) byFace[body.triFace[t]].push_back(std::uint32_t(t));

    mesh.indices.reserve(triCount * 3);
    mesh.faceTriangleStart.reserve(body.faces.size() + 1);
    // Face-local vertex numbers; `owner` says which face last numbered a body vertex.
    std::vector<std::uint32_t> local(body.points.size()), owner(body.points.size(), unsplit);
    std::vector<std::uint32_t> faceVertices;
    std::vector<Vec3> accumulated;
    std::uint32_t triangles = 0;
    for (std::size_t f = 0; f < body.faces.size(); ++f) {
        mesh.faceTriangleStart.push_back(triangles);
        const auto base = std::uint32_t(mesh.positions.size());
        faceVertices.clear();
        accumulated.clear();
        for (std::uint32_t t : byFace[f]) {
            const Vec3 n = triangleNormal(t, body.points, body.tris);
            for (int k = 0; k < 3; ++k) {
                const std::uint32_t v = body.tris[std::size_t(t) * 3 + k];
                // Vertices are numbered afresh for each face, so faces meeting at an edge keep
                // their own normals: a cube's 8 points become 24 vertices. Comparing the owner
                // avoids clearing the arrays between faces.
                if (owner[v] != std::uint32_t(f)) {
                    owner[v] = std::uint32_t(f);
                    local[v] = std::uint32_t(faceVertices.size());
                    faceVertices.push_back(v);
                    accumulated.push_back({});
                }
                // The summed normals are weighted by area, and serve only where the surface gives
                // no normal.
                accumulated[local[v]] += n;
                mesh.indices.push_back(base + local[v]);
            }
            ++triangles;
        }
        const Face& face = body.faces[f];
        // A free-form surface's normal takes a search per vertex: found side by side.
        const std::size_t first = mesh.normals.size();
        // The space is made before the parallel part, so tasks write to separate slots and the
        // array does not move under them.
        mesh.normals.resize(first + faceVertices.size());
        parallelChunks(faceVertices.size(), normalGrain, [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i) {
                Vec3 normal;
                if (face.surface.is<Plane>()) {
                    normal = face.surface.get<Plane>().normal;
                } else if (const auto n = face.surface.normal(body.points[faceVertices[i]])) {
                    normal = face.flipped ? -*n : *n;
                } else {
                    const double l = length(accumulated[i]);
                    normal = l > 0 ? accumulated[i] / l : Vec3{0, 0, 1};
                }
                mesh.normals[first + i] = toFloat(normal);
            }
        });
        for (const std::uint32_t v : faceVertices) mesh.positions.push_back(toFloat(body.points[v]));
    }
    // The closing entry lets the triangles of face f be read as the range from entry f to f + 1.
    // Faces of 2 and 3 triangles give 0, 2, 5; edgeStart works the same way.
    mesh.faceTriangleStart.push_back(triangles);

    const int edges = shape.edgeCount();
    mesh.edgeStart.reserve(std::size_t(edges) + 1);
    for (int e = 0; e < edges; ++e) {
        // The start is recorded even if the edge yields no points, leaving an empty range, so edge
        // numbers match the shape's.
        mesh.edgeStart.push_back(std::uint32_t(mesh.edgePoints.size()));
        if (const auto pts = shape.points(e))
            for (const Vec3& p : *pts) mesh.edgePoints.push_back(toFloat(p));
    }
    mesh.edgeStart.push_back(std::uint32_t(mesh.edgePoints.size()));
    return mesh;
}

} // namespace

// Split points are fixed per shared edge before any triangle is rebuilt, so the triangles on both
// sides use the same new point and no crack opens.
Body refineTowardsSurfaces(const Body& input, std::size_t budget, double deflection) {
    Body body = input;
    for (int pass = 0; pass < 8; ++pass) {
        const std::size_t triCount = body.triangleCount();
        // A pass can at most quadruple the triangles, so checking beforehand keeps the result
        // below the budget. With 4,000,000, a body of 1,000,000 triangles is left as it is.
        if (4 * triCount >= budget) break;
        std::uint32_t groupCount = 0;
        const std::vector<std::uint32_t> group = edgeGroupsOf(body, groupCount);
        // The faces on either side of each edge (the second −1 while only one is known).
        std::vector<std::uint32_t> edgeFrom(groupCount), edgeTo(groupCount);
        std::vector<std::int64_t> faceA(groupCount, -1), faceB(groupCount, -1);
        for (std::size_t e = 0; e < group.size(); ++e) {
            const std::uint32_t g = group[e];
            const std::int64_t f = body.triFace[e / 3];
            if (faceA[g] < 0) {
                faceA[g] = f;
                edgeFrom[g] = body.tris[e];
                // The next corner of the same triangle, wrapping at the third: e = 5 runs from
                // entry 5 to entry 3.
                edgeTo[g] = body.tris[e - e % 3 + (e % 3 + 1) % 3];
            } else if (faceB[g] < 0) {
                faceB[g] = f;
            }
        }
        std::vector<std::uint32_t> splitPoint(groupCount, unsplit);
        bool anySplit = false;
        for (std::uint32_t g = 0; g < groupCount; ++g) {
            const Vec3 m = (body.points[edgeFrom[g]] + body.points[edgeTo[g]]) / 2;
            Vec3 sum;
            int found = 0;
            // The target is the mean of the closest points on the curved faces beside the edge.
            // Planes are left out, so a cylinder's rim follows the cylinder. An edge inside one
            // face counts that face twice, which leaves the mean unchanged.
            for (const std::int64_t f : {faceA[g], faceB[g]}) {
                if (f < 0) continue;
                const Surface& s = body.faces[f].surface;
                if (s.is<Plane>()) continue;
                if (const auto c = s.closestPoint(m)) {
                    sum += *c;
                    ++found;
                }
            }
            if (found == 0) continue;
            const Vec3 c = sum / found;
            if (!(deflection < distance(c, m))) continue;
            splitPoint[g] = std::uint32_t(body.points.size());
            body.points.push_back(c);
            anySplit = true;
        }
        if (!anySplit) break;
        std::vector<std::uint32_t> tris, triFace;
        tris.reserve(body.tris.size() * 2);
        triFace.reserve(body.triFace.size() * 2);
        for (std::size_t t = 0; t < triCount; ++t) {
            const std::uint32_t r[3] = {body.tris[t * 3], body.tris[t * 3 + 1], body.tris[t * 3 + 2]};
            const std::uint32_t m[3] = {splitPoint[group[t * 3]], splitPoint[group[t * 3 + 1]],
                                        splitPoint[group[t * 3 + 2]]};
            const std::size_t before = tris.size();
            splitTriangle(r, m, body.points, tris);
            // The pieces inherit the face of the triangle they replace, one entry per new
            // triangle.
            triFace.insert(triFace.end(), (tris.size() - before) / 3, body.triFace[t]);
        }
        // Points were only appended during the pass, so the old corner numbers in the new list
        // still hold.
        body.tris = std::move(tris);
        body.triFace = std::move(triFace);
    }
    return body;
}

namespace Kernel {

Mesh mesh(const Shape& shape, double linearDeflection, double /*angularDeflection*/, bool fresh) {
    const Body& body = shape.body();
    const bool curved =
        std::any_of(body.faces.begin(), body.faces.end(), [](const Face& f) { return !f.surface.is<Plane>(); });
    // Refining pays only if the request is clearly finer than the chord tolerance, the factor
    // keeping an equal value out, and if some face is not plane. The temporary shape works out its
    // own topology, so the edge polylines come from the refined triangles as well.
    if (fresh && linearDeflection < 0.999 * tolerance().chord && curved)
        return meshOfBody(Shape(refineTowardsSurfaces(body, 4'000'000, linearDeflection)));
    return meshOfBody(shape);
}

} // namespace Kernel
} // namespace TolvaKernel
