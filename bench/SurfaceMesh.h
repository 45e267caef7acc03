#pragma once
// The engine's meshes as the packaged geometry library's halfedge meshes, for the benchmarks that
// measure its corefinement beside the engine (those named *_cgal).
#include "kernel/geo/engine/MeshBoolean.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Surface_mesh.h>

#include <stdexcept>
#include <vector>

namespace TolvaKernel::BenchFixtures {

using CgalKernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using SurfaceMesh = CGAL::Surface_mesh<CgalKernel::Point_3>;

/// The mesh as a halfedge mesh; throws where one of its triangles does not fit one (a pinched
/// corner, where the triangles around a point make more than one fan).
inline SurfaceMesh surfaceMesh(const geo::TaggedMesh& m) {
    SurfaceMesh s;
    std::vector<SurfaceMesh::Vertex_index> v;
    v.reserve(m.points.size());
    for (const auto& p : m.points) v.push_back(s.add_vertex({p.x, p.y, p.z}));
    for (const auto& t : m.tris)
        if (s.add_face(v[t[0]], v[t[1]], v[t[2]]) == SurfaceMesh::null_face())
            throw std::runtime_error("The halfedge mesh does not take a triangle (a pinched corner).");
    return s;
}

} // namespace TolvaKernel::BenchFixtures
