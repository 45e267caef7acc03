/*
 * Builds closed solid shapes from triangle data. The entry points check the input or index it,
 * bring the mesh to a closed, manifold state with its shells facing the right way, give it faces
 * and then hand the body to Shape::make. Shell turning reads triangle numbers from a Topology, so
 * that has to be rebuilt whenever a repair has changed the triangles. Faces come after repair and
 * turning because both change what faces are derived from. A closed mesh with known face groups
 * takes a shorter path than the rest, and sewing accepts an open surface where the others throw.
 */
#include "kernel/modelling/MeshSolid.h"

#include "kernel/core/KernelError.h"
#include "kernel/core/Parallel.h"
#include "kernel/modelling/FaceMerging.h"
#include "kernel/modelling/FaceRecognition.h"
#include "kernel/modelling/MeshRepair.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

namespace TolvaKernel {
namespace {

constexpr double creaseAngle = std::numbers::pi / 6;

KernelError damaged() { return KernelError(KernelError::Kind::input, "The mesh data is damaged"); }

struct Box {
    Vec3 lo, hi;
    // Touching bounds count as inside, so two equal boxes contain each other. This only filters
    // candidates before the point test in orientShells.
    bool contains(const Box& o) const {
        return lo.x <= o.lo.x && lo.y <= o.lo.y && lo.z <= o.lo.z && hi.x >= o.hi.x && hi.y >= o.hi.y && hi.z >= o.hi.z;
    }
};

// Starts from a real vertex instead of infinite bounds, so the component must hold at least one
// triangle.
Box componentBox(const Body& body, const std::vector<int>& component) {
    const Vec3 first = body.points[body.tris[3 * std::size_t(component[0])]];
    Box box{first, first};
    for (int t : component)
        for (int i = 0; i < 3; ++i) {
            const Vec3& p = body.points[body.tris[3 * std::size_t(t) + i]];
            box.lo = min(box.lo, p);
            box.hi = max(box.hi, p);
        }
    return box;
}

// True for a mesh without components, so callers that need a shell test for an empty list as well.
bool allClosed(const Topology& t) {
    return std::all_of(t.componentClosed.begin(), t.componentClosed.end(), [](bool c) { return c; });
}

// Turns each shell of a clean closed mesh to face outward, or inward where it is a cavity; true
// when any shell was turned.
bool orientShells(Body& body, const Topology& topology) {
    auto& points = body.points;
    auto& tris = body.tris;
    bool turned = false;
    // Each shell faces outwards unless it lies inside an odd number of other shells: a cavity
    // keeps facing into itself instead of being filled.
    const std::size_t count = topology.components.size();
    std::vector<Box> boxes;
    boxes.reserve(count);
    for (const auto& component : topology.components) boxes.push_back(componentBox(body, component));
    for (std::size_t c = 0; c < count; ++c) {
        checkCancelled();
        const auto& component = topology.components[c];
        double sum = 0;
        for (int t : component) {
            const Vec3 &a = points[tris[3 * std::size_t(t)]], &b = points[tris[3 * std::size_t(t) + 1]],
                       &d = points[tris[3 * std::size_t(t) + 2]];
            // Each term is six times the signed volume of the tetrahedron between the origin and
            // the triangle, so over a closed shell the sum is positive when it faces outwards.
            // With a = (1,0,0), b = (0,1,0), d = (0,0,1) the term is +1.
            sum += dot(a, cross(b, d));
        }
        // Without a usable sign there is no way to tell which way the shell faces, so it keeps its
        // winding.
        if (sum == 0 || std::isnan(sum)) continue;
        int depth = 0;
        // One vertex stands for the whole shell, which relies on shells not crossing each other.
        const Vec3 probe = points[tris[3 * std::size_t(component[0])]];
        for (std::size_t o = 0; o < count; ++o)
            if (o != c && boxes[o].contains(boxes[c]) && containsPoint(probe, &topology.components[o], points, tris))
                ++depth;
        // A lone shell has depth 0 and faces outwards, a cavity in it has depth 1 and faces
        // inwards, and a body floating in that cavity has depth 2 and faces outwards again.
        const bool wantOutward = depth % 2 == 0;
        if ((sum > 0) != wantOutward) {
            for (int t : component) std::swap(tris[3 * std::size_t(t) + 1], tris[3 * std::size_t(t) + 2]);
            turned = true;
        }
    }
    return turned;
}

// Must run before anything looks up a point through an index. An empty triangle list passes here;
// it is makeSolid that refuses a mesh without components.
void checkMesh(const std::vector<Vec3>& vertices, const std::vector<std::uint32_t>& triangles) {
    if (triangles.size() % 3 != 0) throw damaged();
    for (std::uint32_t index : triangles)
        if (index >= vertices.size()) throw damaged();
    for (const Vec3& v : vertices)
        if (!isFinite(v)) throw damaged();
}

ShapeRef finish(Body body) {
    makeSolid(body);
    checkCancelled();
    recogniseFaces(body, creaseAngle);
    checkCancelled();
    return Shape::make(std::move(body));
}

} // namespace

void makeSolid(Body& body) {
    Topology topology = Topology::make(body);
    checkCancelled();
    if (!topology.manifold || !allClosed(topology)) {
        repairMesh(body);
        checkCancelled();
        // The old components hold triangle numbers from before the repair, and orientShells would
        // read the wrong triangles through them.
        topology = Topology::make(body);
        checkCancelled();
    }
    if (!topology.manifold)
        throw KernelError(KernelError::Kind::input,
                          "The mesh is not a clean solid (some edges are shared by more than two triangles)");
    if (topology.components.empty() || !allClosed(topology))
        throw KernelError(KernelError::Kind::input, "The mesh is not closed (it has holes)");
    orientShells(body, topology);
}

namespace Kernel {

ShapeRef solid(const std::vector<Vec3>& vertices, const std::vector<std::uint32_t>& triangles) {
    checkMesh(vertices, triangles);
    Body body;
    body.points = vertices;
    body.tris = triangles;
    return finish(std::move(body));
}

ShapeRef solid(std::vector<Vec3> vertices, std::vector<std::uint32_t> triangles,
               const std::vector<std::uint32_t>& faceOfTriangle) {
    checkMesh(vertices, triangles);
    Body body;
    body.points = std::move(vertices);
    body.tris = std::move(triangles);
    // The check of the mesh and its faces need only read it, so they run side by side.
    Topology topology;
    // Stays empty when the groups yield no faces; the faces are then recognised from the geometry
    // below.
    std::optional<PlaneFaces> faces;
    parallelInvoke(
        true, [&] { topology = Topology::make(body); }, [&] { faces = planeFaces(body, faceOfTriangle); });
    // A mesh that wants repair no longer fits its groups, and turned shells change the normals.
    if (!topology.manifold || topology.components.empty() || !allClosed(topology)) return finish(std::move(body));
    // The faces found in parallel belong to the winding before the turn, so they are computed
    // again, but only when a shell really changed.
    if (orientShells(body, topology)) faces = planeFaces(body, faceOfTriangle);
    checkCancelled();
    if (faces) {
        body.faces = std::move(faces->faces);
        body.triFace = std::move(faces->triFace);
        body.refitFaces();
    } else {
        recogniseFaces(body, creaseAngle);
    }
    checkCancelled();
    return Shape::make(std::move(body));
}

ShapeRef solid(const std::vector<float>& triangleCoordinates) {
    if (triangleCoordinates.empty() || triangleCoordinates.size() % 9 != 0)
        throw KernelError(KernelError::Kind::input, "The mesh has no triangles");
    // There is one point per three floats before welding, and each point number has to fit into 32
    // bits.
    if (triangleCoordinates.size() / 3 >= 0xFFFFFFFFull)
        throw KernelError(KernelError::Kind::input, "The mesh is too large");
    double largest = 0;
    for (float f : triangleCoordinates) {
        if (!std::isfinite(f)) throw damaged();
        largest = std::max(largest, double(std::fabs(f)));
    }
    Body body;
    const std::size_t n = triangleCoordinates.size() / 3;
    body.points.reserve(n);
    body.tris.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        body.points.push_back(
            {triangleCoordinates[3 * i], triangleCoordinates[3 * i + 1], triangleCoordinates[3 * i + 2]});
        body.tris.push_back(std::uint32_t(i));
    }
    // The soup shares no points yet, so welding has to come first to give neighbouring triangles
    // common edges. A largest coordinate of 500 welds at 5e-4; below 1 the tolerance stays at
    // 1e-6.
    weldPoints(body, std::max(largest, 1.0) * 1e-6);
    return finish(std::move(body));
}

ShapeRef sewSolid(const Shape& shape, double tolerance) {
    Body body = shape.body();
    weldPoints(body, tolerance);
    const Topology topology = Topology::make(body);
    const bool closed =
        topology.manifold && !topology.components.empty() &&
        std::all_of(topology.componentClosed.begin(), topology.componentClosed.end(), [](bool c) { return c; });
    // The mesh is already closed and manifold here, so makeSolid has nothing to repair and only
    // turns the shells. An open result is no error and goes on as a surface.
    if (closed) {
        makeSolid(body);
        body.refitFaces();
    } else {
        unifyFaces(body);
    }
    return Shape::make(std::move(body));
}

} // namespace Kernel
} // namespace TolvaKernel
