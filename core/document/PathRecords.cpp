// Pipe, sweep, loft, rib, emboss, shell, offset-face and mirror records.
#include <cmath>

#include "core/model/Affine.h"
#include "core/model/DocumentError.h"
#include "core/document/Emboss.h"
#include "core/document/Loft.h"
#include "core/document/Mirror.h"
#include "core/document/OffsetFaces.h"
#include "core/document/Pipe.h"
#include "core/document/Rib.h"
#include "core/document/Shell.h"
#include "core/document/Sweep.h"

namespace TolvaCore {

using TolvaKernel::Mat3;
using TolvaKernel::Vec2;
using TolvaKernel::Vec3;

// Walks up the left side of the path and back down the right, giving two points per kept path
// point; the last joins the first implicitly. The path (0, 0), (10, 0) with thickness 2 gives (0,
// 1), (10, 1), (10, -1), (0, -1). Fewer than two distinct points give an empty outline.
std::vector<Vec2> Rib::outline(const std::vector<Vec2>& path, double thickness) {
    std::vector<Vec2> p;
    // Points that coincide with the last kept one are dropped, so that no segment below has zero
    // length when it is normalized.
    for (Vec2 point : path)
        if (p.empty() || distance(point, p.back()) > 1e-9) p.push_back(point);
    size_t n = p.size();
    if (n < 2) return {};
    auto left = [](Vec2 d) { return Vec2{-d.y, d.x}; };
    std::vector<Vec2> c(n);
    c[0] = left(normalize(p[1] - p[0]));
    c[n - 1] = left(normalize(p[n - 1] - p[n - 2]));
    for (size_t i = 1; i + 1 < n; ++i) {
        Vec2 e = normalize(p[i] - p[i - 1]), f = normalize(p[i + 1] - p[i]);
        Vec2 m = left(e) + left(f);
        // On a full reversal the two left normals cancel, and their sum has no direction to
        // normalize.
        if (length(m) < 1e-9) {
            c[i] = left(e); // the path turns straight back
            continue;
        }
        m = m / length(m);
        // k is the cosine of half the turn. Dividing by it lengthens the offset so that both edges
        // stay half a thickness from the path: a 90° turn gives 1 / 0.707 = 1.414. The floor of
        // 0.25 caps the corner at four half-thicknesses, which takes effect for turns beyond about
        // 151°.
        double k = std::max(dot(left(e), m), 0.25);
        c[i] = m / k;
    }
    double h = thickness / 2;
    std::vector<Vec2> outline;
    outline.reserve(2 * n);
    for (size_t i = 0; i < n; ++i) outline.push_back(p[i] + c[i] * h);
    // The index is tested before it is decremented, so this unsigned countdown still reaches 0 and
    // then stops.
    for (size_t i = n; i-- > 0;) outline.push_back(p[i] - c[i] * h);
    return outline;
}

// Uses the linear part I - 2nnᵀ and the shift 2(origin·n)n, which keeps points of the plane in
// place. For the plane z = 5 with normal (0, 0, 2), n is (0, 0, 1) and the shift 10, so z = 3 maps
// to -3 + 10 = 7.
std::vector<double> Mirror::matrix(const TolvaKernel::Plane& plane) {
    const Vec3 &origin = plane.origin, &normal = plane.normal;
    double length = TolvaKernel::length(normal);
    // The negated comparison catches NaN as well as zero, and the second test an infinite length;
    // either would spoil the division below.
    if (!(length > 0) || !std::isfinite(length)) throw DocumentError("The mirror plane has no direction.");
    Vec3 n = normal / length;
    Mat3 a = Mat3::fromRows({1 - 2 * n.x * n.x, -2 * n.x * n.y, -2 * n.x * n.z},
                            {-2 * n.y * n.x, 1 - 2 * n.y * n.y, -2 * n.y * n.z},
                            {-2 * n.z * n.x, -2 * n.z * n.y, 1 - 2 * n.z * n.z});
    return Affine::matrix(a, n * (2 * dot(origin, n)));
}

Json toJSON(const Pipe& r) {
    Json j = {{"diameter", toJSON(r.diameter)}, {"wall", toJSON(r.wall)}, {"mode", toJSON(r.mode)}};
    putOptional(j, "path", r.path);
    putOptional(j, "target", r.target);
    return j;
}

// The values must follow the order of Pipe's members. `diameter` and `wall` are both doubles, so
// swapping them would still compile.
Pipe fromJSON(const Json& j, Pipe*) {
    return {optionalField<CurveRef>(j, "path"), field<double>(j, "diameter"), field<double>(j, "wall"),
            field<ResultMode>(j, "mode"), optionalField<UUID>(j, "target")};
}

Json toJSON(const Sweep& r) {
    Json j = {{"profiles", toJSON(r.profiles)}, {"mode", toJSON(r.mode)}};
    putOptional(j, "path", r.path);
    putOptional(j, "target", r.target);
    return j;
}

Sweep fromJSON(const Json& j, Sweep*) {
    return {field<std::vector<ProfileRef>>(j, "profiles"), optionalField<CurveRef>(j, "path"),
            field<ResultMode>(j, "mode"), optionalField<UUID>(j, "target")};
}

Json toJSON(const Loft& r) {
    Json j = {{"profiles", toJSON(r.profiles)}, {"ruled", toJSON(r.ruled)}, {"mode", toJSON(r.mode)}};
    putOptional(j, "target", r.target);
    return j;
}

Loft fromJSON(const Json& j, Loft*) {
    return {field<std::vector<ProfileRef>>(j, "profiles"), field<bool>(j, "ruled"), field<ResultMode>(j, "mode"),
            optionalField<UUID>(j, "target")};
}

Json toJSON(const Rib& r) {
    Json j = {{"thickness", toJSON(r.thickness)}, {"depth", toJSON(r.depth)}};
    putOptional(j, "path", r.path);
    putOptional(j, "target", r.target);
    return j;
}

// `thickness` and `depth` share a type too, so their order here has to match the struct.
Rib fromJSON(const Json& j, Rib*) {
    return {optionalField<CurveRef>(j, "path"), field<double>(j, "thickness"), field<double>(j, "depth"),
            optionalField<UUID>(j, "target")};
}

Json toJSON(const Emboss& r) {
    Json j = {{"profiles", toJSON(r.profiles)}, {"depth", toJSON(r.depth)}, {"deboss", toJSON(r.deboss)}};
    putOptional(j, "target", r.target);
    putOptional(j, "inlay", r.inlay);
    return j;
}

// `inlay` is read as an optional, which keeps an absent key distinct from a stored false.
Emboss fromJSON(const Json& j, Emboss*) {
    return {field<std::vector<ProfileRef>>(j, "profiles"), field<double>(j, "depth"), field<bool>(j, "deboss"),
            optionalField<UUID>(j, "target"), optionalField<bool>(j, "inlay")};
}

Json toJSON(const Shell& r) {
    Json j = {{"openFaces", toJSON(r.openFaces)}, {"thickness", toJSON(r.thickness)}};
    putOptional(j, "body", r.body);
    return j;
}

Shell fromJSON(const Json& j, Shell*) {
    return {optionalField<UUID>(j, "body"), field<std::vector<int>>(j, "openFaces"), field<double>(j, "thickness")};
}

Json toJSON(const OffsetFaces& r) {
    Json j = {{"faces", toJSON(r.faces)}, {"distance", toJSON(r.distance)}};
    putOptional(j, "body", r.body);
    return j;
}

OffsetFaces fromJSON(const Json& j, OffsetFaces*) {
    return {optionalField<UUID>(j, "body"), field<std::vector<int>>(j, "faces"), field<double>(j, "distance")};
}

Json toJSON(const Mirror& r) {
    Json j = {{"bodies", toJSON(r.bodies)}, {"join", toJSON(r.join)}};
    putOptional(j, "plane", r.plane);
    return j;
}

Mirror fromJSON(const Json& j, Mirror*) {
    return {field<std::vector<UUID>>(j, "bodies"), optionalField<PlaneRef>(j, "plane"), field<bool>(j, "join")};
}

} // namespace TolvaCore
