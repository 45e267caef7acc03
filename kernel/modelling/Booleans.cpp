/*
 * Sorts bodies by kind, refuses what a boolean cannot take, and turns the mesh engine's answer
 * back into a body with faces. An operation hands its operands to the engine as a list, checks the
 * status, and passes the same list to bodyFromGeoMesh, which uses positions in it to find the
 * source faces. Joins, cuts and intersections compare bounding boxes first and answer without the
 * engine where the boxes keep apart. A rank travels alongside: it is set to sound at the start, so
 * paths that never reach the engine still report a defined value.
 */
#include "kernel/modelling/Booleans.h"

#include "kernel/core/KernelError.h"
#include "kernel/core/Parallel.h"
#include "kernel/core/Shape.h"
#include "kernel/geo/GeoBooleanInternal.h"
#include "kernel/geo/GeoOwned.h"
#include "kernel/modelling/FaceMerging.h"
#include "kernel/modelling/OpenFaces.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace TolvaKernel {

namespace {

const char* label(BooleanOp op) {
    switch (op) {
    case BooleanOp::fuse: return "Join";
    case BooleanOp::cut: return "Cut";
    case BooleanOp::common: return "Intersect";
    }
    return "Join";
}

// These numbers are what rankedBoolean receives as its operation, so they are spelled out here and
// do not depend on the order of the enum.
int geoCode(BooleanOp op) {
    switch (op) {
    case BooleanOp::fuse: return 0;
    case BooleanOp::cut: return 1;
    case BooleanOp::common: return 2;
    }
    return 0;
}

bool hasTriangles(const Body& body) { return body.tris.size() >= 3; }

/// What a body is made of, as far as booleans care.
enum class BodyKind { empty, path, sheet, solid, solidWithOpenFaces };

// Wires decide first, so a body with both wires and triangles counts as a path. The topology is
// built only after the two cheap tests, and its per-component closed flags tell a sheet (none
// closed) from a solid (all closed) and from a mixture.
BodyKind kindOf(const Body& body) {
    if (!body.wires.empty()) return BodyKind::path;
    if (!hasTriangles(body)) return BodyKind::empty;
    const auto closed = Topology::make(body).componentClosed;
    if (std::none_of(closed.begin(), closed.end(), [](bool c) { return c; })) return BodyKind::sheet;
    if (std::all_of(closed.begin(), closed.end(), [](bool c) { return c; })) return BodyKind::solid;
    return BodyKind::solidWithOpenFaces;
}

// Empty bodies pass as well as solids; callers handle the empty case themselves.
void requireClosedSolid(BodyKind kind) {
    if (kind == BodyKind::path) throw KernelError(KernelError::Kind::input, "Booleans need solids, not paths");
    if (kind == BodyKind::sheet || kind == BodyKind::solidWithOpenFaces)
        throw KernelError(KernelError::Kind::input, "Booleans need closed solids, not open faces");
}

/// Whether two boxes overlap, each grown by `slack`.
bool overlap(const Box& a, const Box& b, double slack) {
    // Boxes that merely touch count as overlapping, even with a slack of 0. The comparisons are
    // negated as a whole, so the inverted infinite box of a body without points fails them and
    // overlaps nothing.
    for (int i = 0; i < 3; ++i)
        if (!(b.max[i] + slack >= a.min[i] && a.max[i] + slack >= b.min[i])) return false;
    return true;
}

/// Throws a `kernel` error "<label> failed: <engine text>" unless the engine call succeeded, or
/// Cancelled where the call stopped because the caller's cancellation was cancelled (the engine's
/// C interface reports that as a failure like any other).
void requireSuccess(int status, const char* what, const char* err) {
    if (status == 0) return;
    checkCancelled();
    throw KernelError(KernelError::Kind::kernel, std::string(what) + " failed: " + err);
}

/// Whether the boxes of any two bodies overlap or come within 1e-6.
bool anyBoxesOverlap(const std::vector<const Body*>& bodies) {
    std::vector<Box> boxes;
    boxes.reserve(bodies.size());
    for (const Body* body : bodies) boxes.push_back(bounds(body->points));
    // Compares each pair once and stops at the first hit; the cost grows with the square of the
    // number of bodies.
    for (size_t i = 0; i < boxes.size(); ++i)
        for (size_t j = i + 1; j < boxes.size(); ++j)
            if (overlap(boxes[i], boxes[j], 1e-6)) return true;
    return false;
}

/// The union of closed solids given by reference; `rank` as booleanBodies.
Body fuseSolidBodies(const std::vector<const Body*>& bodies, ResultRank* rank) {
    if (rank) *rank = ResultRank::sound;
    std::vector<const Body*> kept;
    for (const Body* body : bodies) {
        const BodyKind kind = kindOf(*body);
        requireClosedSolid(kind);
        // After the check only solids and empty bodies are left, and the empty ones are dropped
        // here so that the engine gets none.
        if (kind == BodyKind::solid) kept.push_back(body);
    }
    if (kept.empty()) return Body{};
    if (kept.size() == 1) return *kept.front();
    char err[256] = {};
    geo::MeshOutPtr out;
    const int status = withGeoMeshes(kept, [&](const std::vector<GeoMeshIn>& meshes) {
        return geo::rankedUnionAll(meshes.data(), uint32_t(kept.size()), out.receive(), err, rank);
    });
    requireSuccess(status, "Join", err);
    // Operand numbers in the result count within `kept`, not `bodies`; passing the unfiltered list
    // would give faces the wrong surfaces once an empty body had been skipped.
    return bodyFromGeoMesh(*out, kept);
}

} // namespace

Box bounds(const std::vector<Vec3>& points) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    Box box{{inf, inf, inf}, {-inf, -inf, -inf}};
    for (const Vec3& p : points) {
        box.min = min(box.min, p);
        box.max = max(box.max, p);
    }
    return box;
}

bool boxesOverlap(const std::vector<Body>& bodies) {
    std::vector<const Body*> list;
    for (const Body& body : bodies) list.push_back(&body);
    return anyBoxesOverlap(list);
}

bool isOpenFaceBody(const Body& body) { return kindOf(body) == BodyKind::sheet; }

void checkClosedSolid(const Body& body) { requireClosedSolid(kindOf(body)); }

Body booleanBodies(const Body& a, const Body& b, BooleanOp op, ResultRank* rank) {
    if (rank) *rank = ResultRank::sound;
    const BodyKind kindA = kindOf(a), kindB = kindOf(b);
    // This must come before the two checks below, which would refuse a sheet. The rank is not
    // handed on, so it stays sound on this path.
    if (kindA == BodyKind::sheet || kindB == BodyKind::sheet) return openFaceBoolean(a, b, op);
    requireClosedSolid(kindA);
    requireClosedSolid(kindB);
    if (hasTriangles(a) && hasTriangles(b)) {
        // With no slack, solids that share just a face or an edge still go to the engine, while
        // solids a hair apart are answered below without it.
        if (overlap(bounds(a.points), bounds(b.points), 0)) {
            char err[256] = {};
            geo::MeshOutPtr out;
            const int status = withGeoMeshes({&a, &b}, [&](const std::vector<GeoMeshIn>& meshes) {
                return geo::rankedBoolean(&meshes[0], &meshes[1], geoCode(op), out.receive(), err, rank);
            });
            requireSuccess(status, label(op), err);
            return bodyFromGeoMesh(*out, {&a, &b});
        }
        // The boxes are apart here: a join is both triangle sets side by side, a cut leaves the
        // first body as it was, and an intersection is empty.
        if (op == BooleanOp::fuse) {
            Body joined = a;
            joined.append(b);
            return joined;
        }
        return op == BooleanOp::cut ? a : Body{};
    }
    // At least one body has no triangles here. A join gives the other one (or an empty body when
    // both are empty), a cut gives the first whether or not it is empty, and nothing can be
    // common.
    switch (op) {
    case BooleanOp::fuse: return hasTriangles(a) ? a : b;
    case BooleanOp::cut: return a;
    case BooleanOp::common: return Body{};
    }
    return a;
}

void rememberUncrossed(const Body& body) {
    withGeoMeshes({&body}, [](const std::vector<GeoMeshIn>& meshes) {
        geo::rememberUncrossed(meshes[0]);
        return 0;
    });
}

Body fuseSolids(const std::vector<Body>& bodies, ResultRank* rank) {
    std::vector<const Body*> list;
    for (const Body& body : bodies) list.push_back(&body);
    return fuseSolidBodies(list, rank);
}

// Goes straight to the engine, with no test of kinds or boxes, and reports a failure as a failed
// offset.
Body minkowskiBodies(const Body& a, const Body& b, bool sum, ResultRank* rank) {
    if (rank) *rank = ResultRank::sound;
    char err[256] = {};
    geo::MeshOutPtr out;
    const int status = withGeoMeshes({&a, &b}, [&](const std::vector<GeoMeshIn>& meshes) {
        return geo::rankedMinkowski(&meshes[0], &meshes[1], sum ? 1 : 0, out.receive(), err, rank);
    });
    requireSuccess(status, "Offset", err);
    return bodyFromGeoMesh(*out, {&a, &b});
}

Body bodyFromGeoMesh(const GeoMeshOut& mesh, const std::vector<const Body*>& sources) {
    Body body;
    if (mesh.triCount == 0) return body;
    body.points.reserve(mesh.vertCount);
    for (uint32_t v = 0; v < mesh.vertCount; ++v)
        body.points.push_back({mesh.xyz[3 * v], mesh.xyz[3 * v + 1], mesh.xyz[3 * v + 2]});
    body.tris.assign(mesh.tris, mesh.tris + size_t(mesh.triCount) * 3);

    std::vector<uint64_t> keys(mesh.triCount);
    // Operand and face are packed into one number, operand in the upper 32 bits, so sorting orders
    // faces by operand and then by face. Triangles with (1,2), (0,3), (1,2) give the distinct list
    // (0,3), (1,2) and the face indices 1, 0, 1.
    for (uint32_t t = 0; t < mesh.triCount; ++t) keys[t] = (uint64_t(mesh.origin[t]) << 32) | mesh.faceIDs[t];
    std::vector<uint64_t> distinct = keys;
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    body.triFace.reserve(mesh.triCount);
    for (const uint64_t key : keys)
        body.triFace.push_back(uint32_t(std::lower_bound(distinct.begin(), distinct.end(), key) - distinct.begin()));
    body.faces.reserve(distinct.size());
    for (const uint64_t key : distinct) {
        const size_t operand = key >> 32, face = key & 0xffffffffu;
        // An operand or face number outside the sources gets a plain mesh face instead of reading
        // past the lists.
        if (operand < sources.size() && face < sources[operand]->faces.size()) {
            const Face& source = sources[operand]->faces[face];
            body.faces.push_back(Face{source.surface, source.flipped, std::nullopt});
        } else {
            body.faces.push_back(Face{Surface::mesh(), false, std::nullopt});
        }
    }
    // Slivers go first, so that faces are unified over the triangles that stay.
    body = dropSliverComponents(body);
    unifyFaces(body);
    return body;
}

Body dropSliverComponents(const Body& body) {
    const Topology topology = Topology::make(body);
    // With a single component nothing can be dropped without emptying the body.
    if (topology.components.size() < 2) return body;
    std::vector<int> kept;
    for (size_t c = 0; c < topology.components.size(); ++c) {
        // The volume is taken about the component's own first point: about the origin, far-off
        // coordinates leave a rounding residue that a collapsed piece's tiny area cannot outweigh.
        const Vec3 base = body.points[body.tris[3 * size_t(topology.components[c][0])]];
        double area = 0, volume = 0;
        for (const auto t : topology.components[c]) {
            area += length(triangleNormal(size_t(t), body.points, body.tris)) / 2;
            const Vec3 p0 = body.points[body.tris[3 * size_t(t)]] - base,
                       p1 = body.points[body.tris[3 * size_t(t) + 1]] - base,
                       p2 = body.points[body.tris[3 * size_t(t) + 2]] - base;
            // Signed volume of the tetrahedron from the base point to the triangle; over a closed
            // component the terms add up to the enclosed volume.
            volume += dot(p0, cross(p1, p2)) / 6;
        }
        // The size of the volume counts, not its sign, so an inward-wound cavity is kept like an
        // outer shell. A plate of 10 by 10 has an area of about 200, giving a limit of 2e-5, so it
        // stays when thicker than about 2e-7.
        if (1e-7 * area < std::fabs(volume))
            for (const auto t : topology.components[c]) kept.push_back(int(t));
    }
    const size_t count = body.tris.size() / 3;
    if (kept.empty() || kept.size() == count) return body;
    // Triangles were collected component by component; sorting restores their order in the body.
    std::sort(kept.begin(), kept.end());
    std::vector<int> allFaces(body.faces.size());
    std::iota(allFaces.begin(), allFaces.end(), 0);
    return body.subsetTriangles(kept, allFaces);
}

namespace Kernel {

ShapeRef boolean(const Shape& a, const Shape& b, BooleanOp op) {
    ResultRank rank = ResultRank::sound;
    Body body = booleanBodies(a.body(), b.body(), op, &rank);
    return Shape::make(std::move(body), rank);
}

ShapeRef fuseAll(const std::vector<ShapeRef>& shapes) {
    if (shapes.empty()) throw KernelError(KernelError::Kind::input, "Nothing to join.");
    if (shapes.size() == 1) return shapes.front();
    std::vector<const Body*> bodies;
    for (const auto& shape : shapes) bodies.push_back(&shape->body());
    // Shapes that keep apart skip the closed-solid check too: a sheet is gathered here, but
    // refused by the fusing below when any boxes meet.
    if (!anyBoxesOverlap(bodies)) return compound(shapes);
    ResultRank rank = ResultRank::sound;
    Body body = fuseSolidBodies(bodies, &rank);
    return Shape::make(std::move(body), rank);
}

ShapeRef compound(const std::vector<ShapeRef>& shapes) {
    Body body;
    ResultRank rank = ResultRank::sound;
    for (const auto& shape : shapes) {
        body.append(shape->body());
        worsen(&rank, shape->rank());
    }
    return Shape::make(std::move(body), rank);
}

} // namespace Kernel

} // namespace TolvaKernel
