/*
 * Redraws a body's division into faces with two union-find passes over one triangle adjacency. The
 * first breaks each face that has come apart into edge-connected pieces and renumbers them; the
 * second joins neighbouring pieces lying on the same surface. Both rewrite only the face records
 * and triFace, so the adjacency stays valid from one pass to the next. Each pass ends with
 * refitFaces, so the second compares the surfaces as that call left them.
 */
#include "kernel/modelling/FaceMerging.h"

#include "kernel/core/DisjointSetsInternal.h"
#include "kernel/modelling/FaceRecognition.h"

#include <algorithm>
#include <numeric>

namespace TolvaKernel {

namespace {

/// Every face split into its edge-connected pieces, in canonical order within each old face.
void splitIntoPieces(Body& body, const std::vector<std::array<int64_t, 3>>& neighbours) {
    const size_t count = body.tris.size() / 3;
    SmallestRootSets<size_t> sets(count);
    for (size_t t = 0; t < count; ++t)
        for (const int64_t n : neighbours[t])
            if (n >= 0 && body.triFace[size_t(n)] == body.triFace[t]) sets.unite(t, size_t(n));
    // Pieces are numbered by their first triangle: if triangles 0, 1 and 2 have faces 5, 5 and 2
    // and none are joined, the pieces are 0, 1, 2 and oldFace is {5, 5, 2}. A face without
    // triangles gets no piece and drops out.
    std::vector<int64_t> pieceOfRoot(count, -1);
    std::vector<int64_t> piece(count);
    std::vector<uint32_t> oldFace;
    for (size_t t = 0; t < count; ++t) {
        const size_t root = sets.find(t);
        if (pieceOfRoot[root] < 0) {
            pieceOfRoot[root] = int64_t(oldFace.size());
            oldFace.push_back(body.triFace[t]);
        }
        piece[t] = pieceOfRoot[root];
    }
    const auto keys = faceOrderKeys(body.points, body.tris, piece, oldFace.size());
    std::vector<size_t> order(oldFace.size());
    std::iota(order.begin(), order.end(), size_t(0));
    // The old face number decides first and geometry only within one old face, so the example
    // above gives {2, 0, 1} or {2, 1, 0}.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (oldFace[a] != oldFace[b]) return oldFace[a] < oldFace[b];
        return precedes(keys[a], keys[b]);
    });
    std::vector<uint32_t> position(order.size());
    std::vector<Face> faces;
    faces.reserve(order.size());
    for (size_t j = 0; j < order.size(); ++j) {
        position[order[j]] = uint32_t(j);
        // Copied, not moved, because several pieces may take the same old record.
        faces.push_back(body.faces[oldFace[order[j]]]);
    }
    body.faces = std::move(faces);
    for (size_t t = 0; t < count; ++t) body.triFace[t] = position[size_t(piece[t])];
    body.refitFaces();
}

} // namespace

void unifyFaces(Body& body) {
    if (body.tris.size() < 3) return;
    const auto neighbours = halfEdgeIndex(body.tris);
    splitIntoPieces(body, neighbours);

    const size_t count = body.tris.size() / 3;
    SmallestRootSets<size_t> sets(body.faces.size());
    for (size_t t = 0; t < count; ++t)
        for (const int64_t n : neighbours[t]) {
            // Skips open edges, whose neighbour is -1, as well as the second sight of an edge
            // already met from the lower triangle.
            if (n <= int64_t(t)) continue;
            const size_t a = body.triFace[t], b = body.triFace[size_t(n)];
            // Joining is transitive: a chain of coinciding neighbours becomes one face although
            // its two ends are never compared.
            if (a == b || sets.find(a) == sets.find(b)) continue;
            if (body.faces[a].flipped == body.faces[b].flipped &&
                body.faces[a].surface.coincides(body.faces[b].surface, 1e-6))
                sets.unite(a, b);
        }
    std::vector<int64_t> position(body.faces.size(), -1);
    std::vector<Face> merged;
    for (size_t f = 0; f < body.faces.size(); ++f) {
        const size_t root = sets.find(f);
        if (position[root] < 0) {
            position[root] = int64_t(merged.size());
            merged.push_back(body.faces[root]);
        }
    }
    // With faces 0 to 3 and 3 joined to 1, the new numbers are 0, 1, 2, 1.
    for (auto& f : body.triFace) f = uint32_t(position[sets.find(f)]);
    body.faces = std::move(merged);
    body.refitFaces();
}

namespace Kernel {
ShapeRef unify(const Shape& shape) {
    Body body = shape.body();
    unifyFaces(body);
    return Shape::make(std::move(body));
}
} // namespace Kernel

} // namespace TolvaKernel
