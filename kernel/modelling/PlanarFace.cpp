/*
 * Turns profiles into triangulated flat faces and reads profiles back out of a shape. Building
 * runs from loops of segments through profiles and a 2D fill per profile to points lifted onto
 * that profile's plane. Each face stores the profile it was made from, so reading back returns
 * that one instead of deriving an outline.
 */
#include "kernel/modelling/PlanarFace.h"

#include "kernel/core/Kernel.h"
#include "kernel/core/KernelError.h"
#include "kernel/geo/GeoOwned.h"
#include "kernel/modelling/ModellingInternal.h"

#include <cstring>

namespace TolvaKernel {

ProfileFill fillProfile(const Profile& profile) {
    ProfileFill fill;
    std::vector<double> xy;
    // Entry k is the first point of loop k and the last entry is the total, so loops of 4 and 3
    // points give 0, 4, 7.
    std::vector<uint32_t> offsets{0};
    for (const Loop& loop : profile.loops) {
        for (const Vec2 p : loop.points) {
            fill.points.push_back(p);
            xy.push_back(p.x);
            xy.push_back(p.y);
        }
        offsets.push_back(uint32_t(fill.points.size()));
    }
    char err[256] = {};
    geo::TrianglesPtr triangles;
    uint32_t count = 0;
    const int status = geo_triangulate(xy.data(), offsets.data(), uint32_t(profile.loops.size()), triangles.receive(),
                                       &count, err, -1);
    if (status != 0 || !triangles)
        throw KernelError(KernelError::Kind::kernel, std::string("The profile could not be filled: ") + err);
    fill.triangles.assign(triangles.get(), triangles.get() + size_t(count) * 3);
    return fill;
}

Body faceBody(const std::vector<Profile>& profiles) {
    Body body;
    for (const Profile& profile : profiles) {
        const ProfileFill fill = fillProfile(profile);
        // Fill indices start at 0 for each profile, so they are shifted past the points already in
        // the body; two profiles never share points, even where they touch.
        const uint32_t base = uint32_t(body.points.size());
        const uint32_t face = uint32_t(body.faces.size());
        for (const Vec2 p : fill.points) body.points.push_back(profile.plane.point(p));
        for (const uint32_t i : fill.triangles) body.tris.push_back(base + i);
        body.triFace.insert(body.triFace.end(), fill.triangles.size() / 3, face);
        body.faces.push_back(Face{Surface::plane(profile.plane), false, profile});
    }
    body.refitFaces();
    return body;
}

std::vector<Profile> profiles(const Shape& shape) {
    const Body& body = shape.body();
    if (body.faces.empty()) throw KernelError(KernelError::Kind::input, "Select a profile or a flat face");
    std::vector<Profile> result;
    result.reserve(body.faces.size());
    for (size_t f = 0; f < body.faces.size(); ++f) {
        const Face& face = body.faces[f];
        // A copy, so moving it into the result leaves the shape's own face as it was.
        std::optional<Profile> profile = face.profile;
        // A stored profile wins; an outline is derived only for a plane face without one.
        if (!profile && face.surface.is<Plane>()) profile = body.profile(int(f));
        if (!profile) throw KernelError(KernelError::Kind::input, "Only flat faces can be used here");
        result.push_back(std::move(*profile));
    }
    return result;
}

namespace Kernel {
ShapeRef face(const Plane& plane, const std::vector<std::vector<Segment>>& loops) {
    for (const auto& loop : loops) checkCurves(loop);
    const Tolerance tolerance = Kernel::tolerance();
    return Shape::make(faceBody(TolvaKernel::profiles(plane, loops, tolerance)));
}
} // namespace Kernel

} // namespace TolvaKernel
