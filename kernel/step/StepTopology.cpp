// Solid entities of a STEP file built into closed kernel bodies: vertices, edges sampled once per
// solid (so neighbouring faces share their points), loops, faces through the tessellator, and the
// finished mesh welded when open, oriented and scaled to millimetres.
#include "kernel/step/StepModel.h"

#include "kernel/core/Parallel.h"
#include "kernel/core/Shape.h"
#include "kernel/modelling/Booleans.h"
#include "kernel/modelling/MeshRepair.h"
#include "kernel/step/StepEntityInternal.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace TolvaKernel {

using namespace StepEntities;

namespace {

constexpr double twoPi = 2 * std::numbers::pi;
// An edge whose ends are this close is closed.
constexpr double closedEdge = 1e-9;
/// Faces tessellated between looks at a cancellation: a curved face may take a millisecond.
constexpr std::size_t cancelPollFaces = 16;
// Arc ends whose parameters are this close count as equal, which gives a full turn instead of an
// empty arc.
constexpr double sameParameter = 1e-12;
constexpr int faceTriangleBudget = 400000;
// Applied to triangles built and to triangles placed. It must stay below the cap at which the
// reader's sums saturate, or too large an import would pass.
constexpr std::int64_t importTriangleBudget = 10'000'000;
// Ends the bisection of a spline that does not settle within the tolerance.
constexpr std::size_t maxEdgeParameters = 20000;
// The weld that closes a body read open: relative to its size, and at least this.
constexpr double weldRelative = 1e-6;
// In the file's length unit, because welding happens before the body is scaled.
constexpr double smallestWeld = 1e-7;

Vec3 checked(const Vec3& p) {
    if (!isFinite(p)) notFinite();
    return p;
}

} // namespace

void checkTriangleBudget(std::int64_t triangles) {
    if (triangles > importTriangleBudget)
        throw KernelError(KernelError::Kind::input, "This STEP file is too large to import (more than " +
                                                        std::to_string(importTriangleBudget) + " triangles).");
}

bool StepModel::isSolid(std::int64_t id) const {
    const StepEntity* entity = find(e, id);
    return entity && isSolid(*entity);
}

// Surface models count as solids too; whether their shells close is decided in buildBody().
bool StepModel::isSolid(const StepEntity& entity) {
    const std::string* t = type(entity);
    return t && (*t == "MANIFOLD_SOLID_BREP" || *t == "BREP_WITH_VOIDS" || *t == "FACETED_BREP" ||
                 *t == "FACETED_BREP_AND_BREP_WITH_VOIDS" || *t == "SHELL_BASED_SURFACE_MODEL");
}

// Unwraps an oriented shell to the shell it names. Its orientation flag is not read, since
// orientComponents() sets directions from the geometry.
std::optional<std::int64_t> StepModel::closedShell(std::optional<std::int64_t> ref) const {
    if (!ref) return std::nullopt;
    const StepEntity* shell = find(e, *ref);
    if (!shell) return std::nullopt;
    if (isType(*shell, "ORIENTED_CLOSED_SHELL")) return optionalRef(args(*shell), 2);
    return *ref;
}

// Lists the outer shell first and then the voids; the order sets the order of the faces in the
// body. Other entity types give an empty list.
std::vector<std::int64_t> StepModel::shells(std::int64_t id) const {
    std::vector<std::int64_t> out;
    const StepEntity* solid = find(e, id);
    const std::string* t = solid ? type(*solid) : nullptr;
    if (!t) return out;
    const auto& a = args(*solid);
    const auto listed = [&](std::size_t i) {
        const StepValue* list = at(a, i);
        if (!list) return;
        for (const std::int64_t ref : list->refs())
            if (const auto shell = closedShell(ref)) out.push_back(*shell);
    };
    if (*t == "SHELL_BASED_SURFACE_MODEL") {
        listed(1);
        return out;
    }
    if (*t != "MANIFOLD_SOLID_BREP" && *t != "FACETED_BREP" && *t != "BREP_WITH_VOIDS" &&
        *t != "FACETED_BREP_AND_BREP_WITH_VOIDS")
        return out;
    if (const auto outer = closedShell(optionalRef(a, 1))) out.push_back(*outer);
    if (*t == "BREP_WITH_VOIDS" || *t == "FACETED_BREP_AND_BREP_WITH_VOIDS") listed(2);
    return out;
}

// Stores one point per vertex number, so edges meeting at a vertex share its index. Faceted loops
// name a point directly, which is read under its own number.
int StepModel::vertex(std::int64_t id, ItemBuild& item) {
    if (const auto it = item.vertices.find(id); it != item.vertices.end()) return it->second;
    const StepEntity* v = find(e, id);
    if (!v) damaged("vertex #", id);
    const Vec3 p = isType(*v, "VERTEX_POINT") ? point(requiredRef(args(*v), 1)) : point(id);
    const int index = int(item.points.size());
    item.points.push_back(p);
    item.vertices.emplace(id, index);
    return index;
}

// Returns the point indices along an edge from start to end. The chain is cached by edge number,
// so two neighbouring faces use the same interior points and their meshes meet without gaps.
// Callers get a copy they may reverse.
std::vector<int> StepModel::edge(std::int64_t id, ItemBuild& item) {
    if (const auto it = item.edges.find(id); it != item.edges.end()) return it->second;
    const StepEntity* edgeEntity = find(e, id);
    if (!edgeEntity) damaged("edge #", id);
    const auto& a = args(*edgeEntity);
    if (isType(*edgeEntity, "ORIENTED_EDGE")) {
        if (a.size() < 4 || !optionalRef(a, 3)) damaged("edge #", id);
        Resolving guard(*this, id, "edge #");
        std::vector<int> chain = edge(*optionalRef(a, 3), item);
        // Reverses on an explicit false; a missing or unreadable sense keeps the direction.
        if (const StepValue* sense = at(a, 4); sense && sense->boolean() == false)
            std::reverse(chain.begin(), chain.end());
        return chain;
    }
    if (!isType(*edgeEntity, "EDGE_CURVE")) damaged("edge #", id);
    const int start = vertex(requiredRef(a, 1), item);
    const int end = vertex(requiredRef(a, 2), item);
    const Curve3 c = curve(requiredRef(a, 3));
    const bool sense = at(a, 4) ? at(a, 4)->boolean().value_or(true) : true;
    std::vector<int> chain{start};
    if (!c.is<Curve3::Line>()) {
        const Vec3 P0 = item.points[std::size_t(start)], P1 = item.points[std::size_t(end)];
        double t0 = c.parameter(P0), t1 = c.parameter(P1);
        // Both ends of a closed edge project to about the same parameter, so the branches below
        // set the range themselves.
        const bool closed = start == end || distance(P0, P1) < closedEdge;
        // An arc from 350° to 10° with the sense true lifts the end to 370° and spans 20°. With
        // the sense false it runs down from 350° to 10° and spans 340°.
        if (c.is<Curve3::Circle>() || c.is<Curve3::Ellipse>()) {
            if (closed) {
                t1 = sense ? t0 + twoPi : t0 - twoPi;
            } else if (std::isfinite(t0) && std::isfinite(t1)) {
                // The arc runs the way the sense says and spans at most one turn.
                if (sense) {
                    while (t0 + sameParameter >= t1) t1 += twoPi;
                    while (t1 - t0 > twoPi) t1 -= twoPi;
                } else {
                    while (t0 - sameParameter <= t1) t1 -= twoPi;
                    while (t0 - t1 > twoPi) t1 += twoPi;
                }
            }
        } else if (closed && c.is<Curve3::BSpline>()) {
            // A closed spline runs over its whole valid knot range: with degree 3 and 7 points,
            // from knots[3] to knots[7].
            const BSpline1& s = c.get<Curve3::BSpline>().spline;
            t0 = s.knots[std::size_t(s.degree)];
            t1 = s.knots[s.points.size()];
            if (!sense) std::swap(t0, t1);
        } else if (closed && c.is<Curve3::Polyline>()) {
            // A polyline's parameter is the index of its point, so five points run from 0 to 4.
            t0 = 0;
            t1 = double(c.get<Curve3::Polyline>().points.size()) - 1;
            if (!sense) std::swap(t0, t1);
        }
        // The parameters leave out both ends, whose places in the chain belong to the shared
        // vertices.
        for (const double t : edgeParameters(c, t0, t1)) {
            chain.push_back(int(item.points.size()));
            item.points.push_back(checked(c.point(t)));
        }
    }
    chain.push_back(end);
    item.edges.emplace(id, chain);
    return chain;
}

// Returns the parameters strictly between a and b in running order; a may be greater than b.
std::vector<double> StepModel::edgeParameters(const Curve3& c, double a, double b) const {
    std::vector<double> out;
    const auto even = [&](int n) {
        for (int i = 0; i <= n; ++i) out.push_back(a + (b - a) * i / n);
    };
    const auto arc = [&](double radius) {
        // The radius arrives in millimetres to match the tolerance. The chord grows with the
        // radius, so large arcs are not split ever more finely.
        even(arcSegmentCount(radius, b - a, std::max(tol.chord, relativeChord * radius), tol.angle));
    };
    if (const auto* circle = std::get_if<Curve3::Circle>(&c.value)) {
        arc(circle->r * lengthScale);
    } else if (const auto* ellipse = std::get_if<Curve3::Ellipse>(&c.value)) {
        arc(std::max(ellipse->a, ellipse->b) * lengthScale);
    } else if (const auto* spline = std::get_if<Curve3::BSpline>(&c.value)) {
        // Starts with two intervals per span and at least four: 10 points of degree 3 give 14,
        // while 4 points give 4.
        even(std::max(2 * (int(spline->spline.points.size()) - spline->spline.degree), 4));
        // Curve points are still in the file's unit, so the tolerance is converted to it.
        const double chord = tol.chord / lengthScale;
        std::size_t j = 1;
        // Halves an interval while the curve's point at its middle lies further than the tolerance
        // from the middle of the chord. After an insertion j stays, so the first half is tested
        // next.
        while (j < out.size() && out.size() < maxEdgeParameters) {
            const double m = (out[j - 1] + out[j]) / 2;
            if (distance(c.point(m), (c.point(out[j - 1]) + c.point(out[j])) / 2) > chord)
                out.insert(out.begin() + std::ptrdiff_t(j), m);
            else
                ++j;
        }
    } else if (const auto* poly = std::get_if<Curve3::Polyline>(&c.value)) {
        const int m = int(poly->points.size());
        // Takes the corners strictly between the ends. Of five points, 0 to 4 gives 1, 2, 3, and 4
        // to 0 gives 3, 2, 1 after the reversal.
        for (int i = 1; i <= m - 2; ++i)
            if ((i > a && i < b) || (i < a && i > b)) out.push_back(i);
        if (a > b) std::reverse(out.begin(), out.end());
        return out;
    } else {
        return out;
    }
    // Only the parameters strictly inside.
    if (out.size() < 2) return {};
    return std::vector<double>(out.begin() + 1, out.end() - 1);
}

// Returns the loop as pieces, one per edge, tagged with the edge's number. Loops without edges use
// their own number negated, which keeps them apart from edge numbers.
std::vector<FaceTessellator::Piece> StepModel::loop(std::int64_t id, ItemBuild& item) {
    const StepEntity* l = find(e, id);
    if (!l) damaged("loop #", id);
    const auto& a = args(*l);
    std::vector<FaceTessellator::Piece> pieces;
    if (isType(*l, "EDGE_LOOP")) {
        if (const StepValue* list = at(a, 1))
            for (const std::int64_t ref : list->refs()) {
                const StepEntity* element = find(e, ref);
                if (!element) damaged("oriented edge #", ref);
                if (isType(*element, "ORIENTED_EDGE")) {
                    const auto& ea = args(*element);
                    // The oriented edge is opened here so that the piece carries the number of the
                    // edge it names, which both adjoining faces have in common.
                    const std::int64_t inner = requiredRef(ea, 3);
                    std::vector<int> chain = edge(inner, item);
                    if (const StepValue* sense = at(ea, 4); sense && sense->is<StepValue::Enumeration>() &&
                                                            sense->get<StepValue::Enumeration>().text == "F")
                        std::reverse(chain.begin(), chain.end());
                    pieces.push_back({inner, std::move(chain)});
                } else {
                    pieces.push_back({ref, edge(ref, item)});
                }
            }
    } else if (isType(*l, "POLY_LOOP")) {
        FaceTessellator::Piece piece{-id, {}};
        if (const StepValue* list = at(a, 1))
            for (const std::int64_t ref : list->refs()) piece.points.push_back(vertex(ref, item));
        // Repeats the first point to close the ring, in the way edge chains end on a shared
        // vertex.
        if (!piece.points.empty()) piece.points.push_back(piece.points.front());
        pieces.push_back(std::move(piece));
    } else if (isType(*l, "VERTEX_LOOP")) {
        pieces.push_back({-id, {vertex(requiredRef(a, 1), item)}});
    } else {
        unsupported(type(*l) ? words(*type(*l), false) : "complex loop");
    }
    return pieces;
}

// Builds a body on first request. A solid that yields none is remembered as well, so null is
// answered again without a rebuild.
const Body* StepModel::body(std::int64_t id) {
    auto it = bodies_.find(id);
    if (it == bodies_.end()) it = bodies_.emplace(id, buildBody(id)).first;
    return it->second ? &*it->second : nullptr;
}

// Meshes the faces of all shells into one point list in the file's unit, then closes, orients and
// scales the result. Gives nothing when there are no triangles, when the mesh stays open after
// welding or when it is not manifold; broken references end in an error instead.
std::optional<Body> StepModel::buildBody(std::int64_t id) {
    ItemBuild item;
    FaceTessellator tessellator;
    tessellator.chord = tol.chord / lengthScale;
    tessellator.maxTriangles = faceTriangleBudget;
    Body body;
    CancellationPoll poll(cancelPollFaces);
    for (const std::int64_t shellId : shells(id)) {
        const StepEntity* shell = find(e, shellId);
        if (!shell) continue;
        const StepValue* faceList = at(args(*shell), 1);
        if (!faceList) continue;
        for (const std::int64_t faceId : faceList->refs()) {
            poll();
            const StepEntity* face = find(e, faceId);
            if (!face) damaged("face #", faceId);
            const auto& fa = args(*face);
            std::vector<std::vector<FaceTessellator::Piece>> loops;
            if (const StepValue* bounds = at(fa, 1))
                for (const std::int64_t boundId : bounds->refs()) {
                    const StepEntity* bound = find(e, boundId);
                    if (!bound) damaged("bound #", boundId);
                    const auto loopId = optionalRef(args(*bound), 1);
                    if (!loopId) damaged("bound #" + std::to_string(boundId) + " names no loop");
                    auto pieces = loop(*loopId, item);
                    // Turning a bound round takes two steps: the order of the pieces and the
                    // points within each. The pieces (a b), (b c) become (c b), (b a).
                    if (const StepValue* o = at(args(*bound), 2);
                        o && o->is<StepValue::Enumeration>() && o->get<StepValue::Enumeration>().text == "F") {
                        std::reverse(pieces.begin(), pieces.end());
                        for (auto& piece : pieces) std::reverse(piece.points.begin(), piece.points.end());
                    }
                    loops.push_back(std::move(pieces));
                }
            Surface3 surface;
            bool sameSense = true;
            if (isType(*face, "ADVANCED_FACE") || isType(*face, "FACE_SURFACE")) {
                surface = this->surface(requiredRef(fa, 2));
                sameSense = at(fa, 3) ? at(fa, 3)->boolean().value_or(true) : true;
            } else {
                // A faceted face: the plane of its first loop, by the loop's winding.
                if (loops.empty()) continue;
                const std::vector<int> corners = FaceTessellator::polygon(loops[0]);
                if (corners.size() < 3) continue;
                // Sums the cross products of successive corners, which gives twice the area along
                // the normal. A unit square run counter-clockwise gives (0, 0, 2), so the plane
                // faces +z; concave loops work too.
                Vec3 N;
                for (std::size_t i = 0; i < corners.size(); ++i)
                    N += cross(item.points[std::size_t(corners[i])],
                               item.points[std::size_t(corners[(i + 1) % corners.size()])]);
                // Written as a negation so that NaN is rejected together with zero area.
                if (!(lengthSquared(N) > 0)) continue;
                const Vec3 z = normalize(N);
                surface = {Surface3::Plane{Frame3::make(item.points[std::size_t(corners[0])], z, Frame3::defaultX(z))}};
            }
            // The point list is lent to the tessellator by moving it, and the loops hold indices
            // into it. It is moved back on success and on failure alike, with its earlier points
            // expected at their old indices.
            tessellator.points = std::move(item.points);
            std::vector<int> triangles;
            try {
                triangles = tessellator.tessellate(surface, loops, sameSense);
            } catch (...) {
                item.points = std::move(tessellator.points);
                throw;
            }
            item.points = std::move(tessellator.points);
            if (triangles.empty()) continue;
            // Runs on across the solids of the import, so many small bodies reach the budget just
            // as one large body does.
            builtTriangles += std::int64_t(triangles.size() / 3);
            checkTriangleBudget(builtTriangles);
            // Faces without triangles were skipped above, so this index matches the entry pushed
            // below. Twelve indices make four triangles and four triFace entries.
            const auto faceIndex = std::uint32_t(body.faces.size());
            for (const int t : triangles) body.tris.push_back(std::uint32_t(t));
            body.triFace.insert(body.triFace.end(), triangles.size() / 3, faceIndex);
            const auto [carrier, flipped] = surface.kernelSurface(sameSense);
            body.faces.push_back({carrier, flipped, std::nullopt});
        }
    }
    if (body.tris.empty()) return std::nullopt;
    body.points = std::move(item.points);
    const auto allClosed = [](const Topology& t) {
        return std::all_of(t.componentClosed.begin(), t.componentClosed.end(), [](bool c) { return c; });
    };
    // A mesh that is already closed is not welded, so its points stay as sampled.
    if (!allClosed(Topology::make(body))) {
        const Box box = bounds(body.points);
        // A diagonal of 100 welds at 0.0001; one of 0.01 would give 0.00000001 and is raised to
        // the minimum.
        weldPoints(body, std::max(distance(box.min, box.max) * weldRelative, smallestWeld));
        // Surface models that do not enclose a volume are turned away here.
        if (!allClosed(Topology::make(body))) return std::nullopt;
    }
    body = orientComponents(std::move(body));
    // The topology is made afresh because orienting changed the triangles.
    if (!Topology::make(body).manifold) return std::nullopt;
    Affine scale;
    // Points and carrier surfaces leave the file's unit here together.
    scale.linear = Mat3{{Vec3{lengthScale, 0, 0}, Vec3{0, lengthScale, 0}, Vec3{0, 0, lengthScale}}};
    body = body.transformed(scale);
    // Scaling can push a finite coordinate to infinity, so the points are tested once more.
    for (const Vec3& p : body.points) checked(p);
    body.refitFaces();
    return body;
}

// First makes neighbouring triangles agree, then turns whole components: outer ones to face
// outwards, enclosed ones inwards as the walls of a cavity. A single component stays as
// orientTriangles() left it.
Body orientComponents(Body body) {
    orientTriangles(body);
    const Topology topology = Topology::make(body);
    const auto& components = topology.components;
    if (components.size() < 2) return body;
    std::vector<Box> boxes;
    for (const auto& component : components) {
        Box box = bounds({});
        for (const int t : component)
            for (int k = 0; k < 3; ++k) {
                const Vec3& p = body.points[body.tris[3 * std::size_t(t) + std::size_t(k)]];
                box.min = min(box.min, p);
                box.max = max(box.max, p);
            }
        boxes.push_back(box);
    }
    // A cheap test that spares most pairs the walk over triangles; the border counts as inside.
    const auto inBox = [](const Box& b, const Vec3& p) {
        return p.x >= b.min.x && p.x <= b.max.x && p.y >= b.min.y && p.y <= b.max.y && p.z >= b.min.z && p.z <= b.max.z;
    };
    // Flips are collected first and applied afterwards, so the containment tests all read the same
    // unchanged mesh.
    std::vector<bool> flip(components.size(), false);
    for (std::size_t c = 0; c < components.size(); ++c) {
        // Six times the signed volume, positive when the triangles face outwards. Only the sign is
        // used, so it is not divided.
        double volume = 0;
        for (const int t : components[c]) {
            const std::size_t i = 3 * std::size_t(t);
            volume +=
                dot(body.points[body.tris[i]], cross(body.points[body.tris[i + 1]], body.points[body.tris[i + 2]]));
        }
        // One corner stands for the whole component, which holds as long as components do not
        // cross each other.
        const Vec3& p = body.points[body.tris[3 * std::size_t(components[c].front())]];
        bool nested = false;
        // Only components whose box holds the point can hold it.
        for (std::size_t o = 0; o < components.size() && !nested; ++o)
            nested = o != c && inBox(boxes[o], p) && containsPoint(p, &components[o], body.points, body.tris);
        // An enclosed component should have negative volume and an outer one positive. A cavity
        // measured at +8 is flipped, a free cube at +8 is kept, and a volume of zero is left
        // alone.
        flip[c] = nested ? volume > 0 : volume < 0;
    }
    // Exchanging two corners reverses the winding: (a, b, c) becomes (a, c, b).
    for (std::size_t c = 0; c < components.size(); ++c)
        if (flip[c])
            for (const int t : components[c])
                std::swap(body.tris[3 * std::size_t(t) + 1], body.tris[3 * std::size_t(t) + 2]);
    return body;
}

} // namespace TolvaKernel
