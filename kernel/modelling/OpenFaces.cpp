#include "kernel/modelling/OpenFaces.h"

#include "kernel/core/KernelError.h"
#include "kernel/core/Shape.h"
#include "kernel/geo/GeoMeshes.h"
#include "kernel/geo/GeoOwned.h"
#include "kernel/modelling/Booleans.h"
#include "kernel/modelling/ModellingInternal.h"
#include "kernel/modelling/PlanarFace.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <optional>
#include <string>

namespace TolvaKernel {

namespace {

/// Faces whose normals agree within this cosine and lie within `samePlaneDistance` are in one plane.
constexpr double samePlaneCosine = 0.999999999;
constexpr double samePlaneDistance = 1e-6;
/// How far a result edge's ends may lie from an input edge (and past its ends, as a share of it)
/// and still be that edge.
constexpr double matchDistance = 1e-5;
constexpr double matchOvershoot = 1e-6;
/// A section point where the outline runs on straight within this sine is no corner.
constexpr double straightOnSine = 1e-9;

/// Curve numbers of the loops in the work plane, in bands that cannot collide: the i-th profile
/// of a sheet adds i · stride to its own numbers, the k-th section polygon of a solid is
/// section + k, the u-th edge matching no input edge is unmatched + u. For up to five profiles
/// numbered below 100000 these are 100000 · i, 500000 + k and 900000 + u; larger inputs push the
/// later bands up instead of into each other.
struct CurveBands {
    std::int64_t stride = 100000;
    std::int64_t section = 500000;
    std::int64_t unmatched = 900000;
};

/// The plane all faces share (the first face's, as stored), or nothing.
std::optional<Plane> commonPlane(const std::vector<Face>& faces) {
    if (faces.empty() || !faces[0].surface.is<Plane>()) return std::nullopt;
    const Plane& first = faces[0].surface.get<Plane>();
    for (const Face& face : faces) {
        if (!face.surface.is<Plane>()) return std::nullopt;
        const Plane& p = face.surface.get<Plane>();
        if (!(dot(p.normal, first.normal) > samePlaneCosine &&
              std::fabs(dot(p.origin - first.origin, first.normal)) < samePlaneDistance))
            return std::nullopt;
    }
    return first;
}

std::vector<Profile> sheetProfiles(const Body& body) { return profiles(Shape(body)); }

std::int64_t largestCurve(const std::vector<Profile>& profiles) {
    std::int64_t largest = -1;
    for (const Profile& profile : profiles)
        for (const Loop& loop : profile.loops)
            for (const EdgeInfo& info : loop.info) largest = std::max(largest, info.curve);
    return largest;
}

/// The loops of a sheet's profiles in the work plane P, the i-th profile's curves moved up by
/// i · stride; loops of profiles facing the other way are reversed.
std::vector<Loop> planeLoops(const std::vector<Profile>& profiles, const Plane& p, std::int64_t stride) {
    std::vector<Loop> loops;
    for (std::size_t i = 0; i < profiles.size(); ++i) {
        const Profile& profile = profiles[i];
        for (const Loop& source : profile.loops) {
            Loop loop;
            for (const Vec2 q : source.points) loop.points.push_back(p.local(profile.plane.point(q)));
            for (EdgeInfo info : source.info) {
                info.curve += stride * std::int64_t(i);
                if (info.tag.is<CurveTag::Arc>()) {
                    const auto& arc = info.tag.get<CurveTag::Arc>();
                    info.tag = CurveTag::arc(p.local(profile.plane.point(arc.center)), arc.radius);
                }
                loop.info.push_back(info);
            }
            loops.push_back(dot(profile.plane.normal, p.normal) < 0 ? loop.reversed() : loop);
        }
    }
    return loops;
}

/// The polygon without the points where it runs on straight: the slice leaves one wherever a
/// triangle edge crosses the plane, and the 2D clipper drops them, so a result edge would span
/// several section edges and match none.
std::vector<Vec2> corners(const std::vector<Vec2>& points) {
    std::vector<Vec2> kept;
    const std::size_t n = points.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Vec2 in = points[i] - points[(i + n - 1) % n], out = points[(i + 1) % n] - points[i];
        const bool straight =
            dot(in, out) > 0 && std::fabs(cross(in, out)) <= straightOnSine * length(in) * length(out);
        if (!straight) kept.push_back(points[i]);
    }
    return kept.size() >= 3 ? kept : points;
}

/// The cross-section of a solid with P, the k-th polygon numbered `first` + k.
std::vector<Loop> sectionLoops(const Body& solid, const Plane& p, std::int64_t first) {
    const Vec3 y = p.yDir();
    const Mat3 toPlane = Mat3::fromRows(p.xDir, y, p.normal);
    const Body moved = solid.transformed(Affine{toPlane, -(toPlane * p.origin)});
    char err[256] = {};
    geo::PathsPtr out;
    const int status = withGeoMeshes(
        {&moved}, [&](const std::vector<GeoMeshIn>& meshes) { return geo_slice(&meshes[0], out.receive(), err); });
    if (status != 0 || !out)
        throw KernelError(KernelError::Kind::kernel, std::string("The solid could not be cut through: ") + err);
    std::vector<Loop> loops;
    for (std::uint32_t k = 0; k < out->pathCount; ++k) {
        std::vector<Vec2> points;
        for (std::uint32_t i = out->offsets[k]; i < out->offsets[k + 1]; ++i)
            points.push_back({out->xy[2 * i], out->xy[2 * i + 1]});
        Loop loop{corners(points), {}};
        loop.info.assign(loop.points.size(), EdgeInfo{first + std::int64_t(k), CurveTag::free()});
        loops.push_back(std::move(loop));
    }
    return loops;
}

/// The loops as one flat list of x, y pairs and the start of each loop (one more than loops).
struct FlatPaths {
    std::vector<double> xy;
    std::vector<std::uint32_t> offsets;
};

FlatPaths flatPaths(const std::vector<Loop>& loops) {
    std::size_t total = 0;
    for (const Loop& loop : loops) total += loop.points.size();
    if (total > UINT32_MAX || loops.size() > UINT32_MAX)
        throw KernelError(KernelError::Kind::kernel, "The faces could not be combined: they have too many points.");
    FlatPaths paths;
    paths.xy.reserve(2 * total);
    paths.offsets.reserve(loops.size() + 1);
    paths.offsets.push_back(0);
    for (const Loop& loop : loops) {
        for (const Vec2 q : loop.points) paths.xy.insert(paths.xy.end(), {q.x, q.y});
        paths.offsets.push_back(std::uint32_t(paths.xy.size() / 2));
    }
    return paths;
}

/// Whether the segment from a to b lies along the input edge from p to p + c.
bool liesOn(Vec2 a, Vec2 b, Vec2 p, Vec2 c) {
    const double c2 = lengthSquared(c);
    if (!(c2 > 0)) return false;
    for (const Vec2 q : {a, b}) {
        const double s = dot(q - p, c) / c2;
        if (!(s > -matchOvershoot && s < 1 + matchOvershoot)) return false;
        if (!(distance(q, p + c * std::clamp(s, 0.0, 1.0)) < matchDistance)) return false;
    }
    return true;
}

/// A result polygon with the edge information of the input edges that hold its edges.
Loop matchEdgeInfo(const std::vector<Vec2>& points, const std::vector<const Loop*>& inputs, std::int64_t unmatched) {
    Loop loop{points, {}};
    std::int64_t misses = 0;
    const std::size_t m = points.size();
    for (std::size_t i = 0; i < m; ++i) {
        const Vec2 a = points[i], b = points[(i + 1) % m];
        std::optional<EdgeInfo> found;
        for (const Loop* input : inputs) {
            const std::size_t n = input->points.size();
            for (std::size_t j = 0; j < n && !found; ++j) {
                const Vec2 p = input->points[j];
                if (liesOn(a, b, p, input->points[(j + 1) % n] - p)) found = input->info[j];
            }
            if (found) break;
        }
        loop.info.push_back(found ? *found : EdgeInfo{unmatched + ++misses, CurveTag::free()});
    }
    return loop;
}

/// The regions of subject minus clip (`code` 1) or of both (2), as profiles on P.
std::vector<Profile> clipLoops(const std::vector<Loop>& subject, const std::vector<Loop>& clip, int code,
                               const Plane& p, std::int64_t unmatched) {
    const FlatPaths s = flatPaths(subject), c = flatPaths(clip);
    char err[256] = {};
    geo::PathsPtr out;
    if (geo_clip(s.xy.data(), s.offsets.data(), std::uint32_t(subject.size()), c.xy.data(), c.offsets.data(),
                 std::uint32_t(clip.size()), code, out.receive(), err) != 0 ||
        !out)
        throw KernelError(KernelError::Kind::kernel, std::string("The faces could not be combined: ") + err);
    std::vector<const Loop*> inputs;
    for (const Loop& loop : subject) inputs.push_back(&loop);
    for (const Loop& loop : clip) inputs.push_back(&loop);
    std::vector<Loop> loops;
    for (std::uint32_t k = 0; k < out->pathCount; ++k) {
        if (out->offsets[k + 1] - out->offsets[k] <= 2) continue;
        std::vector<Vec2> points;
        for (std::uint32_t i = out->offsets[k]; i < out->offsets[k + 1]; ++i)
            points.push_back({out->xy[2 * i], out->xy[2 * i + 1]});
        if (signedArea(points) < 0) std::reverse(points.begin(), points.end());
        loops.push_back(matchEdgeInfo(points, inputs, unmatched));
    }
    return nestLoops(loops, p);
}

/// The triangles of a curved sheet whose centroids lie inside the solid (`inside`) or outside it,
/// every face kept in place.
Body trimmedSheet(const Body& sheet, const Body& solid, bool inside) {
    std::vector<int> kept;
    for (std::size_t t = 0; t < sheet.triangleCount(); ++t) {
        const Vec3 centroid = (sheet.points[sheet.tris[3 * t]] + sheet.points[sheet.tris[3 * t + 1]] +
                               sheet.points[sheet.tris[3 * t + 2]]) /
                              3;
        if (containsPoint(centroid, nullptr, solid.points, solid.tris) == inside) kept.push_back(int(t));
    }
    std::vector<int> faces(sheet.faces.size());
    std::iota(faces.begin(), faces.end(), 0);
    return sheet.subsetTriangles(kept, faces);
}

} // namespace

Body openFaceBoolean(const Body& a, const Body& b, BooleanOp op) {
    if (op == BooleanOp::fuse) {
        Body both = a;
        both.append(b);
        return both;
    }
    const bool bOpen = isOpenFaceBody(b);
    if (!isOpenFaceBody(a)) {
        if (op == BooleanOp::cut) return a;
        throw inputError("A solid and open faces have nothing in common");
    }
    // The other operand is cut through as a solid unless it is a sheet itself.
    if (!bOpen) checkClosedSolid(b);
    const std::optional<Plane> p = commonPlane(a.faces);
    if (!p) {
        if (bOpen) throw inputError("Curved open faces can only be cut by solids");
        return trimmedSheet(a, b, op == BooleanOp::common);
    }
    const std::vector<Profile> subjectProfiles = sheetProfiles(a);
    std::vector<Profile> clipProfiles;
    if (bOpen) {
        const std::optional<Plane> q = commonPlane(b.faces);
        if (!q || !(std::fabs(dot(q->normal, p->normal)) > samePlaneCosine) ||
            !(std::fabs(dot(p->normal, q->origin - p->origin)) < samePlaneDistance))
            throw inputError("Open faces combine only when they lie in one plane");
        clipProfiles = sheetProfiles(b);
    }
    CurveBands bands;
    bands.stride = std::max(bands.stride, std::max(largestCurve(subjectProfiles), largestCurve(clipProfiles)) + 1);
    bands.section =
        std::max(bands.section, bands.stride * std::int64_t(std::max(subjectProfiles.size(), clipProfiles.size())));
    const std::vector<Loop> subject = planeLoops(subjectProfiles, *p, bands.stride);
    const std::vector<Loop> clip = bOpen            ? planeLoops(clipProfiles, *p, bands.stride)
                                   : b.tris.empty() ? std::vector<Loop>{}
                                                    : sectionLoops(b, *p, bands.section);
    bands.unmatched = std::max(
        bands.unmatched, std::max(bands.section + std::int64_t(clip.size()),
                                  bands.stride * std::int64_t(std::max(subjectProfiles.size(), clipProfiles.size()))));
    const std::vector<Profile> result = clipLoops(subject, clip, op == BooleanOp::cut ? 1 : 2, *p, bands.unmatched);
    return result.empty() ? Body{} : faceBody(result);
}

} // namespace TolvaKernel
