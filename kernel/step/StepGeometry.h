#pragma once
// The curves and surfaces of imported STEP faces and edges, in the file's own length unit (angles
// in radians): point evaluation, normals, and the inverse from a point back to parameters.
#include "kernel/core/Body.h"

#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace TolvaKernel {

/// A right-handed placement: origin and unit axes with y = z × x.
struct Frame3 {
    Vec3 o, x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1};
    friend bool operator==(const Frame3&, const Frame3&) = default;

    /// From an origin, an axis and an approximate x direction (any x not along the axis works).
    static Frame3 make(const Vec3& origin, const Vec3& z, const Vec3& x);
    /// The x axis a frame takes when it is given none: z × (1, 0, 0), or z × (0, 1, 0) when z lies
    /// near the x axis.
    static Vec3 defaultX(const Vec3& z);
    /// The coordinates of p in the frame.
    Vec3 local(const Vec3& p) const { return {dot(p - o, x), dot(p - o, y), dot(p - o, z)}; }
};

/// A B-spline curve: degree p, n control points, optional weights, n + p + 1 expanded knots.
struct BSpline1 {
    int degree = 1;
    std::vector<Vec3> points;
    std::optional<std::vector<double>> weights;
    std::vector<double> knots;
    friend bool operator==(const BSpline1&, const BSpline1&) = default;
    Vec3 point(double t) const;
};

/// A B-spline surface: control points as rows (the outer index runs along u).
struct BSpline2 {
    int du = 1, dv = 1;
    std::vector<std::vector<Vec3>> points;
    std::optional<std::vector<std::vector<double>>> weights;
    std::vector<double> ku, kv;
    friend bool operator==(const BSpline2&, const BSpline2&) = default;
    int nu() const { return int(points.size()); }
    int nv() const { return points.empty() ? 0 : int(points.front().size()); }
    Vec3 point(double u, double v) const;
    /// The grid sample nearest to p: the start of the inverse.
    Vec2 nearestGridParameters(const Vec3& p) const;
};

/// `value` moved by whole periods next to `target`.
double nextTo(double value, double target, double period);

/// Distinct knots repeated by their multiplicities (the longer list's surplus ignored).
std::vector<double> expandKnots(const std::vector<double>& knots, const std::vector<int>& multiplicities);
/// The knot span of t for `count` control points of `degree`.
int knotSpan(int degree, int count, const std::vector<double>& knots, double t);
/// The degree + 1 non-zero basis functions at t in span `span`.
std::vector<double> basisFunctions(int span, int degree, const std::vector<double>& knots, double t);

/// The geometry of an edge.
struct Curve3 {
    struct Line {
        Vec3 o, d; ///< t runs in units of |d|
        friend bool operator==(const Line&, const Line&) = default;
    };
    struct Circle {
        Frame3 f;
        double r = 0;
        friend bool operator==(const Circle&, const Circle&) = default;
    };
    struct Ellipse {
        Frame3 f;
        double a = 0, b = 0;
        friend bool operator==(const Ellipse&, const Ellipse&) = default;
    };
    struct BSpline {
        BSpline1 spline;
        friend bool operator==(const BSpline&, const BSpline&) = default;
    };
    struct Polyline {
        std::vector<Vec3> points; ///< t is a fractional vertex index
        friend bool operator==(const Polyline&, const Polyline&) = default;
    };
    std::variant<Line, Circle, Ellipse, BSpline, Polyline> value{Line{}};
    friend bool operator==(const Curve3&, const Curve3&) = default;
    template <class T>
    bool is() const {
        return std::holds_alternative<T>(value);
    }
    template <class T>
    const T& get() const {
        return std::get<T>(value);
    }

    Vec3 point(double t) const;
    /// The parameter of the curve point nearest p (circles and ellipses by angle, no unwrapping).
    double parameter(const Vec3& p) const;
    /// Newton steps from t toward the parameter nearest p, held to [t0, t1].
    double refineParameter(double t, const Vec3& p, double t0, double t1) const;
};

/// The geometry of a face. An offset surface's base is never itself an offset.
struct Surface3 {
    struct Plane {
        Frame3 f;
        friend bool operator==(const Plane&, const Plane&) = default;
    };
    struct Cylinder {
        Frame3 f;
        double r = 0;
        friend bool operator==(const Cylinder&, const Cylinder&) = default;
    };
    struct Cone {
        Frame3 f;
        double r = 0, angle = 0; ///< radius at the frame, semi-angle
        friend bool operator==(const Cone&, const Cone&) = default;
    };
    struct Sphere {
        Frame3 f;
        double r = 0;
        friend bool operator==(const Sphere&, const Sphere&) = default;
    };
    struct Torus {
        Frame3 f;
        double major = 0, minor = 0;
        friend bool operator==(const Torus&, const Torus&) = default;
    };
    struct BSpline {
        BSpline2 spline;
        friend bool operator==(const BSpline&, const BSpline&) = default;
    };
    struct Revolution {
        Curve3 curve;
        Vec3 origin, axis; ///< unit axis; u turns right-handed about it
        friend bool operator==(const Revolution&, const Revolution&) = default;
    };
    struct Extrusion {
        Curve3 curve;
        Vec3 d;
        friend bool operator==(const Extrusion&, const Extrusion&) = default;
    };
    struct Offset {
        std::shared_ptr<const Surface3> base;
        double distance = 0;
        friend bool operator==(const Offset& a, const Offset& b) {
            return a.distance == b.distance && *a.base == *b.base;
        }
    };
    std::variant<Plane, Cylinder, Cone, Sphere, Torus, BSpline, Revolution, Extrusion, Offset> value{Plane{}};
    friend bool operator==(const Surface3&, const Surface3&) = default;
    template <class T>
    bool is() const {
        return std::holds_alternative<T>(value);
    }
    template <class T>
    const T& get() const {
        return std::get<T>(value);
    }

    /// `base` moved by `distance` along its normal; an offset of an offset folds into one.
    static Surface3 offset(const Surface3& base, double distance);

    Vec3 point(double u, double v) const;
    /// The unit normal (u direction × v direction), or nothing where it degenerates.
    std::optional<Vec3> normal(double u, double v) const;
    /// The parameters of p; angles are moved by whole turns next to the hint when one is given.
    Vec2 parameters(const Vec3& p, const std::optional<Vec2>& hint = std::nullopt) const;
    /// Gauss–Newton steps from uv toward the parameters of p.
    Vec2 refineParameters(Vec2 uv, const Vec3& p) const;
    /// The u period of a B-spline surface whose first and last control rows coincide.
    std::optional<double> closedUPeriod() const;
    /// The kernel's carrier surface of a face on this surface, and its flipped flag.
    std::pair<Surface, bool> kernelSurface(bool sameSense) const;
};

} // namespace TolvaKernel
