#pragma once
// Test shapes for the print tools: boxes, prisms of polygons, hollow boxes and their render meshes.
#include "core/foundation/UUID.h"
#include "kernel/core/Kernel.h"
#include "kernel/core/Mesh.h"
#include "kernel/modelling/Booleans.h"
#include "kernel/modelling/ExtrudeRevolve.h"
#include "kernel/modelling/PlanarFace.h"
#include "kernel/modelling/Primitives.h"

#include <array>
#include <vector>

namespace PrintShapes {

using TolvaKernel::Plane;
using TolvaKernel::ShapeRef;
using TolvaKernel::Vec2;
using TolvaKernel::Vec3;

inline TolvaCore::UUID id(int n) {
    TolvaCore::UUID u;
    u.bytes[15] = std::uint8_t(n);
    return u;
}

inline ShapeRef box(const Vec3& corner, const Vec3& size) {
    return TolvaKernel::Kernel::box(size, Plane::make(corner, {0, 0, 1}, {1, 0, 0}));
}

/// The polygon (counter-clockwise in the plane's coordinates) pushed by `distance` along the normal.
inline ShapeRef prism(const Plane& plane, const std::vector<Vec2>& polygon, double distance) {
    std::vector<TolvaKernel::Segment> loop;
    for (std::size_t i = 0; i < polygon.size(); ++i)
        loop.push_back(TolvaKernel::Segment::line(polygon[i], polygon[(i + 1) % polygon.size()]));
    const auto region = TolvaKernel::Kernel::face(plane, {loop});
    return TolvaKernel::Kernel::extrude(*region, plane.normal, distance, false);
}

/// A closed box of `outer` size at the origin with a closed hollow of `inner` size at `at`.
inline ShapeRef hollowBox(const Vec3& outer, const Vec3& at, const Vec3& inner) {
    return TolvaKernel::Kernel::boolean(*box({}, outer), *box(at, inner), TolvaKernel::BooleanOp::cut);
}

inline TolvaKernel::Mesh meshOf(const TolvaKernel::Shape& shape) {
    return TolvaKernel::Kernel::mesh(shape, TolvaKernel::Kernel::tolerance().chord,
                                     TolvaKernel::Kernel::tolerance().angle, false);
}

/// A one-face mesh of the triangles as given, each with its own corners and face normal.
inline TolvaKernel::Mesh triangleMesh(const std::vector<std::array<Vec3, 3>>& triangles) {
    TolvaKernel::Mesh mesh;
    for (const auto& t : triangles) {
        const Vec3 c = cross(t[1] - t[0], t[2] - t[0]);
        const Vec3 n = length(c) > 0 ? normalize(c) : Vec3{};
        for (const Vec3& p : t) {
            mesh.indices.push_back(std::uint32_t(mesh.positions.size()));
            mesh.positions.push_back({float(p.x), float(p.y), float(p.z)});
            mesh.normals.push_back({float(n.x), float(n.y), float(n.z)});
        }
    }
    mesh.faceTriangleStart = {0, std::uint32_t(triangles.size())};
    return mesh;
}

} // namespace PrintShapes
