#include "kernel/modelling/Shells.h"

#include "kernel/core/KernelError.h"
#include "kernel/geo/Triangulator.h"
#include "kernel/modelling/Booleans.h"
#include "kernel/modelling/FaceRecognition.h"
#include "kernel/modelling/ModellingInternal.h"
#include "kernel/modelling/Primitives.h"
#include "kernel/modelling/SurfaceSolid.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numbers>
#include <set>
#include <stdexcept>
#include <string>
#include <unordered_map>

namespace TolvaKernel {

namespace {

/// Directions closer than this cosine are one constraint (faces meeting tangentially).
constexpr double sameDirectionCosine = 0.999999999;
/// Below this, 1 − (u · w)² says two constraint directions are parallel.
constexpr double parallelDeterminant = 1e-12;
/// A least-squares system below this determinant is steadied on its diagonal.
constexpr double singularDeterminant = 1e-9;
constexpr double diagonalSteadying = 1e-6;
/// Triangles shorter than this (twice the area) are not checked for turning over.
constexpr double degenerateTriangle = 1e-14;
/// Radii at or below this leave nothing of a curved face's surface.
constexpr double vanishedRadius = 1e-9;
/// The open faces of a shell reach at least this far out past the body.
constexpr double minimumReach = 0.5;
/// The eroding ball: a unit sphere this finely faceted, its inscribed radius never taken below
/// the floor.
constexpr Tolerance ballTolerance{0.02, 0.5};
constexpr double ballInscribedFloor = 0.5;
/// Crease angle at which the eroded body's faces are found anew.
constexpr double erodedCreaseAngle = std::numbers::pi / 6;

/// A face's accumulated triangle normal at one vertex.
struct FaceNormal {
    std::uint32_t face;
    Vec3 sum;
};

/// The outward direction of a face at a vertex (zero when it has none).
Vec3 outwardDirection(const Face& face, const Vec3& p, const Vec3& accumulated) {
    const Surface& s = face.surface;
    const double l = length(accumulated);
    const Vec3 fromTriangles = l > 0 ? accumulated / l : Vec3{};
    if (s.is<Plane>()) return s.get<Plane>().normal;
    if (s.is<Surface::Grid>() || s.is<Surface::Mesh>()) return fromTriangles;
    if (const auto n = s.normal(p)) return face.flipped ? -*n : *n;
    return fromTriangles;
}

/// A curved face's radius moved by `change`, or a mesh face when nothing is left of it.
template <class T>
Surface withRadius(T surface, double T::*radius, double change) {
    surface.*radius += change;
    return surface.*radius <= vanishedRadius ? Surface::mesh() : Surface{surface};
}

Surface offsetSurface(const Face& face, double d) {
    const Surface& s = face.surface;
    const double signedD = face.flipped ? -d : d;
    if (s.is<Plane>()) {
        const Plane& p = s.get<Plane>();
        return Surface::plane(Plane{p.origin + p.normal * d, normalize(p.normal), normalize(p.xDir)});
    }
    if (s.is<Surface::Cylinder>()) return withRadius(s.get<Surface::Cylinder>(), &Surface::Cylinder::radius, signedD);
    if (s.is<Surface::Sphere>()) return withRadius(s.get<Surface::Sphere>(), &Surface::Sphere::radius, signedD);
    if (s.is<Surface::Torus>()) return withRadius(s.get<Surface::Torus>(), &Surface::Torus::minor, signedD);
    if (s.is<Surface::Cone>()) {
        Surface::Cone c = s.get<Surface::Cone>();
        c.apex = c.apex - c.axis * (signedD / std::sin(c.halfAngle));
        return Surface{c};
    }
    return Surface::mesh();
}

void requireFinite(double value, const char* message) {
    if (!std::isfinite(value)) throw inputError(message);
}

bool allClosed(const Topology& topology) {
    return std::all_of(topology.componentClosed.begin(), topology.componentClosed.end(), [](bool c) { return c; });
}

} // namespace

Vec3 vertexDisplacement(const std::vector<OffsetConstraint>& constraints) {
    if (constraints.empty()) return {};
    if (constraints.size() == 1) return constraints[0].direction * constraints[0].distance;
    if (constraints.size() == 2) {
        const auto& [u, p] = constraints[0];
        const auto& [w, q] = constraints[1];
        const double g = dot(u, w), h = 1 - g * g;
        if (std::fabs(h) > parallelDeterminant) return u * ((p - g * q) / h) + w * ((q - g * p) / h);
        return u * ((p + q) / 2);
    }
    Mat3 m{{Vec3{}, Vec3{}, Vec3{}}};
    Vec3 r;
    for (const auto& [u, d] : constraints) {
        for (int j = 0; j < 3; ++j) m.col[j] += u * u[j];
        r += u * d;
    }
    if (std::fabs(m.determinant()) < singularDeterminant)
        for (int i = 0; i < 3; ++i) m.col[i][i] += diagonalSteadying;
    return m.inverse() * r;
}

namespace {

/// Fills flat face `f` again from its outline, keeping its points; false when its points do not
/// all lie on the outline, the outline pinches or crosses itself, or a new triangle faces away
/// from `normal`.
bool refillFlatFace(Body& body, std::uint32_t f, const Vec3& normal) {
    std::vector<std::uint32_t> kept, own;
    std::unordered_map<std::uint64_t, bool> edges;
    const auto key = [](std::uint32_t a, std::uint32_t b) { return std::uint64_t(a) << 32 | b; };
    for (std::size_t t = 0; t < body.triangleCount(); ++t) {
        auto& into = body.triFace[t] == f ? own : kept;
        into.insert(into.end(), body.tris.begin() + std::ptrdiff_t(3 * t),
                    body.tris.begin() + std::ptrdiff_t(3 * t + 3));
    }
    for (std::size_t i = 0; i < own.size(); i += 3)
        for (int k = 0; k < 3; ++k) edges[key(own[i + std::size_t(k)], own[i + std::size_t((k + 1) % 3)])] = true;
    std::map<std::uint32_t, std::uint32_t> next;
    std::set<std::uint32_t> points;
    for (const auto& [edge, unused] : edges) {
        const auto a = std::uint32_t(edge >> 32), b = std::uint32_t(edge);
        points.insert(a);
        if (edges.contains(key(b, a))) continue;
        if (!next.emplace(a, b).second) return false;
    }
    for (const std::uint32_t p : points)
        if (!next.contains(p)) return false; // a point inside the face
    // The outline's loops, as indices into the local points.
    std::vector<std::uint32_t> global;
    std::unordered_map<std::uint32_t, std::uint32_t> local;
    std::vector<std::vector<std::uint32_t>> loops;
    for (const auto& [start, unused] : next) {
        if (local.contains(start)) continue;
        std::vector<std::uint32_t> loop;
        for (std::uint32_t p = start; !local.contains(p); p = next.at(p)) {
            local.emplace(p, std::uint32_t(global.size()));
            loop.push_back(std::uint32_t(global.size()));
            global.push_back(p);
            if (!next.contains(next.at(p))) return false;
        }
        loops.push_back(std::move(loop));
    }
    const Vec3 n = normalize(normal);
    const Vec3 x = normalize(std::fabs(n.x) < 0.9 ? cross(Vec3{1, 0, 0}, n) : cross(Vec3{0, 1, 0}, n));
    const Vec3 y = cross(n, x);
    std::vector<Vec2> flat;
    flat.reserve(global.size());
    for (const std::uint32_t p : global) flat.push_back({dot(body.points[p], x), dot(body.points[p], y)});
    std::vector<std::array<std::uint32_t, 3>> filled;
    try {
        filled = geo::triangulatePolygons(flat, loops);
    } catch (const std::runtime_error&) {
        return false;
    }
    std::vector<std::uint32_t> faces;
    for (std::size_t t = 0; t < body.triangleCount(); ++t)
        if (body.triFace[t] != f) faces.push_back(body.triFace[t]);
    for (const auto& triangle : filled) {
        for (const std::uint32_t i : triangle) kept.push_back(global[i]);
        faces.push_back(f);
    }
    body.tris = std::move(kept);
    body.triFace = std::move(faces);
    double area = 0;
    for (std::size_t t = body.triangleCount() - filled.size(); t < body.triangleCount(); ++t) {
        const double facing = dot(triangleNormal(t, body.points, body.tris), n);
        if (facing < 0) return false;
        area += facing;
    }
    return area > degenerateTriangle;
}

/// The faces moved (see `offsetFaceBody`). With `apartAtTangents`, faces meeting tangentially
/// that ask for different distances fail instead of meeting halfway: in a shell that is an open
/// face running smoothly into a wall, whose wall would taper to nothing at the opening.
Body moveFaces(const Body& body, const std::vector<double>& distances, bool apartAtTangents) {
    const std::size_t count = body.triangleCount();
    // Per vertex, the accumulated normal of each face meeting there; few faces meet at a vertex.
    std::vector<std::vector<FaceNormal>> at(body.points.size());
    for (std::size_t t = 0; t < count; ++t) {
        const Vec3 n = triangleNormal(t, body.points, body.tris);
        const std::uint32_t f = body.triFace[t];
        for (int k = 0; k < 3; ++k) {
            auto& list = at[body.tris[3 * t + k]];
            auto it = std::find_if(list.begin(), list.end(), [&](const FaceNormal& e) { return e.face == f; });
            if (it == list.end())
                list.push_back({f, n});
            else
                it->sum += n;
        }
    }
    Body moved = body;
    std::vector<OffsetConstraint> constraints;
    for (std::size_t v = 0; v < at.size(); ++v) {
        auto& list = at[v];
        if (list.empty()) continue;
        std::sort(list.begin(), list.end(), [](const FaceNormal& a, const FaceNormal& b) { return a.face < b.face; });
        constraints.clear();
        for (const FaceNormal& e : list) {
            const Vec3 u = outwardDirection(body.faces[e.face], body.points[v], e.sum);
            if (lengthSquared(u) == 0) continue;
            const double d = distances[e.face];
            auto same = std::find_if(constraints.begin(), constraints.end(), [&](const OffsetConstraint& c) {
                return dot(u, c.direction) > sameDirectionCosine;
            });
            if (same != constraints.end()) {
                if (apartAtTangents && same->distance != d)
                    throw KernelError(KernelError::Kind::kernel, "An open face runs smoothly into a wall.");
                // A moved face that runs smoothly into one that stays takes the seam with it, so
                // that it lands at its whole distance; the round beside it leans to meet it.
                if (std::fabs(d) > std::fabs(same->distance)) same->distance = d;
            } else
                constraints.push_back({u, d});
        }
        moved.points[v] = body.points[v] + vertexDisplacement(constraints);
    }
    std::set<std::uint32_t> turned;
    for (std::size_t t = 0; t < count; ++t) {
        const Vec3 before = triangleNormal(t, body.points, body.tris),
                   after = triangleNormal(t, moved.points, moved.tris);
        if (length(before) > degenerateTriangle && !(dot(before, after) > 0)) turned.insert(body.triFace[t]);
    }
    // A thin triangle of a flat face that stays turns over when a corner of it moves along the
    // face with a face beside it: such a face is filled again from its moved outline.
    for (const std::uint32_t f : turned)
        if (distances[f] != 0 || !body.faces[f].surface.is<Plane>() ||
            !refillFlatFace(moved, f, body.faces[f].surface.get<Plane>().normal))
            throw KernelError(KernelError::Kind::kernel, "The faces cannot move that far (the walls would cross).");
    for (std::size_t f = 0; f < body.faces.size(); ++f)
        moved.faces[f] = Face{offsetSurface(body.faces[f], distances[f]), body.faces[f].flipped, std::nullopt};
    moved.refitFaces();
    return moved;
}

} // namespace

Body offsetFaceBody(const Body& body, const std::vector<double>& distances) {
    return moveFaces(body, distances, false);
}

Body shellBody(const Body& body, const std::vector<int>& openFaces, double x, ResultRank* rank) {
    if (rank) *rank = ResultRank::sound;
    if (!(x > 0)) throw inputError("The wall must be thicker than 0.");
    requireFinite(x, "The wall thickness must be a finite number.");
    if (body.tris.size() < 3 || !allClosed(Topology::make(body)))
        throw inputError("Only a closed body can be hollowed");
    std::vector<double> distances(body.faces.size(), -x);
    const double reach = std::max(x, minimumReach);
    for (const int f : openFaces) {
        if (f < 0 || std::size_t(f) >= body.faces.size())
            throw inputError(("Face " + std::to_string(f) + " is not on this body").c_str());
        distances[std::size_t(f)] = reach;
    }
    Body inner;
    try {
        inner = moveFaces(body, distances, true);
    } catch (const KernelError&) {
        // Walls that would cross or taper are hollowed the slow way instead.
        inner = shellByMinkowski(body, openFaces, x, reach, rank);
    }
    ResultRank cut = ResultRank::sound;
    Body result = booleanBodies(body, inner, BooleanOp::cut, &cut);
    worsen(rank, cut);
    if (result.tris.empty())
        throw KernelError(KernelError::Kind::kernel, "Nothing is left of the body after hollowing.");
    return result;
}

Body shellByMinkowski(const Body& body, const std::vector<int>& openFaces, double x, double reach, ResultRank* rank) {
    if (rank) *rank = ResultRank::sound;
    ResultRank step = ResultRank::sound;
    Body opened = body;
    for (const int f : openFaces) {
        if (f < 0 || std::size_t(f) >= body.faces.size()) continue;
        const Body patch = body.subsetFaces({f});
        const Face& face = body.faces[std::size_t(f)];
        Vec3 u;
        if (face.surface.is<Plane>()) {
            u = face.surface.get<Plane>().normal;
        } else {
            for (std::size_t t = 0; t < patch.triangleCount(); ++t) u += triangleNormal(t, patch.points, patch.tris);
            if (lengthSquared(u) == 0) continue;
            u = normalize(u);
        }
        // A slab over the face from x/2 inside the body to 1.5x + reach outside it.
        const Body sunk = patch.transformed(Affine{Mat3::identity(), u * (-x / 2)});
        opened = booleanBodies(opened, solidFromSurface(sunk, u * (2 * x + reach)), BooleanOp::fuse, &step);
        worsen(rank, step);
    }
    Body ball = sphereBody(1, Plane::xy(), ballTolerance);
    double inscribed = std::numeric_limits<double>::infinity();
    for (std::size_t t = 0; t < ball.triangleCount(); ++t)
        inscribed = std::min(inscribed,
                             dot(normalize(triangleNormal(t, ball.points, ball.tris)), ball.points[ball.tris[3 * t]]));
    inscribed = std::max(inscribed, ballInscribedFloor);
    ball = ball.transformed(
        Affine{Mat3::fromRows({x / inscribed, 0, 0}, {0, x / inscribed, 0}, {0, 0, x / inscribed}), Vec3{}});
    checkClosedSolid(opened);
    Body inner = minkowskiBodies(opened, ball, false, &step);
    worsen(rank, step);
    if (inner.tris.empty()) throw KernelError(KernelError::Kind::kernel, "The wall is too thick for this body.");
    recogniseFaces(inner, erodedCreaseAngle);
    return inner;
}

namespace Kernel {

ShapeRef offsetFaces(const Shape& shape, const std::vector<int>& faces, double distance) {
    if (shape.solidCount() < 1) throw inputError("Only a solid's faces can be moved");
    requireFinite(distance, "The distance must be a finite number.");
    std::vector<double> distances(shape.body().faces.size(), 0.0);
    for (const int f : faces)
        if (f >= 0 && std::size_t(f) < distances.size()) distances[std::size_t(f)] = distance;
    return Shape::make(offsetFaceBody(shape.body(), distances));
}

ShapeRef shell(const Shape& shape, const std::vector<int>& openFaces, double thickness) {
    ResultRank rank = ResultRank::sound;
    Body body = shellBody(shape.body(), openFaces, thickness, &rank);
    return Shape::make(std::move(body), rank);
}

ShapeRef offset(const Shape& shape, double distance) {
    requireFinite(distance, "The distance must be a finite number.");
    if (shape.solidCount() > 0)
        return Shape::make(offsetFaceBody(shape.body(), std::vector<double>(shape.body().faces.size(), distance)));
    return Shape::make(offsetSurfaceBody(shape.body(), distance));
}

} // namespace Kernel

} // namespace TolvaKernel
