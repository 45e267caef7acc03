#pragma once
// The kernel's way into the geo_ functions: bodies presented as GeoMeshIn views.
#include "kernel/core/Body.h"
#include "kernel/core/KernelError.h"
#include "kernel/geo/TolvaGeo.h"

#include <vector>

namespace TolvaKernel {

/// Calls `call` with one GeoMeshIn per body, in list order, and returns its result. The views
/// point at a temporary copy of each body's points and at its `tris` and `triFace` lists; they
/// are valid only while `call` runs. Throws a KernelError when a body has 2^32 points or
/// triangles or more, or a face list that does not match its triangles.
template <class Call>
auto withGeoMeshes(const std::vector<const Body*>& bodies, Call&& call) {
    std::vector<std::vector<double>> coordinates(bodies.size());
    std::vector<GeoMeshIn> meshes;
    meshes.reserve(bodies.size());
    for (size_t i = 0; i < bodies.size(); ++i) {
        const Body& body = *bodies[i];
        const size_t triangles = body.tris.size() / 3;
        if (body.points.size() > UINT32_MAX || triangles > UINT32_MAX)
            throw KernelError(KernelError::Kind::kernel, "The body is too large for the geometry kernel.");
        if (body.triFace.size() != triangles || body.tris.size() % 3 != 0)
            throw KernelError(KernelError::Kind::kernel, "The body's faces do not match its triangles.");
        std::vector<double>& xyz = coordinates[i];
        xyz.reserve(body.points.size() * 3);
        for (const Vec3& p : body.points) xyz.insert(xyz.end(), {p.x, p.y, p.z});
        meshes.push_back(
            {xyz.data(), uint32_t(body.points.size()), body.tris.data(), uint32_t(triangles), body.triFace.data()});
    }
    return call(static_cast<const std::vector<GeoMeshIn>&>(meshes));
}

} // namespace TolvaKernel
