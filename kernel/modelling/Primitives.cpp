/*
 * Builds boxes, spheres and tori directly as triangle meshes placed in a frame, and cylinders by
 * extruding a circle. The mesh builders check their sizes, lay points out in a regular numbering,
 * join them by index arithmetic and then attach the exact surfaces. Neighbouring triangles share
 * point numbers, so the meshes close without any merging of points. The shape functions at the end
 * pass in the current tolerance, which sets how finely round surfaces are divided; a box needs
 * none.
 */
#include "kernel/modelling/Primitives.h"

#include "kernel/core/Kernel.h"
#include "kernel/core/KernelError.h"
#include "kernel/modelling/ExtrudeRevolve.h"
#include "kernel/modelling/ModellingInternal.h"

#include <cmath>
#include <numbers>

namespace TolvaKernel {

namespace {

// Called after the positive-size checks: those are written as !(x > 0), which already turns away
// NaN, but infinity passes them and has to be caught here.
void requireFinite(bool finite, const char* message) {
    if (!finite) throw KernelError(KernelError::Kind::input, message);
}

/// One face of a single surface holding every triangle.
void addSingleFace(Body& body, Surface surface) {
    // The count comes from the triangle list, so this may only run once the last triangle has been
    // added.
    body.triFace.assign(body.tris.size() / 3, 0);
    body.faces = {Face{std::move(surface), false, std::nullopt}};
}

int fullTurnSegments(double radius, const Tolerance& tolerance) {
    return arcSegmentCount(radius, 2 * std::numbers::pi, tolerance.chord, tolerance.angle);
}

} // namespace

Body boxBody(const Vec3& size, const Plane& frame) {
    if (!(size.x > 0 && size.y > 0 && size.z > 0))
        throw KernelError(KernelError::Kind::input, "A box needs a positive size");
    requireFinite(isFinite(size), "A box needs a finite size");
    const Vec3 x = frame.xDir, y = frame.yDir(), n = frame.normal;
    Body body;
    // Point 4k + j: bit 0 of the number moves along x, bit 1 along y and bit 2 along the normal.
    // Point 5 (binary 101) is therefore at full x, zero y and full height, and the frame's origin
    // is a corner of the box, not its centre.
    for (int k = 0; k < 2; ++k)
        for (int j = 0; j < 4; ++j)
            body.points.push_back(frame.origin + x * (size.x * (j & 1)) + y * (size.y * (j >> 1)) + n * (size.z * k));
    // The sides in the order -x, +x, -y, +y, bottom, top. Each runs counter-clockwise seen from
    // outside in a right-handed frame; for the first, 0 to 4 goes up and 4 to 6 along y, which
    // gives a normal towards -x. The face normals below are taken from this order, so a reordered
    // row would turn both triangles and plane inward.
    static constexpr uint32_t quads[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                             {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
    for (uint32_t f = 0; f < 6; ++f) {
        const auto& q = quads[f];
        body.tris.insert(body.tris.end(), {q[0], q[1], q[2], q[0], q[2], q[3]});
        body.triFace.insert(body.triFace.end(), {f, f});
        // Side f owns triangles 2f and 2f + 1, so its normal can be read only after both have been
        // added.
        const Vec3 normal = normalize(triangleNormal(2 * f, body.points, body.tris));
        body.faces.push_back(Face{Surface::plane(Plane{body.points[q[0]], normal, perpendicularDirection(normal)}),
                                  false, std::nullopt});
    }
    body.refitFaces();
    return body;
}

Body sphereBody(double radius, const Plane& frame, const Tolerance& tolerance) {
    if (!(radius > 0)) throw KernelError(KernelError::Kind::input, "A sphere needs a positive radius");
    requireFinite(std::isfinite(radius), "A sphere needs a finite radius");
    // At least 8 points go round each ring. The poles are single points outside the rings, so c =
    // 8 gives 3 rings, 26 points and 48 triangles.
    const uint32_t c = uint32_t(std::max(fullTurnSegments(radius, tolerance), 8));
    const uint32_t rings = c / 2 - 1;
    const Vec3 o = frame.origin, x = frame.xDir, y = frame.yDir(), n = frame.normal;
    Body body;
    body.points.reserve(2 + size_t(rings) * c);
    body.points.push_back(o + n * radius);
    for (uint32_t i = 1; i <= rings; ++i) {
        const double theta = std::numbers::pi * i / (c / 2);
        for (uint32_t j = 0; j < c; ++j) {
            const double phi = 2 * std::numbers::pi * j / c;
            body.points.push_back(o + n * (radius * std::cos(theta)) +
                                  (x * std::cos(phi) + y * std::sin(phi)) * (radius * std::sin(theta)));
        }
    }
    const uint32_t south = uint32_t(body.points.size());
    body.points.push_back(o - n * radius);
    // Point 0 is the north pole, so ring 1 starts at 1. Taking j modulo c joins the last column to
    // the first: with c = 8, ring(2, 8) is 9, the same point as ring(2, 0).
    const auto ring = [&](uint32_t i, uint32_t j) { return 1 + (i - 1) * c + j % c; };
    for (uint32_t j = 0; j < c; ++j) body.tris.insert(body.tris.end(), {0, ring(1, j), ring(1, j + 1)});
    for (uint32_t i = 1; i < rings; ++i)
        for (uint32_t j = 0; j < c; ++j)
            body.tris.insert(body.tris.end(), {ring(i, j), ring(i + 1, j), ring(i + 1, j + 1), ring(i, j),
                                               ring(i + 1, j + 1), ring(i, j + 1)});
    for (uint32_t j = 0; j < c; ++j) body.tris.insert(body.tris.end(), {ring(rings, j), south, ring(rings, j + 1)});
    addSingleFace(body, Surface::sphere(o, radius));
    windOutward(body);
    body.refitFaces();
    return body;
}

Body torusBody(double major, double minor, const Plane& frame, const Tolerance& tolerance) {
    if (!(major > 0 && minor > 0 && minor < major))
        throw KernelError(KernelError::Kind::input, "A torus needs 0 < minor radius < major radius");
    // Checking the major radius is enough, because the minor one is already known to be smaller.
    requireFinite(std::isfinite(major), "A torus needs finite radii");
    // Counted on the outer equator, the largest circle round the axis, where a given number of
    // segments strays furthest from the true curve.
    const uint32_t nu = uint32_t(std::max(fullTurnSegments(major + minor, tolerance), 8));
    const uint32_t nv = uint32_t(std::max(fullTurnSegments(minor, tolerance), 8));
    const Vec3 o = frame.origin, x = frame.xDir, y = frame.yDir(), n = frame.normal;
    Body body;
    body.points.reserve(size_t(nu) * nv);
    for (uint32_t i = 0; i < nu; ++i) {
        const double theta = 2 * std::numbers::pi * i / nu;
        const Vec3 u = x * std::cos(theta) + y * std::sin(theta);
        for (uint32_t k = 0; k < nv; ++k) {
            const double phi = 2 * std::numbers::pi * k / nv;
            body.points.push_back(o + n * (minor * std::sin(phi)) + u * (major + minor * std::cos(phi)));
        }
    }
    body.tris.reserve(size_t(nu) * nv * 6);
    for (uint32_t i = 0; i < nu; ++i)
        for (uint32_t k = 0; k < nv; ++k) {
            // Both directions wrap, so the last row and column reuse the first points. With nu =
            // nv = 8, the cell at i = k = 7 joins points 63, 7, 0 and 56.
            const uint32_t i1 = (i + 1) % nu, k1 = (k + 1) % nv;
            body.tris.insert(body.tris.end(),
                             {i * nv + k, i1 * nv + k, i1 * nv + k1, i * nv + k, i1 * nv + k1, i * nv + k1});
        }
    addSingleFace(body, Surface::torus(o, n, major, minor));
    windOutward(body);
    body.refitFaces();
    return body;
}

namespace Kernel {

ShapeRef box(const Vec3& size, const Plane& frame) { return Shape::make(boxBody(size, frame)); }

ShapeRef cylinder(double radius, double height, const Plane& frame) {
    if (!(radius > 0 && height > 0))
        throw KernelError(KernelError::Kind::input, "A cylinder needs a positive radius and height");
    requireFinite(std::isfinite(radius) && std::isfinite(height), "A cylinder needs a finite radius and height");
    const Tolerance tolerance = Kernel::tolerance();
    // The circle is centred on the frame's origin, so the base lies in the frame's plane and the
    // body rises along its normal.
    const auto circle = profiles(frame, {{Segment::circle(Vec2{0, 0}, radius)}}, tolerance);
    return Shape::make(extrudeProfiles(circle, frame.normal * height));
}

ShapeRef sphere(double radius, const Plane& frame) {
    return Shape::make(sphereBody(radius, frame, Kernel::tolerance()));
}

ShapeRef torus(double major, double minor, const Plane& frame) {
    return Shape::make(torusBody(major, minor, frame, Kernel::tolerance()));
}

} // namespace Kernel

} // namespace TolvaKernel
