// Fillets and chamfers: one swept tool per chain of blend edges, corner tools where three rounded
// edges meet, then at most one cut and one join with the body.
#include "kernel/modelling/Blends.h"

#include "kernel/core/Kernel.h"
#include "kernel/core/Parallel.h"
#include "kernel/modelling/Booleans.h"
#include "kernel/modelling/ModellingInternal.h"
#include "kernel/modelling/Sweeps.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <set>
#include <string>

namespace TolvaKernel::Blends {
namespace {

constexpr double noLength = 1e-12;   // extensions and offsets this short are none
constexpr double emptyPiece = 1e-9;  // a path piece whose ends are this close has no length
constexpr double meetingEnds = 1e-7; // edge ends this close meet at one point
constexpr double marginShare = 0.25; // the margin as a share of the size...
constexpr double marginFloor = 0.01; // ...and never below this
constexpr double sameAngle = 1e-9;   // dihedral cosines that agree
constexpr double turnable = 0.999;   // edges meeting straighter than this do not turn into each other
constexpr double probeBack = 0.05;   // how far (in sizes) a free-end probe is nudged into the material

std::string sizeWord(bool chamfer) { return chamfer ? "distance" : "radius"; }

// The chain edge as a path piece for the sweep.
Wire::Edge pathPiece(const Edge& edge) {
    if (edge.path.is<Edge::Straight>()) return {{edge.start, edge.end}, Wire::Kind::line()};
    if (edge.path.is<Edge::Circular>()) {
        const Edge::Circular& c = edge.path.get<Edge::Circular>();
        const Vec3 center = c.origin + c.axis * dot(edge.start - c.origin, c.axis);
        return {edge.points, Wire::Kind::arc(center, c.axis, distance(edge.start, center))};
    }
    return {edge.points, Wire::Kind::free()};
}

// A corner tool to make: where three rounded edges meet, the ball's centre, and the edges.
struct Corner {
    Vec3 p, center;
    std::vector<int> positions;
};

// The corner tools one blend operation asks for beside its chain tools, each corner once.
struct Corners {
    std::set<std::array<std::int64_t, 3>> keys;
    std::vector<Corner> wanted;
};

// How far an open chain's tool runs past (or stops short of) the chain's start or end.
double endExtension(const Chain& chain, bool atEnd, const std::vector<Edge>& edges, double size, double margin,
                    bool chamfer, const Body& body, Corners& corners, std::optional<Vec3>& turn) {
    const Edge& x = atEnd ? chain.edges.back() : chain.edges.front();
    const Vec3 p = atEnd ? x.end : x.start;
    const Vec3 u = atEnd ? x.tEnd : -x.tStart;
    std::vector<int> others;
    for (std::size_t j = 0; j < edges.size(); ++j)
        if (std::find(chain.members.begin(), chain.members.end(), int(j)) == chain.members.end() &&
            (distance(edges[j].start, p) < meetingEnds || distance(edges[j].end, p) < meetingEnds))
            others.push_back(int(j));

    const auto straightConvex = [](const Edge& e) { return e.path.is<Edge::Straight>() && e.convex; };
    if (!chamfer && chain.edges.size() == 1 && straightConvex(x) && others.size() == 2 &&
        straightConvex(edges[std::size_t(others[0])]) && straightConvex(edges[std::size_t(others[1])])) {
        const std::vector<int> positions{chain.members[0], others[0], others[1]};
        if (const std::optional<Vec3> c = cornerCenter(p, size, positions, edges)) {
            if (corners.keys.insert(cornerKey(*c)).second) corners.wanted.push_back({p, *c, positions});
            return 0.5 * size + dot(u, *c - p);
        }
    }
    // Where the edge runs on into more material a convex tool stops at its end, even when another
    // selected edge ends there too (a pocket's rim): running on would gouge that material.
    const auto intoMaterial = [&] {
        const Vec3 probe = p + u * (0.5 * size) - normalize(x.nA + x.nB) * (probeBack * size);
        return containsPoint(probe, nullptr, body.points, body.tris);
    };
    if (!others.empty()) {
        if (!x.convex || !intoMaterial()) return size + margin;
        // A corner where material goes on (a pocket's rim): the tool turns onto the one other convex
        // edge like it that leads away, so the two meet mitred; else it stops at its end.
        std::vector<Vec3> aways;
        for (const int j : others) {
            const Edge& other = edges[std::size_t(j)];
            const Vec3 away = distance(other.start, p) < meetingEnds ? other.tStart : -other.tEnd;
            if (straightConvex(x) && straightConvex(other) &&
                std::fabs(dot(other.nA, other.nB) - dot(x.nA, x.nB)) < sameAngle &&
                (other.faceA == x.faceA || other.faceA == x.faceB || other.faceB == x.faceA ||
                 other.faceB == x.faceB) &&
                std::fabs(dot(away, u)) < turnable)
                aways.push_back(away);
        }
        if (aways.size() == 1) turn = aways[0];
        return 0;
    }
    if (!x.convex) return 0;
    return intoMaterial() ? 0 : size + margin;
}

} // namespace

std::optional<Wire::Edge> extend(Wire::Edge& piece, bool atEnd, double e, const Vec3& u) {
    if (std::fabs(e) <= noLength) return std::nullopt;
    if (piece.kind.is<Wire::Kind::Line>() && e < 0) {
        if (atEnd)
            piece.points.back() += u * e;
        else
            piece.points.front() -= u * e;
        return std::nullopt;
    }
    if (e > 0) {
        const Vec3 end = atEnd ? piece.points.back() : piece.points.front();
        return Wire::Edge{atEnd ? std::vector<Vec3>{end, end + u * e} : std::vector<Vec3>{end - u * e, end},
                          Wire::Kind::line()};
    }
    return std::nullopt;
}

Body chainTool(const std::vector<Edge>& edges, double size, double margin, std::array<double, 2> extensions,
               bool closed, bool chamfer, const Tolerance& tolerance, const Turns& turns) {
    const Edge& e0 = edges.front();
    const Section s = section(e0, size, chamfer);
    std::vector<Wire::Edge> pieces;
    for (const Edge& edge : edges) pieces.push_back(pathPiece(edge));
    if (!closed) {
        const std::vector<Wire::Edge> before = pieces;
        bool inserted = false;
        // A turn runs on past the corner along the other edge, far enough for the whole section to
        // pass the mitre there.
        const double turnLength = size + margin;
        if (turns[1]) {
            const Vec3 end = pieces.back().points.back();
            pieces.push_back({{end, end + *turns[1] * turnLength}, Wire::Kind::line()});
        } else if (std::optional<Wire::Edge> added = extend(pieces.back(), true, extensions[1], edges.back().tEnd)) {
            pieces.push_back(std::move(*added));
        }
        if (turns[0]) {
            const Vec3 start = pieces.front().points.front();
            pieces.insert(pieces.begin(), {{start + *turns[0] * turnLength, start}, Wire::Kind::line()});
            inserted = true;
        } else if (std::optional<Wire::Edge> added = extend(pieces.front(), false, extensions[0], e0.tStart)) {
            pieces.insert(pieces.begin(), std::move(*added));
            inserted = true;
        }
        const KernelError tooLong(KernelError::Kind::kernel, "The blend is longer than its edge.");
        for (const Wire::Edge& piece : pieces)
            if (piece.points.size() < 2 || !(distance(piece.points.front(), piece.points.back()) > emptyPiece))
                throw tooLong;
        // A line shortened past its other end would run backwards; that is no shorter blend.
        for (std::size_t k = 0; k < before.size(); ++k) {
            const Wire::Edge& now = pieces[k + (inserted ? 1 : 0)];
            const Vec3 was = before[k].points.back() - before[k].points.front();
            if (now.kind.is<Wire::Kind::Line>() && !(dot(now.points.back() - now.points.front(), was) > 0))
                throw tooLong;
        }
    }

    const Plane plane = Plane::make(e0.start, e0.tStart, e0.nA);
    const double sigma = e0.convex ? margin : -margin;
    const Vec2 q0 = plane.local(s.onA + e0.nA * sigma), q1 = plane.local(s.onA), q2 = plane.local(s.onB);
    const Vec2 q3 = plane.local(s.onB + e0.nB * sigma), q4 = plane.local(e0.start + (e0.nA + e0.nB) * sigma);
    std::vector<Segment> loop{Segment::line(q0, q1)};
    if (chamfer) {
        loop.push_back(Segment::line(q1, q2));
    } else {
        const Vec2 h = plane.local(*s.arcCenter);
        loop.push_back(Segment::arc(h, q1, q2, cross(q1 - h, q2 - h) > 0));
    }
    loop.insert(loop.end(), {Segment::line(q2, q3), Segment::line(q3, q4), Segment::line(q4, q0)});
    std::vector<Profile> sections = profiles(plane, {loop}, tolerance);

    // The sweep takes its profiles across the path's start: moved there, and turned with it when the
    // path comes in along another edge.
    Mat3 turn = Mat3::identity();
    if (!closed && turns[0]) {
        const Vec3 from = e0.tStart, to = -*turns[0];
        const Vec3 axis = normalize(cross(from, to));
        const double angle = std::atan2(length(cross(from, to)), dot(from, to));
        turn =
            Mat3{{rotated({1, 0, 0}, axis, angle), rotated({0, 1, 0}, axis, angle), rotated({0, 0, 1}, axis, angle)}};
    }
    const Vec3 offset = pieces.front().points.front() - turn * e0.start;
    if (length(pieces.front().points.front() - e0.start) > noLength)
        for (Profile& profile : sections) profile = profile.transformed(Affine{turn, offset});
    return sweepProfiles(sections, pieces);
}

Body blend(const Shape& shape, const std::vector<int>& edgeIndices, double size, bool chamfer,
           const Tolerance& tolerance, ResultRank* rank) {
    if (rank) *rank = ResultRank::sound;
    if (!(size > 0)) throw inputError(("The " + sizeWord(chamfer) + " must be more than 0.").c_str());
    if (!std::isfinite(size)) throw inputError(("The " + sizeWord(chamfer) + " must be a finite number.").c_str());
    if (edgeIndices.empty()) throw inputError("Select the edges.");
    const Topology& topology = shape.topology();
    for (const int e : edgeIndices)
        if (e < 0 || e >= int(topology.edges.size())) throw inputError("An edge is not on this body");

    const Body& body = shape.body();
    const Lookup lookup = Lookup::make(body);
    const std::set<int> selected(edgeIndices.begin(), edgeIndices.end());
    std::vector<Edge> edges;
    for (const int e : selected)
        if (std::optional<Edge> edge = blendEdge(e, topology, body, lookup)) edges.push_back(std::move(*edge));
    if (edges.empty()) return body;
    checkSize(edges, size, chamfer, body);

    const double margin = std::max(marginShare * size, marginFloor);
    // The chains' ends are settled first (cheap); the tools, each a sweep or a boolean of its own,
    // are then made side by side. A failure is the one the tools made in turn would have met first:
    // a chain's corner tools come before its own tool.
    const std::vector<Chain> all = chains(edges);
    struct Ends {
        std::array<double, 2> extensions{0, 0};
        Turns turns;
    };
    std::vector<Ends> ends(all.size());
    Corners corners;
    std::vector<std::size_t> order; // tool numbers in the order the tools would be made one by one
    for (std::size_t c = 0; c < all.size(); ++c) {
        if (!all[c].closed)
            for (const bool atEnd : {false, true}) {
                const std::size_t before = corners.wanted.size();
                ends[c].extensions[atEnd] =
                    endExtension(all[c], atEnd, edges, size, margin, chamfer, body, corners, ends[c].turns[atEnd]);
                for (std::size_t k = before; k < corners.wanted.size(); ++k) order.push_back(all.size() + k);
            }
        order.push_back(c);
    }
    std::vector<Body> made(all.size() + corners.wanted.size());
    std::vector<ResultRank> ranks(corners.wanted.size(), ResultRank::sound);
    std::vector<std::exception_ptr> failures(made.size());
    parallelFor(made.size(), hardwareThreads(), [&](std::size_t t) {
        try {
            if (t < all.size()) {
                made[t] = chainTool(all[t].edges, size, margin, ends[t].extensions, all[t].closed, chamfer, tolerance,
                                    ends[t].turns);
            } else {
                const Corner& c = corners.wanted[t - all.size()];
                made[t] =
                    cornerTool(c.p, c.center, size, margin, tolerance, c.positions, edges, &ranks[t - all.size()]);
            }
        } catch (...) {
            failures[t] = std::current_exception();
        }
    });
    for (const std::size_t t : order)
        if (failures[t]) std::rethrow_exception(failures[t]);
    std::vector<Body> cutTools, joinTools;
    for (std::size_t c = 0; c < all.size(); ++c)
        (all[c].edges.front().convex ? cutTools : joinTools).push_back(std::move(made[c]));
    for (std::size_t k = 0; k < corners.wanted.size(); ++k) {
        cutTools.push_back(std::move(made[all.size() + k]));
        worsen(rank, ranks[k]);
    }

    Body result = body;
    auto apply = [&](const std::vector<Body>& tools, BooleanOp op) {
        if (tools.empty()) return;
        ResultRank joined = ResultRank::sound, applied = ResultRank::sound;
        const Body tool = fuseSolids(tools, &joined);
        result = booleanBodies(result, tool, op, &applied);
        worsen(rank, joined);
        worsen(rank, applied);
    };
    apply(cutTools, BooleanOp::cut);
    apply(joinTools, BooleanOp::fuse);
    return result;
}

} // namespace TolvaKernel::Blends

namespace TolvaKernel::Kernel {

ShapeRef fillet(const Shape& shape, const std::vector<int>& edges, double radius) {
    ResultRank rank = ResultRank::sound;
    Body body = Blends::blend(shape, edges, radius, false, tolerance(), &rank);
    return Shape::make(std::move(body), rank);
}

ShapeRef chamfer(const Shape& shape, const std::vector<int>& edges, double distance) {
    ResultRank rank = ResultRank::sound;
    Body body = Blends::blend(shape, edges, distance, true, tolerance(), &rank);
    return Shape::make(std::move(body), rank);
}

} // namespace TolvaKernel::Kernel
