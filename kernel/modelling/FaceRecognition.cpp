/*
 * Divides a triangle mesh into faces and numbers them by geometry, with ties left in their earlier
 * order. Recognition links triangles across shared edges, grows planar regions, keeps as faces the
 * regions whose borders mark them as flat, and floods what remains into smooth patches that stop
 * at creases. A second entry point takes a ready grouping and checks it against the same
 * seed-plane test instead of growing regions. Both paths end in the same canonical ordering, which
 * compares positions rounded to 1e-9 so that smaller noise seldom changes the numbering.
 */
#include "kernel/modelling/FaceRecognition.h"

#include "kernel/core/Parallel.h"
#include "kernel/core/Shape.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>

namespace TolvaKernel {

namespace {

// The result stays in units of 1e-9, so 0.1234567891 becomes 123456789; it serves for comparing,
// not as a position. Infinity stays infinite, which lets an infinite corner stand for "none yet".
Vec3 roundedToNano(const Vec3& p) { return {std::round(p.x * 1e9), std::round(p.y * 1e9), std::round(p.z * 1e9)}; }

/// -1, 0 or 1 as a is before, level with or after b in rounded x, y, z order.
int compareRounded(const Vec3& a, const Vec3& b) {
    const Vec3 ra = roundedToNano(a), rb = roundedToNano(b);
    for (int i = 0; i < 3; ++i) {
        if (ra[i] < rb[i]) return -1;
        if (ra[i] > rb[i]) return 1;
    }
    return 0;
}

// The zero vector marks a triangle without area. Its dot product with any normal is 0, so it fails
// the seed-plane test, and recogniseFaces looks for exactly this value.
Vec3 unitOrZero(const Vec3& n) {
    const double l2 = lengthSquared(n);
    return l2 > 0 ? n / std::sqrt(l2) : Vec3{};
}

// Compares exactly, so callers pass coordinates that are already rounded. Equal vectors give
// false, as a sort's ordering requires.
bool lexicographicallyBefore(const Vec3& a, const Vec3& b) {
    for (int i = 0; i < 3; ++i)
        if (a[i] != b[i]) return a[i] < b[i];
    return false;
}

/// How far from its seed's plane a triangle of a flat region may reach.
double planeTolerance(const std::vector<Vec3>& points) {
    // The box starts inside out, so the first point sets both corners. Without points it stays
    // that way, hence the separate case for the diagonal below.
    Vec3 lo{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
            std::numeric_limits<double>::infinity()};
    Vec3 hi = -lo;
    for (const Vec3& p : points) {
        lo = min(lo, p);
        hi = max(hi, p);
    }
    const double diagonal = points.empty() ? 0 : length(hi - lo);
    // A body with a diagonal of 500 gets 5e-4; anything smaller than 1 across gets 1e-6.
    return std::max(diagonal, 1.0) * 1e-6;
}

/// Whether triangle t, of unit normal n, joins the flat region grown from a seed of unit normal
/// `seedNormal` through `seedPoint`.
bool onSeedPlane(size_t t, const Vec3& n, const Vec3& seedNormal, const Vec3& seedPoint,
                 const std::vector<Vec3>& points, const std::vector<uint32_t>& tris, double tol) {
    // For a small angle a, the cosine is about 1 - a²/2, so this bound admits normals up to about
    // 1e-5 radians apart. A triangle facing the opposite way gives -1 and is refused.
    if (dot(n, seedNormal) <= 0.99999999995) return false;
    // Matching normals are not enough, since a parallel plane one step away has them too, so each
    // corner must also lie close. The negated comparison makes a NaN distance count as a miss.
    for (size_t v = 0; v < 3; ++v)
        if (!(std::fabs(dot(seedNormal, points[tris[3 * t + v]] - seedPoint)) < tol)) return false;
    return true;
}

/// The plane of one triangle, anchored at its first corner.
Surface planeOfTriangle(const Vec3& corner, const Vec3& unitNormal) {
    const Vec3 n = normalize(unitNormal);
    return Surface::plane(Plane{corner, n, perpendicularDirection(n)});
}

} // namespace

// Entry [t][e] is the triangle across the edge from corner e to the next corner, or -1. For
// triangles {0,1,2} and {2,1,3} the table is {-1,1,-1} and {0,-1,-1}. Only an edge run in the
// opposite direction matches, so two triangles wound against each other do not see one another.
std::vector<std::array<int64_t, 3>> halfEdgeIndex(const std::vector<uint32_t>& tris) {
    const size_t count = tris.size() / 3;
    std::vector<std::array<int64_t, 3>> table;
    if (tris.size() < 3) return table;
    // Half-edges grouped by their first vertex (sorted by end, then triangle): a vertex's edges sit
    // together, which keeps this linear in memory for meshes of millions of triangles.
    const uint32_t vertices = *std::max_element(tris.begin(), tris.begin() + std::ptrdiff_t(3 * count)) + 1;
    // Counting one slot late makes the running sum yield start offsets. The two triangles above
    // give {0,1,3,5,6}, so vertex 2 owns entries 3 and 4.
    std::vector<size_t> start(size_t(vertices) + 1, 0);
    for (size_t k = 0; k < 3 * count; ++k) ++start[size_t(tris[k]) + 1];
    std::partial_sum(start.begin(), start.end(), start.begin());
    std::vector<std::pair<uint32_t, int64_t>> outgoing(3 * count);
    // A separate write cursor per vertex; start must stay intact because the sorting and the
    // lookups below still need the ranges.
    std::vector<size_t> fill(start.begin(), start.end() - 1);
    CancellationPoll poll;
    for (size_t t = 0; t < count; ++t) {
        poll();
        for (int e = 0; e < 3; ++e) outgoing[fill[tris[3 * t + e]]++] = {tris[3 * t + (e + 1) % 3], int64_t(t)};
    }
    for (uint32_t v = 0; v < vertices; ++v) {
        poll();
        std::sort(outgoing.begin() + std::ptrdiff_t(start[v]), outgoing.begin() + std::ptrdiff_t(start[v + 1]));
    }
    table.resize(count);
    for (size_t t = 0; t < count; ++t) {
        poll();
        for (int e = 0; e < 3; ++e) {
            // The reverse half-edge; of several, the last triangle holding it.
            const uint32_t from = tris[3 * t + (e + 1) % 3], to = tris[3 * t + e];
            const auto first = outgoing.begin() + std::ptrdiff_t(start[from]);
            const auto last = outgoing.begin() + std::ptrdiff_t(start[from + 1]);
            // Pairing the end vertex with the largest triangle number lands just past every edge
            // ending there, so the entry before it is the match if there is one. An empty range or
            // a different end vertex gives -1.
            const auto after = std::upper_bound(first, last, std::pair<uint32_t, int64_t>{to, INT64_MAX});
            table[t][e] = after != first && std::prev(after)->first == to ? std::prev(after)->second : -1;
        }
    }
    return table;
}

// Every entry of triFace must lie from 0 to faceCount - 1, as it is used directly as an index. A
// face without triangles keeps its infinite corner and so sorts after those with finite ones.
std::vector<FaceOrderKey> faceOrderKeys(const std::vector<Vec3>& points, const std::vector<uint32_t>& tris,
                                        const std::vector<int64_t>& triFace, size_t faceCount) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    std::vector<FaceOrderKey> keys(faceCount, FaceOrderKey{Vec3{inf, inf, inf}, Vec3{}});
    std::vector<Vec3> sums(faceCount);
    std::vector<double> weights(faceCount, 0);
    const size_t count = tris.size() / 3;
    CancellationPoll poll;
    for (size_t t = 0; t < count; ++t) {
        poll();
        const size_t f = size_t(triFace[t]);
        const Vec3& p0 = points[tris[3 * t]];
        const Vec3& p1 = points[tris[3 * t + 1]];
        const Vec3& p2 = points[tris[3 * t + 2]];
        for (const Vec3* p : {&p0, &p1, &p2})
            if (compareRounded(*p, keys[f].corner) < 0) keys[f].corner = *p;
        // The weight is twice the area and the corner sum three times the centroid; the 2 cancels
        // and the 3 is divided out at the end. Areas 1 and 3 with centroids at x = 0 and x = 4
        // give 72 / (3 * 8) = 3.
        const double w = length(cross(p1 - p0, p2 - p0));
        sums[f] += (p0 + p1 + p2) * w;
        weights[f] += w;
    }
    for (size_t f = 0; f < faceCount; ++f)
        keys[f].centroid = weights[f] > 0 ? sums[f] / (3 * weights[f]) : keys[f].corner;
    return keys;
}

// Faces often share their lowest corner, and then the centroid decides. On a unit cube at the
// origin, three sides meet at (0,0,0); their centroids put x = 0 first, then y = 0, then z = 0.
bool precedes(const FaceOrderKey& a, const FaceOrderKey& b) {
    if (const int c = compareRounded(a.corner, b.corner)) return c < 0;
    return compareRounded(a.centroid, b.centroid) < 0;
}

namespace {

/// The faces numbered by `triFace` in `precedes` order of their `FaceOrderKey`, ties by number.
/// Only the rounded keys are kept, each rounded once: a body of a million faces would otherwise
/// hold and round four times as much.
std::vector<size_t> canonicalFaceOrder(const std::vector<Vec3>& points, const std::vector<uint32_t>& tris,
                                       const std::vector<uint32_t>& triFace, size_t faceCount) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    // Per face: the rounded corner, then the centroid sum, rounded once it is a centroid.
    std::vector<std::array<Vec3, 2>> keys(faceCount, {Vec3{inf, inf, inf}, Vec3{}});
    std::vector<double> weights(faceCount, 0);
    const size_t count = tris.size() / 3;
    CancellationPoll poll;
    for (size_t t = 0; t < count; ++t) {
        poll();
        auto& key = keys[triFace[t]];
        const Vec3& p0 = points[tris[3 * t]];
        const Vec3& p1 = points[tris[3 * t + 1]];
        const Vec3& p2 = points[tris[3 * t + 2]];
        for (const Vec3* p : {&p0, &p1, &p2})
            if (const Vec3 r = roundedToNano(*p); lexicographicallyBefore(r, key[0])) key[0] = r;
        const double w = length(cross(p1 - p0, p2 - p0));
        key[1] += (p0 + p1 + p2) * w;
        weights[triFace[t]] += w;
    }
    // A face without area stands at its corner, whose rounding is the rounded corner.
    for (size_t f = 0; f < faceCount; ++f)
        keys[f][1] = weights[f] > 0 ? roundedToNano(keys[f][1] / (3 * weights[f])) : keys[f][0];
    checkCancelled();
    std::vector<size_t> order(faceCount);
    std::iota(order.begin(), order.end(), size_t(0));
    // Ties fall back to the old number, which the stable sort keeps.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (keys[a][0] != keys[b][0]) return lexicographicallyBefore(keys[a][0], keys[b][0]);
        return lexicographicallyBefore(keys[a][1], keys[b][1]);
    });
    checkCancelled();
    return order;
}

} // namespace

// order lists old numbers by new position and newIndex is its inverse: {2,0,1} gives {1,2,0}. As
// order is a permutation, each record is moved out exactly once.
void orderFaces(Body& body) {
    const size_t faceCount = body.faces.size();
    const auto order = canonicalFaceOrder(body.points, body.tris, body.triFace, faceCount);
    std::vector<uint32_t> newIndex(faceCount);
    std::vector<Face> faces;
    faces.reserve(faceCount);
    for (size_t j = 0; j < faceCount; ++j) {
        newIndex[order[j]] = uint32_t(j);
        faces.push_back(std::move(body.faces[order[j]]));
    }
    body.faces = std::move(faces);
    for (auto& f : body.triFace) f = newIndex[f];
}

// Replaces whatever faces the body had; the new records all start unflipped. The angle is in
// radians and is used through its cosine: neighbours whose normals differ by that much or more are
// separated by a crease.
void recogniseFaces(Body& body, double angle) {
    if (body.tris.size() < 3) {
        body.faces.clear();
        body.triFace.clear();
        return;
    }
    const auto& points = body.points;
    const auto& tris = body.tris;
    const size_t count = tris.size() / 3;
    const auto neighbours = halfEdgeIndex(tris);
    std::vector<Vec3> normals(count);
    std::vector<double> areas(count);
    CancellationPoll poll;
    for (size_t t = 0; t < count; ++t) {
        poll();
        const Vec3 n = triangleNormal(t, points, tris);
        normals[t] = unitOrZero(n);
        areas[t] = length(n) / 2;
    }
    const double tol = planeTolerance(points);
    const double c = std::cos(angle);
    const auto isZero = [&](size_t t) { return normals[t] == Vec3{}; };

    // Planar regions: grown breadth first, every test against the seed triangle.
    std::vector<int64_t> region(count, -1);
    std::vector<std::vector<size_t>> regions;
    for (size_t seed = 0; seed < count; ++seed) {
        poll();
        // Triangles without area can neither seed nor join a region, so they keep region -1 and
        // are left to the smooth pass.
        if (region[seed] >= 0 || isZero(seed)) continue;
        const int64_t r = int64_t(regions.size());
        std::vector<size_t> list{seed};
        region[seed] = r;
        const Vec3 n = normals[seed];
        const Vec3 s = points[tris[3 * seed]];
        // The list is both queue and result, and is walked by index because it grows meanwhile.
        // Testing against the seed stops slow drift: a strip turning 4e-6 radians per triangle
        // gets at most two past its seed, where neighbour-to-neighbour tests would let it keep
        // bending.
        for (size_t i = 0; i < list.size(); ++i)
            for (const int64_t k : neighbours[list[i]]) {
                if (k < 0 || region[size_t(k)] >= 0 ||
                    !onSeedPlane(size_t(k), normals[size_t(k)], n, s, points, tris, tol))
                    continue;
                region[size_t(k)] = r;
                list.push_back(size_t(k));
            }
        regions.push_back(std::move(list));
    }

    checkCancelled();
    std::vector<int64_t> label(count, -1);
    std::vector<Face> faces;
    faces.reserve(regions.size()); // faces are large; regrowing would move each one again
    for (size_t r = 0; r < regions.size(); ++r) {
        poll();
        double area = 0, sharp = 0, smooth = 0, borderArea = 0;
        size_t borderCount = 0;
        for (const size_t t : regions[r]) {
            area += areas[t];
            for (int e = 0; e < 3; ++e) {
                const int64_t k = neighbours[t][e];
                if (k >= 0 && region[size_t(k)] == int64_t(r)) continue;
                const double edge = distance(points[tris[3 * t + e]], points[tris[3 * t + (e + 1) % 3]]);
                // An open edge counts as sharp, just like a crease.
                if (k < 0 || dot(normals[size_t(k)], normals[t]) <= c)
                    sharp += edge;
                else
                    smooth += edge;
                if (k >= 0) {
                    ++borderCount;
                    borderArea += areas[size_t(k)];
                }
            }
        }
        // The mean is taken per border edge, so a neighbour touching the region along two edges
        // counts twice.
        const double meanBorder = borderCount > 0 ? borderArea / double(borderCount) : 0;
        // A narrow cylinder facet with 20 of smooth edge, 0.2 of sharp edge and neighbours of
        // similar size is not flat. A plate of area 100 running smoothly into triangles of area 1
        // is, because 100 exceeds 10 * 1. Equal smooth and sharp lengths do not pass the first
        // test.
        const bool flat = smooth < sharp || (borderCount >= 1 && meanBorder > 0 && area > 10 * meanBorder);
        // A refused region keeps its region number but gets no label, which hands its triangles to
        // the smooth pass.
        if (!flat) continue;
        for (const size_t t : regions[r]) label[t] = int64_t(faces.size());
        const size_t seed = regions[r].front();
        faces.push_back(Face{planeOfTriangle(points[tris[3 * seed]], normals[seed]), false, std::nullopt});
    }

    // Smooth patches: grown against the triangle being expanded, stopped by creases.
    for (size_t seed = 0; seed < count; ++seed) {
        poll();
        if (label[seed] >= 0) continue;
        const int64_t f = int64_t(faces.size());
        std::vector<size_t> list{seed};
        label[seed] = f;
        for (size_t i = 0; i < list.size(); ++i)
            for (const int64_t k : neighbours[list[i]]) {
                // Triangles already in a flat face are labelled, so a patch cannot flow into one.
                // Comparing with the triangle being expanded lets a patch turn through a large
                // total angle in small steps.
                if (k < 0 || label[size_t(k)] >= 0 || dot(normals[size_t(k)], normals[list[i]]) <= c) continue;
                label[size_t(k)] = f;
                list.push_back(size_t(k));
            }
        // A patch drawn wholly from one refused region is still a plane. The seed must have area,
        // because triangles without it all share region -1 and would otherwise match each other
        // and yield a plane with no normal.
        const bool onePlane =
            !isZero(seed) && std::all_of(list.begin(), list.end(), [&](size_t t) { return region[t] == region[seed]; });
        faces.push_back(Face{onePlane ? planeOfTriangle(points[tris[3 * seed]], normals[seed]) : Surface::mesh(), false,
                             std::nullopt});
    }

    body.faces = std::move(faces);
    // No -1 is left to convert here, since the smooth pass seeds every triangle still unlabelled.
    body.triFace.assign(label.begin(), label.end());
    checkCancelled();
    orderFaces(body);
    checkCancelled();
    body.refitFaces();
}

// Gives nothing for a body without triangles, a grouping of the wrong length or a group that is
// not flat about its first triangle. Only normals and distances are tested; whether a group is
// edge-connected is up to the caller.
std::optional<PlaneFaces> planeFaces(const Body& body, const std::vector<uint32_t>& faceOfTriangle) {
    const auto& points = body.points;
    const auto& tris = body.tris;
    const size_t count = tris.size() / 3;
    if (count == 0 || faceOfTriangle.size() != count) return std::nullopt;
    const double tol = planeTolerance(points);
    // Faces numbered by their first triangle, where recognition seeds each region.
    constexpr uint32_t unseen = UINT32_MAX;
    // Group numbers may have gaps: 7, 7, 3 become 0, 0, 1, and unused numbers produce no face. The
    // table is as long as the largest number requires.
    const size_t groups = size_t(*std::max_element(faceOfTriangle.begin(), faceOfTriangle.end())) + 1;
    std::vector<uint32_t> number(groups, unseen);
    PlaneFaces out;
    out.triFace.resize(count);
    std::vector<size_t> seeds;
    std::vector<Vec3> seedNormals;
    seeds.reserve(groups);
    seedNormals.reserve(groups);
    CancellationPoll poll;
    for (size_t t = 0; t < count; ++t) {
        poll();
        const Vec3 n = unitOrZero(triangleNormal(t, points, tris));
        uint32_t& f = number[faceOfTriangle[t]];
        if (f == unseen) {
            f = uint32_t(seeds.size());
            seeds.push_back(t);
            seedNormals.push_back(n);
        }
        // A triangle recognition would not grow from its group's seed: the groups are not its regions.
        if (n == Vec3{} || !onSeedPlane(t, n, seedNormals[f], points[tris[3 * seeds[f]]], points, tris, tol))
            return std::nullopt;
        out.triFace[t] = f;
    }
    const auto order = canonicalFaceOrder(points, tris, out.triFace, seeds.size());
    std::vector<uint32_t> newIndex(seeds.size());
    out.faces.reserve(seeds.size());
    for (size_t j = 0; j < order.size(); ++j) {
        newIndex[order[j]] = uint32_t(j);
        // Seeds are stored by first appearance, so they are reached through order. The body is not
        // refitted here, and each plane remains that of its seed triangle.
        out.faces.push_back(
            Face{planeOfTriangle(points[tris[3 * seeds[order[j]]]], seedNormals[order[j]]), false, std::nullopt});
    }
    for (auto& f : out.triFace) f = newIndex[f];
    checkCancelled();
    return out;
}

} // namespace TolvaKernel
