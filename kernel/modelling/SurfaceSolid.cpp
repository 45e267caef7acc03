/*
 * Turns open triangle sheets into closed solids, and moves sheets sideways without closing them.
 * Both solid builders write every input point twice, so that vertex v has its partner at v + n and
 * face f at f + faceCount, then join the two copies with quads along the sheet's boundary. The
 * swept solid walks that boundary into loops and splits them into separate walls, while the
 * thickened one puts all its side quads on a single face. Both pass through finishSolid last,
 * since it needs the complete triangle list to judge whether the result is closed. Offsetting a
 * sheet keeps its triangles and only replaces points and surfaces.
 */
#include "kernel/modelling/SurfaceSolid.h"

#include "kernel/core/EdgeMapInternal.h"
#include "kernel/core/KernelError.h"
#include "kernel/modelling/FaceMerging.h"
#include "kernel/modelling/MeshRepair.h"
#include "kernel/modelling/ModellingInternal.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>

namespace TolvaKernel {

namespace {

/// cos 30°: a boundary turning more sharply than this at a vertex starts a new wall.
constexpr double wallTurnCosine = 0.8660254037844387;
/// Sine of the largest angle between a straight wall's chord and its edges.
constexpr double straightWallSine = 1e-7;
/// Thicknesses up to this size are no thickness at all.
constexpr double thinnestSlab = 1e-9;
/// A vertex normal within this cosine of the surface's own normal is taken to be it.
constexpr double exactNormalCosine = 0.999;

Face meshFace(bool flipped = false) { return Face{Surface::mesh(), flipped, std::nullopt}; }
Face withoutProfile(const Face& face) { return Face{face.surface, face.flipped, std::nullopt}; }

// A zero vector comes back as zero instead of dividing by zero. A zero-length boundary edge
// therefore has dot product 0 with its neighbours, which is below wallTurnCosine and starts a new
// wall.
Vec3 unitOrZero(const Vec3& v) {
    const double l = length(v);
    return l > 0 ? v / l : Vec3{};
}

/// Winds the assembled solid consistently, insists that it is closed, and cleans its faces up.
void finishSolid(Body& body) {
    orientTriangles(body);
    const Topology topology = Topology::make(body);
    // One open component is enough to fail, even when the others are closed. The callers pass a
    // local body, so a throw leaves their input untouched.
    if (std::find(topology.componentClosed.begin(), topology.componentClosed.end(), false) !=
        topology.componentClosed.end())
        throw KernelError(KernelError::Kind::kernel, "The surface could not be made into a solid");
    body.refitFaces();
    unifyFaces(body);
}

/// Throws unless the body's points, and those numbers plus n, fit 32-bit vertex numbers.
void requireDoubledFits(const Body& body) {
    // The face count allows one more than double because thickenBody appends a single side face
    // after the two copies.
    if (2 * body.points.size() > UINT32_MAX || 2 * body.faces.size() + 1 > UINT32_MAX)
        throw KernelError(KernelError::Kind::input, "The surface is too large to be made into a solid.");
}

// A boundary side in the winding direction of the triangle that owns it, with that triangle's
// face. The direction matters: the wall quads are wound from it.
struct BoundaryEdge {
    std::uint32_t from, to, face;
};

/// The boundary edges of the triangles (sides whose reverse no triangle has), walked into loops.
std::vector<std::vector<BoundaryEdge>> boundaryLoops(const Body& body) {
    const std::size_t count = body.triangleCount();
    // Keyed by directed side, so the same side listed by two triangles keeps the face of the later
    // one.
    std::unordered_map<std::uint64_t, std::uint32_t> sideFace;
    sideFace.reserve(3 * count);
    for (std::size_t t = 0; t < count; ++t)
        for (int k = 0; k < 3; ++k)
            sideFace[directedEdgeKey(body.tris[3 * t + k], body.tris[3 * t + (k + 1) % 3])] = body.triFace[t];
    // Outgoing boundary edges per start vertex, in the order the triangles list them.
    std::unordered_map<std::uint32_t, std::vector<BoundaryEdge>> outgoing;
    // Index of the next unused outgoing edge per vertex. A vertex where several loops touch has
    // more than one edge to hand out.
    std::unordered_map<std::uint32_t, std::size_t> taken;
    std::vector<std::uint32_t> starts;
    std::size_t remaining = 0;
    for (std::size_t t = 0; t < count; ++t)
        for (int k = 0; k < 3; ++k) {
            const std::uint32_t a = body.tris[3 * t + k], b = body.tris[3 * t + (k + 1) % 3];
            // An interior side is also run backwards by the neighbouring triangle. For triangles
            // (0,1,2) and (0,2,3), sides 2→0 and 0→2 cancel and 0→1, 1→2, 2→3, 3→0 remain.
            if (sideFace.count(directedEdgeKey(b, a))) continue;
            auto& list = outgoing[a];
            // A repeated directed side is kept once, otherwise it would get two walls on top of
            // each other.
            if (std::any_of(list.begin(), list.end(), [&](const BoundaryEdge& e) { return e.to == b; })) continue;
            if (list.empty()) starts.push_back(a);
            list.push_back({a, b, sideFace[directedEdgeKey(a, b)]});
            ++remaining;
        }
    std::vector<std::vector<BoundaryEdge>> loops;
    // Hands out each edge once and returns null when the vertex has none left, which is what makes
    // the walk below finite.
    auto next = [&](std::uint32_t v) -> const BoundaryEdge* {
        const auto it = outgoing.find(v);
        if (it == outgoing.end()) return nullptr;
        std::size_t& used = taken[v];
        return used < it->second.size() ? &it->second[used++] : nullptr;
    };
    for (const std::uint32_t start : starts) {
        // Repeated for the same start because another loop may leave from it after the first has
        // closed.
        while (remaining > 0) {
            const BoundaryEdge* edge = next(start);
            if (!edge) break;
            std::vector<BoundaryEdge> loop;
            for (;;) {
                loop.push_back(*edge);
                --remaining;
                if (edge->to == start || loop.size() > body.points.size()) break;
                edge = next(edge->to);
                // A chain that runs dead is still stored as a loop, so each of its edges gets a
                // wall.
                if (!edge) break;
            }
            loops.push_back(std::move(loop));
        }
    }
    return loops;
}

/// The wall surface of a run of boundary edges: a plane when the run is straight and not
/// parallel to the sweep, else a mesh face.
Face wallFace(const Body& body, const std::vector<BoundaryEdge>& loop, std::size_t first, std::size_t count,
              const Vec3& direction) {
    const Vec3 start = body.points[loop[first].from];
    const Vec3 chord = body.points[loop[(first + count - 1) % loop.size()].to] - start;
    const Vec3 c = unitOrZero(chord);
    // The chord is zero when the run goes all the way round a loop, and the cross product vanishes
    // when the run is parallel to the sweep; neither fixes a plane. The negated comparison also
    // sends NaN to the mesh face.
    if (lengthSquared(c) == 0 || !(length(cross(chord, direction)) > 1e-12)) return meshFace();
    // Ends alone do not prove a run straight, so each edge is compared with the chord. A
    // zero-length edge gives sine 0 and does not spoil the plane.
    for (std::size_t k = 0; k < count; ++k) {
        const BoundaryEdge& e = loop[(first + k) % loop.size()];
        if (!(length(cross(c, unitOrZero(body.points[e.to] - body.points[e.from]))) < straightWallSine))
            return meshFace();
    }
    // Chord cross sweep is also the normal of the wall quads as solidFromSurface winds them, so
    // plane and triangles face the same way.
    return Face{Surface::plane(Plane{start, normalize(cross(chord, direction)), c}), false, std::nullopt};
}

/// Per vertex, the surface's own outward normal where a face with an exact surface gives one.
struct ExactNormal {
    // The first face to supply a normal wins, and later faces at the same vertex are ignored.
    std::optional<Vec3> normal;
    void tryFace(const Face& face, const Vec3& p) {
        if (normal || face.surface.is<Surface::Grid>() || face.surface.is<Surface::Mesh>()) return;
        if (const auto n = face.surface.normal(p)) normal = face.flipped ? -*n : *n;
    }
};

/// m snapped onto the exact normal when they agree closely.
Vec3 snapToExact(const Vec3& m, const std::optional<Vec3>& exact) {
    // Agreement is tested without regard to sign, and the result stays on the side of m. With a
    // dot product of -0.9995 the answer is the exact normal negated, so snapping corrects a small
    // tilt but never turns the vertex to the other side.
    if (!exact) return m;
    const double d = dot(m, *exact);
    if (std::fabs(d) > exactNormalCosine) return d > 0 ? *exact : -*exact;
    return m;
}

void requireFiniteDistance(double d, const char* message) {
    if (!std::isfinite(d)) throw inputError(message);
}

} // namespace

// Sweeps the sheet along `direction`: the original, its shifted copy and walls between them.
// shellByMinkowski uses it to build the slab over an open face. A unit square of one face and two
// triangles gives faces 0 and 1 for the copies and 2 to 5 for the walls, with 4 + 8 = 12
// triangles.
Body solidFromSurface(const Body& body, const Vec3& direction) {
    if (body.tris.size() < 3) throw inputError("Select a face");
    requireDoubledFits(body);
    const std::uint32_t n = std::uint32_t(body.points.size()), faceCount = std::uint32_t(body.faces.size());
    Body solid;
    solid.points = body.points;
    for (const Vec3& p : body.points) solid.points.push_back(p + direction);
    const Affine move{Mat3::identity(), direction};
    for (const Face& f : body.faces) solid.faces.push_back(withoutProfile(f));
    for (const Face& f : body.faces) solid.faces.push_back(Face{f.surface.transformed(move), f.flipped, std::nullopt});
    for (std::size_t t = 0; t < body.triangleCount(); ++t) {
        const std::uint32_t a = body.tris[3 * t], b = body.tris[3 * t + 1], c = body.tris[3 * t + 2],
                            f = body.triFace[t];
        // The original is wound backwards and the copy forwards, so the two caps face away from
        // each other.
        solid.tris.insert(solid.tris.end(), {a, c, b, a + n, b + n, c + n});
        solid.triFace.insert(solid.triFace.end(), {f, f + faceCount});
    }
    const auto loops = boundaryLoops(body);
    if (loops.empty()) throw inputError("This surface is closed; it already has an inside");
    for (const auto& loop : loops) {
        const std::size_t count = loop.size();
        auto unitEdge = [&](std::size_t k) { return unitOrZero(body.points[loop[k].to] - body.points[loop[k].from]); };
        std::vector<std::size_t> starts;
        for (std::size_t k = 0; k < count; ++k) {
            const std::size_t before = (k + count - 1) % count;
            // A wall ends where the owning face changes or the boundary turns by more than 30°. A
            // circle of 24 segments turns 15° at each vertex and stays one wall; one of 8 segments
            // turns 45° and gets 8.
            if (loop[before].face != loop[k].face || dot(unitEdge(before), unitEdge(k)) < wallTurnCosine)
                starts.push_back(k);
        }
        // A smooth loop has no natural start, so one run beginning at edge 0 covers it all.
        if (starts.empty()) starts.push_back(0);
        for (std::size_t r = 0; r < starts.size(); ++r) {
            // The last run wraps past the end of the loop to the first start. With 6 edges and
            // starts 2 and 5, the runs are 2 to 4 and 5 to 7, the latter read modulo 6 as 5, 0, 1.
            const std::size_t first = starts[r], end = r + 1 < starts.size() ? starts[r + 1] : starts[0] + count;
            const std::size_t length = end - first;
            const std::uint32_t wall = std::uint32_t(solid.faces.size());
            solid.faces.push_back(wallFace(body, loop, first, length, direction));
            for (std::size_t k = 0; k < length; ++k) {
                const BoundaryEdge& e = loop[(first + k) % count];
                // The quad runs from→to at the bottom and back at the top, opposite to both caps,
                // so every shared side is used once in each direction.
                solid.tris.insert(solid.tris.end(), {e.from, e.to, e.to + n, e.from, e.to + n, e.from + n});
                solid.triFace.insert(solid.triFace.end(), {wall, wall});
            }
        }
    }
    finishSolid(solid);
    return solid;
}

// Gives the sheet a thickness of |t|, on the side its normals point to when t is positive and on
// the other when negative. One side of the slab keeps the input points and surfaces.
Body thickenBody(const Body& body, double t) {
    // Must come before the size test: NaN compares false there and would pass as a valid
    // thickness.
    requireFiniteDistance(t, "The thickness must be a finite number.");
    if (std::fabs(t) <= thinnestSlab) throw inputError("The thickness must be more than 0.");
    if (body.tris.size() < 3) throw inputError("Select a surface");
    requireDoubledFits(body);
    Body o{body.points, body.tris, body.triFace, body.faces, {}};
    orientTriangles(o);
    const std::size_t count = o.triangleCount();
    Vec3 sumO, sumB;
    for (std::size_t k = 0; k < count; ++k) {
        sumO += triangleNormal(k, o.points, o.tris);
        sumB += triangleNormal(k, body.points, body.tris);
    }
    // Orienting may have turned the whole sheet over. The summed triangle normals are compared
    // with the input's, and the winding is reversed if they oppose, so the sign of t keeps its
    // meaning for the caller.
    if (dot(sumO, sumB) < 0) reverseWinding(o.tris);

    std::unordered_map<std::uint64_t, int> directedUse, sideUse;
    directedUse.reserve(3 * count);
    sideUse.reserve(3 * count);
    // Turns false when two triangles still run a side in the same direction after orienting, as on
    // a Möbius strip or where three triangles share a side.
    bool consistent = true;
    for (std::size_t k = 0; k < count; ++k)
        for (int i = 0; i < 3; ++i) {
            const std::uint32_t a = o.tris[3 * k + i], b = o.tris[3 * k + (i + 1) % 3];
            if (++directedUse[directedEdgeKey(a, b)] > 1) consistent = false;
            ++sideUse[undirectedEdgeKey(a, b)];
        }

    const std::uint32_t n = std::uint32_t(o.points.size()), faceCount = std::uint32_t(o.faces.size());
    // Per vertex, the first triangle normal met and the sum of all of them, each turned to the
    // first one's side so that opposite windings do not cancel.
    struct Accumulator {
        bool seen = false;
        Vec3 reference, sum;
        ExactNormal exact;
    };
    std::vector<Accumulator> acc(n);
    for (std::size_t k = 0; k < count; ++k) {
        const Vec3 c = triangleNormal(k, o.points, o.tris);
        const Face& face = o.faces[o.triFace[k]];
        for (int i = 0; i < 3; ++i) {
            const std::uint32_t v = o.tris[3 * k + i];
            Accumulator& a = acc[v];
            if (!a.seen) a.seen = true, a.reference = c;
            a.sum += dot(c, a.reference) >= 0 ? c : -c;
            // Planes are passed over, which leaves the single slot free for a curved face meeting
            // the plane at this vertex.
            if (!face.surface.is<Plane>()) a.exact.tryFace(face, o.points[v]);
        }
    }
    std::vector<Vec3> normal(n);
    for (std::uint32_t v = 0; v < n; ++v) {
        // Points without triangles, or whose normals cancel, still need a unit direction; z stands
        // in.
        const Vec3 m = lengthSquared(acc[v].sum) > 0 ? normalize(acc[v].sum) : Vec3{0, 0, 1};
        normal[v] = snapToExact(m, acc[v].exact.normal);
    }

    Body slab;
    slab.points.reserve(2 * std::size_t(n));
    // Copies 0 to n - 1 always lie on the normal side. For t = 2 they sit at +2 and the second
    // copies at 0; for t = -2 they sit at 0 and the second at -2.
    for (std::uint32_t v = 0; v < n; ++v) slab.points.push_back(o.points[v] + normal[v] * std::max(t, 0.0));
    for (std::uint32_t v = 0; v < n; ++v) slab.points.push_back(o.points[v] + normal[v] * std::min(t, 0.0));
    // Only the copy that did not move keeps its exact surface; the moved one becomes a mesh face.
    for (const Face& f : o.faces) slab.faces.push_back(t <= 0 ? withoutProfile(f) : meshFace(f.flipped));
    for (const Face& f : o.faces) slab.faces.push_back(t >= 0 ? withoutProfile(f) : meshFace(f.flipped));
    const std::uint32_t side = 2 * faceCount;
    slab.faces.push_back(meshFace());

    for (std::size_t k = 0; k < count; ++k) {
        const Vec3 c = triangleNormal(k, o.points, o.tris);
        const std::uint32_t f = o.triFace[k];
        std::uint32_t a[3], b[3];
        for (int i = 0; i < 3; ++i) {
            const std::uint32_t v = o.tris[3 * k + i];
            // A corner whose triangle faces against its vertex normal takes the copies the other
            // way round, so that the slab stays on one side of an inconsistently wound sheet.
            const bool swap = !consistent && dot(c, normal[v]) < 0;
            a[i] = swap ? v + n : v;
            b[i] = swap ? v : v + n;
        }
        // The first corner decides the face for the whole triangle, even when its corners were
        // swapped differently.
        const std::uint32_t faceA = a[0] < n ? f : f + faceCount, faceB = a[0] < n ? f + faceCount : f;
        slab.tris.insert(slab.tris.end(), {a[0], a[1], a[2], b[0], b[2], b[1]});
        slab.triFace.insert(slab.triFace.end(), {faceA, faceB});
        for (int i = 0; i < 3; ++i) {
            const int j = (i + 1) % 3;
            // Only a side used by a single triangle gets a quad. Its winding runs against both
            // caps, so the sides cancel in pairs.
            if (sideUse[undirectedEdgeKey(o.tris[3 * k + i], o.tris[3 * k + j])] != 1) continue;
            slab.tris.insert(slab.tris.end(), {a[j], a[i], b[i], a[j], b[i], b[j]});
            slab.triFace.insert(slab.triFace.end(), {side, side});
        }
    }
    finishSolid(slab);
    return slab;
}

// Moves a sheet by d along its normals and leaves it a sheet. Unlike thickenBody it takes the
// winding as given: nothing is reoriented, and opposing triangle normals at a vertex cancel.
Body offsetSurfaceBody(const Body& body, double d) {
    // A single flat face is shifted as a whole along its plane's normal, whatever the winding of
    // its triangles.
    if (body.faces.size() == 1 && body.faces[0].surface.is<Plane>())
        return body.transformed(Affine{Mat3::identity(), body.faces[0].surface.get<Plane>().normal * d});
    const std::size_t n = body.points.size();
    std::vector<Vec3> sum(n);
    std::vector<ExactNormal> exact(n);
    for (std::size_t k = 0; k < body.triangleCount(); ++k) {
        const Vec3 c = triangleNormal(k, body.points, body.tris);
        const Face& face = body.faces[body.triFace[k]];
        for (int i = 0; i < 3; ++i) {
            const std::uint32_t v = body.tris[3 * k + i];
            sum[v] += c;
            exact[v].tryFace(face, body.points[v]);
        }
    }
    Body moved = body;
    for (std::size_t v = 0; v < n; ++v) {
        const Vec3 m = lengthSquared(sum[v]) > 0 ? normalize(sum[v]) : Vec3{0, 0, 1};
        // Only a normal close to the surface's own is replaced by it; no flip to the other side.
        const Vec3 normal = exact[v].normal && dot(m, *exact[v].normal) > exactNormalCosine ? *exact[v].normal : m;
        moved.points[v] = body.points[v] + normal * d;
    }
    for (Face& face : moved.faces) {
        if (face.surface.is<Plane>()) {
            const Plane& p = face.surface.get<Plane>();
            face = Face{Surface::plane(Plane{p.origin + p.normal * d, normalize(p.normal), normalize(p.xDir)}), false,
                        std::nullopt};
        } else {
            // Curved faces give up their exact surface here, even where their vertices followed
            // its normal.
            face = meshFace();
        }
    }
    return moved;
}

namespace Kernel {

ShapeRef thicken(const Shape& shape, double thickness) { return Shape::make(thickenBody(shape.body(), thickness)); }

} // namespace Kernel

} // namespace TolvaKernel
