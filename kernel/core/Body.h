#pragma once
// The kernel's boundary representation as a plain value: a triangle mesh whose triangles each
// belong to a face that carries its exact surface, plus curve wires.
#include "kernel/core/Affine.h"
#include "kernel/core/GridSurface.h"
#include "kernel/core/Plane.h"
#include "kernel/core/Profile.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace TolvaKernel {

/// The exact surface a face's triangles approximate. The case order is the tag the body cache
/// writes. Equality is exact; grid surfaces are equal only when they share the grid object.
struct Surface {
    struct Cylinder {
        Vec3 origin, axis;
        double radius = 0;
        friend bool operator==(const Cylinder&, const Cylinder&) = default;
    };
    struct Cone {
        Vec3 apex, axis;
        double halfAngle = 0; ///< radians
        friend bool operator==(const Cone&, const Cone&) = default;
    };
    struct Sphere {
        Vec3 center;
        double radius = 0;
        friend bool operator==(const Sphere&, const Sphere&) = default;
    };
    struct Torus {
        Vec3 center, axis;
        double major = 0, minor = 0;
        friend bool operator==(const Torus&, const Torus&) = default;
    };
    struct Grid {
        std::shared_ptr<const GridSurface> grid;
        friend bool operator==(const Grid&, const Grid&) = default; // by identity
    };
    /// No exact surface: the triangles are the geometry.
    struct Mesh {
        friend bool operator==(const Mesh&, const Mesh&) = default;
    };

    std::variant<Plane, Cylinder, Cone, Sphere, Torus, Grid, Mesh> value{Mesh{}};
    friend bool operator==(const Surface&, const Surface&) = default;

    static Surface plane(const Plane& p) { return {p}; }
    static Surface cylinder(const Vec3& origin, const Vec3& axis, double radius) {
        return {Cylinder{origin, axis, radius}};
    }
    static Surface cone(const Vec3& apex, const Vec3& axis, double halfAngle) { return {Cone{apex, axis, halfAngle}}; }
    static Surface sphere(const Vec3& center, double radius) { return {Sphere{center, radius}}; }
    static Surface torus(const Vec3& center, const Vec3& axis, double major, double minor) {
        return {Torus{center, axis, major, minor}};
    }
    static Surface grid(std::shared_ptr<const GridSurface> g) { return {Grid{std::move(g)}}; }
    static Surface mesh() { return {Mesh{}}; }
    template <class T>
    bool is() const {
        return std::holds_alternative<T>(value);
    }
    template <class T>
    const T& get() const {
        return std::get<T>(value);
    }

    /// The surface's own unit normal at (or near) p; nothing where it is undefined (on an axis, at
    /// a centre) and for mesh surfaces.
    std::optional<Vec3> normal(const Vec3& p) const;
    /// The nearest point of the whole surface; nothing on an axis or centre and for mesh surfaces.
    std::optional<Vec3> closestPoint(const Vec3& p) const;
    /// Planes and grids survive any affine map; the other curved kinds only similarities, else they
    /// become mesh surfaces.
    Surface transformed(const Affine& affine) const;
    /// Whether two surfaces are the same within a length tolerance.
    bool coincides(const Surface& other, double tolerance) const;
};

/// One face: its surface, whether its outward side is opposite to the surface's own normal, and
/// the flat profile it was made from when a builder kept it.
struct Face {
    Surface surface;
    bool flipped = false;
    std::optional<Profile> profile;
    friend bool operator==(const Face&, const Face&) = default;
};

/// Curve elements of a body, such as sweep paths: polylines that know whether they lie on a
/// circle, a line or neither.
struct Wire {
    struct Kind {
        struct Arc {
            Vec3 center, axis;
            double radius = 0;
            friend bool operator==(const Arc&, const Arc&) = default;
        };
        struct Line {
            friend bool operator==(const Line&, const Line&) = default;
        };
        struct Free {
            friend bool operator==(const Free&, const Free&) = default;
        };
        std::variant<Arc, Line, Free> value{Free{}};
        friend bool operator==(const Kind&, const Kind&) = default;
        static Kind arc(const Vec3& center, const Vec3& axis, double radius) { return {Arc{center, axis, radius}}; }
        static Kind line() { return {Line{}}; }
        static Kind free() { return {Free{}}; }
        template <class T>
        bool is() const {
            return std::holds_alternative<T>(value);
        }
        template <class T>
        const T& get() const {
            return std::get<T>(value);
        }
    };
    struct Edge {
        std::vector<Vec3> points;
        Kind kind;
        friend bool operator==(const Edge&, const Edge&) = default;
    };
    std::vector<Edge> edges;
    friend bool operator==(const Wire&, const Wire&) = default;
};

/// A body: points, three indices per triangle (outward winding in solids), one face number per
/// triangle, the faces and the wires. Point and face counts stay below 2^32.
struct Body {
    std::vector<Vec3> points;
    std::vector<std::uint32_t> tris;
    std::vector<std::uint32_t> triFace;
    std::vector<Face> faces;
    std::vector<Wire> wires;
    friend bool operator==(const Body&, const Body&) = default;

    std::size_t triangleCount() const { return tris.size() / 3; }
    /// Appends another body, renumbering its points and faces after ours.
    void append(const Body& other);
    /// The body under an affine map; reflections reverse the winding.
    Body transformed(const Affine& affine) const;
    /// The body of the listed faces, in that order (a face listed twice keeps its later place).
    Body subsetFaces(const std::vector<int>& faces) const;
    /// The body of the listed triangles grouped by face; without a face list, the faces of those
    /// triangles in ascending order. Points renumbered by first use; no wires.
    Body subsetTriangles(const std::vector<int>& triangles,
                         const std::optional<std::vector<int>>& faces = std::nullopt) const;
    /// Makes each face's data agree with its triangles: plane faces re-anchored and oriented
    /// outwards, curved faces' `flipped` set from their winding.
    void refitFaces();
    /// Sum of p0 · (p1 × p2) / 6 over the listed triangles.
    double signedVolume(const std::vector<int>& triangles) const;
    /// The profile of a plane face read from its boundary edges; nothing when the face is not a
    /// plane or has no boundary loop. The face index must be valid.
    std::optional<Profile> profile(int face) const;
};

/// The point lists of wire edges joined into one polyline (each later list without its first point).
std::vector<Vec3> chainPolylines(const std::vector<Wire::Edge>& edges);
/// Whether the chain's first and last points are within 1e-7.
bool isClosedChain(const std::vector<Wire::Edge>& edges);

} // namespace TolvaKernel
