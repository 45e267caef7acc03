/*
 * Recovers the outline of a flat face from its triangles, as loops of 2D points. A map from
 * directed edges to faces, built over the whole body, tells which face lies across each edge;
 * edges between two triangles of the same face drop out, and the rest are chained end to start.
 * Each chained edge then gets a curve number and a tag from the face across it. Body::profile
 * builds the map for a single face, while faceProfile takes it ready made so that many faces can
 * share it.
 */
#include "kernel/core/FaceProfileInternal.h"

#include "kernel/core/EdgeMapInternal.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace TolvaKernel {
namespace {

// A cylinder cuts the plane in a circle only when its axis is parallel to the normal, in either
// sense. A slanted one cuts an ellipse, which stays free.
CurveTag tagOf(const Body& body, int neighbour, const Plane& plane) {
    if (neighbour < 0) return CurveTag::free();
    const Surface& s = body.faces[neighbour].surface;
    if (s.is<Plane>()) return CurveTag::line();
    if (s.is<Surface::Cylinder>()) {
        const auto& c = s.get<Surface::Cylinder>();
        if (length(cross(plane.normal, c.axis)) < 1e-9) return CurveTag::arc(plane.local(c.origin), c.radius);
    }
    return CurveTag::free();
}

} // namespace

// Where two triangles run along the same directed edge, the later triangle's face is kept.
DirectedEdgeFaces directedEdgeFaces(const Body& body) {
    DirectedEdgeFaces map;
    const std::size_t count = body.triangleCount();
    map.reserve(count * 3);
    for (std::size_t t = 0; t < count; ++t)
        for (int k = 0; k < 3; ++k)
            map[directedEdgeKey(body.tris[t * 3 + k], body.tris[t * 3 + (k + 1) % 3])] = body.triFace[t];
    return map;
}

std::vector<std::vector<int>> trianglesByFace(const Body& body) {
    std::vector<std::vector<int>> out(body.faces.size());
    const std::size_t count = body.triangleCount();
    for (std::size_t t = 0; t < count; ++t) out[body.triFace[t]].push_back(int(t));
    return out;
}

std::optional<Profile> faceProfile(const Body& body, int f, const std::vector<int>& triangles,
                                   const DirectedEdgeFaces& edges) {
    const Surface& surface = body.faces[f].surface;
    if (!surface.is<Plane>()) return std::nullopt;
    const Plane& stored = surface.get<Plane>();
    const Plane plane{stored.origin, normalize(stored.normal), normalize(stored.xDir)};

    // Boundary edges of the face, each with the face across it (−1 on an open border). Starts are
    // taken in ascending vertex order so the result does not depend on hashing.
    struct Next {
        std::uint32_t to;
        int neighbour;
    };
    std::map<std::uint32_t, std::vector<Next>> successors;
    for (const int tri : triangles) {
        const auto t = std::size_t(tri);
        for (int k = 0; k < 3; ++k) {
            const std::uint32_t a = body.tris[t * 3 + k], b = body.tris[t * 3 + (k + 1) % 3];
            const auto reverse = edges.find(directedEdgeKey(b, a));
            // In a square of triangles (0,1,2) and (0,2,3), 2→0 and 0→2 both belong to this face
            // and are skipped, leaving 0→1, 1→2, 2→3 and 3→0.
            if (reverse != edges.end() && reverse->second == std::uint32_t(f)) continue;
            successors[a].push_back({b, reverse == edges.end() ? -1 : int(reverse->second)});
        }
    }

    struct Walk {
        std::vector<Vec2> points;
        std::vector<int> neighbours;
    };
    std::vector<Walk> walks;
    for (auto& [start, startList] : successors) {
        while (!startList.empty()) {
            Walk w;
            std::uint32_t current = start;
            while (true) {
                const auto it = successors.find(current);
                if (it == successors.end() || it->second.empty()) break;
                auto& list = it->second;
                const Next next = list.front();
                // An edge is removed as it is walked, so it is used once and the loops over the
                // starts must end. Where loops touch at a vertex, its remaining edges wait for
                // another walk.
                list.erase(list.begin());
                w.points.push_back(plane.local(body.points[current]));
                w.neighbours.push_back(next.neighbour);
                current = next.to;
                if (current == start || w.points.size() > body.points.size()) break;
            }
            if (w.points.size() > 2) walks.push_back(std::move(w));
        }
    }
    if (walks.empty()) return std::nullopt;

    // Curve numbers: a new number wherever the neighbouring face changes; a run that wraps round
    // the loop's start keeps one number.
    Profile profile{plane, {}};
    std::int64_t next = 0;
    for (const Walk& w : walks) {
        Loop loop;
        loop.points = w.points;
        const std::int64_t first = next;
        std::int64_t number = first;
        for (std::size_t i = 0; i < w.neighbours.size(); ++i) {
            if (i > 0 && w.neighbours[i] != w.neighbours[i - 1]) ++number;
            loop.info.push_back({number, tagOf(body, w.neighbours[i], plane)});
        }
        std::int64_t last = number;
        // Neighbours 5, 5, 7, 5 are first numbered 0, 0, 1, 2; the last run continues into the
        // first, so 2 becomes 0 and the next loop starts at 2.
        if (w.neighbours.size() > 1 && w.neighbours.front() == w.neighbours.back() && last != first) {
            for (EdgeInfo& e : loop.info)
                if (e.curve == last) e.curve = first;
            --last;
        }
        next = last + 1;
        profile.loops.push_back(std::move(loop));
    }
    // Loops wound in opposite directions have areas of opposite sign, so the negative ones come
    // last. Equal areas keep the order of the walks.
    std::stable_sort(profile.loops.begin(), profile.loops.end(),
                     [](const Loop& a, const Loop& b) { return signedArea(a.points) > signedArea(b.points); });
    return profile;
}

std::optional<Profile> Body::profile(int face) const {
    std::vector<int> triangles;
    const std::size_t count = triangleCount();
    for (std::size_t t = 0; t < count; ++t)
        if (triFace[t] == std::uint32_t(face)) triangles.push_back(int(t));
    return faceProfile(*this, face, triangles, directedEdgeFaces(*this));
}

} // namespace TolvaKernel
