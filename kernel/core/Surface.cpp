/*
 * Does the exact geometry of the surfaces that carry faces: normals, closest points,
 * transformation and comparison. The switches go by the position of the type in the variant, from
 * plane at 0, cylinder, cone, sphere and torus to grid at 5, so reordering the alternatives breaks
 * them. Where a surface has no single answer, or no formula at all, the queries give nothing and
 * callers fall back to triangles. Normals know nothing of a face's `flipped` flag; the caller
 * applies it.
 */
#include "kernel/core/Body.h"
#include "kernel/core/GeometryInternal.h"

#include <cmath>

namespace TolvaKernel {

Plane transformedPlane(const Plane& plane, const Affine& affine) {
    Plane p;
    p.origin = affine.apply(plane.origin);
    // Normals go through the inverse transpose to stay perpendicular to the plane under uneven
    // scaling. Stretching x by 2 turns normal (1, 1, 0) towards (0.5, 1, 0) and the in-plane (1,
    // −1, 0) into (2, −1, 0), whose dot product is still 0. The linear part must be invertible.
    p.normal = normalize(affine.linear.inverse().transposed() * plane.normal);
    const Vec3 x0 = affine.linear * plane.xDir;
    // A shear can tilt the moved x direction against the new normal, so its normal part is
    // removed; if hardly anything remains, some perpendicular direction takes its place.
    const Vec3 x = x0 - p.normal * dot(p.normal, x0);
    p.xDir = length(x) > 1e-12 ? x / length(x) : perpendicularDirection(p.normal);
    return p;
}

namespace {

// p minus its foot on the axis line through `origin`.
Vec3 radial(const Vec3& p, const Vec3& origin, const Vec3& axis) {
    const Vec3 d = p - origin;
    return d - axis * dot(d, axis);
}

std::optional<Vec3> unit(const Vec3& v, double minLength) {
    const double l = length(v);
    // Written as a negation so that a NaN length is refused too.
    if (!(l > minLength)) return std::nullopt;
    return v / l;
}

} // namespace

std::optional<Vec3> Surface::normal(const Vec3& p) const {
    switch (value.index()) {
    case 0: return get<Plane>().normal;
    case 1: {
        const auto& c = get<Cylinder>();
        return unit(radial(p, c.origin, c.axis), 1e-12);
    }
    case 2: {
        const auto& c = get<Cone>();
        const auto r = unit(radial(p, c.apex, c.axis), 1e-12);
        if (!r) return std::nullopt;
        // The slope line of the cone is axis·cos + r·sin; this vector is perpendicular to it and
        // leans away from the axis, back towards the apex side.
        return normalize(*r * std::cos(c.halfAngle) - c.axis * std::sin(c.halfAngle));
    }
    case 3: {
        const auto& s = get<Sphere>();
        return unit(p - s.center, 1e-12);
    }
    case 4: {
        const auto& t = get<Torus>();
        const auto r = unit(radial(p, t.center, t.axis), 1e-12);
        if (!r) return std::nullopt;
        // The normal points away from the nearest point of the tube's centre circle, and is
        // undefined on that circle itself.
        return unit(p - (t.center + *r * t.major), 1e-12);
    }
    case 5: {
        const auto& g = *get<Grid>().grid;
        const Vec2 uv = g.parameters(p);
        const auto e = g.evaluate(uv.x, uv.y);
        return unit(cross(e.du, e.dv), 1e-14);
    }
    default: return std::nullopt;
    }
}

std::optional<Vec3> Surface::closestPoint(const Vec3& p) const {
    switch (value.index()) {
    case 0: {
        const auto& pl = get<Plane>();
        return p - pl.normal * dot(pl.normal, p - pl.origin);
    }
    case 1: {
        const auto& c = get<Cylinder>();
        const Vec3 r = radial(p, c.origin, c.axis);
        const auto rh = unit(r, 1e-12);
        if (!rh) return std::nullopt;
        // p − r is the foot on the axis; stepping out from there by the radius keeps the height
        // along the axis.
        return p - r + *rh * c.radius;
    }
    case 2: {
        const auto& c = get<Cone>();
        const auto rh = unit(radial(p, c.apex, c.axis), 1e-12);
        if (!rh) return c.apex;
        const Vec3 g = normalize(c.axis * std::cos(c.halfAngle) + *rh * std::sin(c.halfAngle));
        // Projects onto the slope line on p's side of the axis. The clamp at 0 sends points behind
        // the apex to the apex instead of onto the mirrored cone.
        return c.apex + g * std::fmax(dot(p - c.apex, g), 0.0);
    }
    case 3: {
        const auto& s = get<Sphere>();
        const auto d = unit(p - s.center, 1e-12);
        if (!d) return std::nullopt;
        return s.center + *d * s.radius;
    }
    case 4: {
        const auto& t = get<Torus>();
        const auto r = unit(radial(p, t.center, t.axis), 1e-12);
        if (!r) return std::nullopt;
        const Vec3 ring = t.center + *r * t.major;
        const auto d = unit(p - ring, 1e-12);
        if (!d) return std::nullopt;
        return ring + *d * t.minor;
    }
    case 5: {
        const auto& g = *get<Grid>().grid;
        const Vec2 uv = g.parameters(p);
        return g.evaluate(uv.x, uv.y).point;
    }
    default: return std::nullopt;
    }
}

Surface Surface::transformed(const Affine& a) const {
    if (is<Plane>()) return plane(transformedPlane(get<Plane>(), a));
    if (is<Grid>()) return grid(get<Grid>().grid->transformed(a));
    if (is<Mesh>()) return *this;
    // Planes and grids accept any affine map and are handled above. The remaining shapes keep
    // their kind only under a similarity, as a cylinder stretched sideways is no longer round.
    // Otherwise the result is a mesh surface, for which normal() and closestPoint() give nothing.
    if (!a.isSimilarity()) return mesh();
    const double s = a.scale();
    const auto axis = [&](const Vec3& v) { return normalize(a.applyDirection(v)); };
    switch (value.index()) {
    case 1: {
        const auto& c = get<Cylinder>();
        return cylinder(a.apply(c.origin), axis(c.axis), c.radius * s);
    }
    case 2: {
        const auto& c = get<Cone>();
        return cone(a.apply(c.apex), axis(c.axis), c.halfAngle);
    }
    case 3: {
        const auto& sp = get<Sphere>();
        return sphere(a.apply(sp.center), sp.radius * s);
    }
    // Only a torus gets here, because planes, grids and meshes have already returned.
    default: {
        const auto& t = get<Torus>();
        return torus(a.apply(t.center), axis(t.axis), t.major * s, t.minor * s);
    }
    }
}

bool Surface::coincides(const Surface& o, double tol) const {
    if (value.index() != o.value.index()) return false;
    switch (value.index()) {
    case 0: {
        const auto &s = get<Plane>(), &t = o.get<Plane>();
        // Planes must face the same way: opposite normals do not coincide even in the same place.
        // The limit allows an angle of about 1.4e-5 radians.
        return dot(s.normal, t.normal) > 0.9999999999 && std::fabs(dot(s.normal, t.origin - s.origin)) < tol;
    }
    case 1: {
        const auto &s = get<Cylinder>(), &t = o.get<Cylinder>();
        // The cross product accepts axes running in opposite directions, and the offset is
        // measured across the axis, since the origin may sit anywhere along it.
        return std::fabs(s.radius - t.radius) < tol && length(cross(s.axis, t.axis)) < 1e-9 &&
               length(radial(t.origin, s.origin, s.axis)) < tol;
    }
    case 2: {
        const auto &s = get<Cone>(), &t = o.get<Cone>();
        // Unlike the cylinder, the axis direction counts here, because a reversed axis describes
        // the cone on the other side of the apex.
        return distance(s.apex, t.apex) < tol && dot(s.axis, t.axis) > 0.9999999999 &&
               std::fabs(s.halfAngle - t.halfAngle) < 1e-9;
    }
    case 3: {
        const auto &s = get<Sphere>(), &t = o.get<Sphere>();
        return distance(s.center, t.center) < tol && std::fabs(s.radius - t.radius) < tol;
    }
    case 4: {
        const auto &s = get<Torus>(), &t = o.get<Torus>();
        return distance(s.center, t.center) < tol && length(cross(s.axis, t.axis)) < 1e-9 &&
               std::fabs(s.major - t.major) < tol && std::fabs(s.minor - t.minor) < tol;
    }
    case 5: return get<Grid>().grid == o.get<Grid>().grid;
    // Mesh surfaces have no formula to compare, so one does not coincide even with itself.
    default: return false;
    }
}

} // namespace TolvaKernel
