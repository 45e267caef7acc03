#pragma once
// Bodies that exercise the STEP writer's harder cases, shared by its tests and by the exports that
// the outside validator reads.
#include "kernel/core/Body.h"

#include <vector>

namespace TolvaKernel::StepBodies {

/// Adds a convex polygon as one face, fanned from its first point, each triangle wound so that its
/// normal agrees with `outward`. A `plane` face lies on the polygon's plane; otherwise the face is
/// a mesh face, so that every triangle is written as a facet.
inline void addPolygon(Body& body, const std::vector<std::uint32_t>& polygon, const Vec3& outward, bool plane) {
    const auto face = std::uint32_t(body.faces.size());
    for (std::size_t k = 1; k + 1 < polygon.size(); ++k) {
        std::uint32_t a = polygon[0], b = polygon[k], c = polygon[k + 1];
        const Vec3 n = cross(body.points[b] - body.points[a], body.points[c] - body.points[a]);
        if (dot(n, outward) < 0) std::swap(b, c);
        body.tris.insert(body.tris.end(), {a, b, c});
        body.triFace.push_back(face);
    }
    const Vec3 origin = body.points[polygon[0]];
    const Vec3 x = normalize(body.points[polygon[1]] - origin);
    body.faces.push_back(
        {plane ? Surface::plane({origin, normalize(outward), x}) : Surface::mesh(), false, std::nullopt});
}

/// A 3 × 3 × 1 block whose top face has a pyramid dent; the dent's triangular opening touches the
/// front top edge at one point, so the top face's outline passes that point twice (volume 9 − 1/12).
inline Body dentedBlock() {
    Body b;
    b.points = {{0, 0, 1}, {1.5, 0, 1},     {3, 0, 1}, {3, 3, 1}, {0, 3, 1}, {1, 1, 1},
                {2, 1, 1}, {1.5, 0.6, 0.5}, {0, 0, 0}, {3, 0, 0}, {3, 3, 0}, {0, 3, 0}};
    enum : std::uint32_t { a, p, bb, c, d, h1, h2, q, a0, b0, c0, d0 };
    // The top face around the dent's opening p, h1, h2.
    const std::uint32_t top[][3] = {{a, p, h1}, {a, h1, d}, {h1, c, d}, {h1, h2, c}, {h2, bb, c}, {h2, p, bb}};
    for (const auto& t : top) {
        b.tris.insert(b.tris.end(), {t[0], t[1], t[2]});
        b.triFace.push_back(0);
    }
    b.faces.push_back({Surface::plane({{0, 0, 1}, {0, 0, 1}, {1, 0, 0}}), false, std::nullopt});
    // The dent's walls face into the dent.
    b.tris.insert(b.tris.end(), {h1, p, q, h2, h1, q, p, h2, q});
    b.triFace.insert(b.triFace.end(), {1, 1, 1});
    b.faces.push_back({Surface::mesh(), false, std::nullopt});
    addPolygon(b, {a0, b0, bb, p, a}, {0, -1, 0}, true);
    addPolygon(b, {b0, c0, c, bb}, {1, 0, 0}, true);
    addPolygon(b, {c0, d0, d, c}, {0, 1, 0}, true);
    addPolygon(b, {d0, a0, a, d}, {-1, 0, 0}, true);
    addPolygon(b, {a0, d0, c0, b0}, {0, 0, -1}, true);
    return b;
}

} // namespace TolvaKernel::StepBodies
