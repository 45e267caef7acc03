#include "app/editor/PickGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Quarvel {

using TolvaKernel::Vec2;
using TolvaKernel::Vec3;
using TolvaKernel::Vec3f;

namespace {

/// Triangles whose edge vectors span less than this (single precision) face the ray edge-on.
constexpr float parallelDeterminant = 1e-12f;
/// Leaves of the tree hold at most this many triangles.
constexpr std::uint32_t leafSize = 4;
/// The tree's boxes grow by this fraction of the coordinates' size, more than the single-precision
/// rounding of the triangle test, so that no box turns away a triangle the test would accept.
constexpr double boxMargin = 1e-5;
/// The grid aims at lines this many view points apart.
constexpr double gridPoints = 24;

struct V3 {
    float x, y, z;
};
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
V3 single(const Vec3& v) { return {float(v.x), float(v.y), float(v.z)}; }
V3 single(const Vec3f& v) { return {v.x, v.y, v.z}; }

/// The ray as the triangle test sees it.
struct SingleRay {
    V3 origin, direction;
};

/// Möller–Trumbore: the distance along the ray to triangle k, or nothing (a NaN distance never passes).
std::optional<float> triangleDistance(std::span<const Vec3f> positions, std::span<const std::uint32_t> indices,
                                      std::int64_t k, const SingleRay& ray) {
    const std::uint32_t ia = indices[3 * k], ib = indices[3 * k + 1], ic = indices[3 * k + 2];
    if (ia >= positions.size() || ib >= positions.size() || ic >= positions.size()) return std::nullopt;
    const V3 a = single(positions[ia]);
    const V3 e1 = single(positions[ib]) - a, e2 = single(positions[ic]) - a;
    const V3 p = cross(ray.direction, e2);
    const float det = dot(e1, p);
    if (std::abs(det) < parallelDeterminant) return std::nullopt;
    const V3 s = ray.origin - a;
    const float u = dot(s, p) / det;
    if (u < 0 || u > 1) return std::nullopt;
    const V3 q = cross(s, e1);
    const float v = dot(ray.direction, q) / det;
    if (v < 0 || u + v > 1) return std::nullopt;
    const float t = dot(e2, q) / det;
    if (!(t > 0) || !std::isfinite(t)) return std::nullopt;
    return t;
}

/// Keeps the nearer hit; on a tie the lower triangle number.
void keepNearest(std::optional<RayHit>& best, float t, std::int64_t k) {
    if (!best || t < best->distance || (t == best->distance && k < best->triangle)) best = RayHit{t, k};
}

bool finite(const Vec3f& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

} // namespace

std::optional<RayHit> rayTriangleHit(std::span<const Vec3f> positions, std::span<const std::uint32_t> indices,
                                     const Vec3& origin, const Vec3& direction) {
    const SingleRay ray{single(origin), single(direction)};
    std::optional<RayHit> best;
    const auto count = std::int64_t(indices.size() / 3);
    for (std::int64_t k = 0; k < count; ++k)
        if (const auto t = triangleDistance(positions, indices, k, ray)) keepNearest(best, *t, k);
    return best;
}

TriangleTree TriangleTree::build(std::span<const Vec3f> positions, std::span<const std::uint32_t> indices) {
    TriangleTree tree;
    const auto count = std::uint32_t(indices.size() / 3);
    std::vector<Vec3f> lo, hi, centre;
    lo.reserve(count);
    hi.reserve(count);
    centre.reserve(count);
    for (std::uint32_t k = 0; k < count; ++k) {
        const std::uint32_t ia = indices[3 * k], ib = indices[3 * k + 1], ic = indices[3 * k + 2];
        const auto n = positions.size();
        // Triangles with missing or non-finite corners never pass the test; they stay out.
        if (ia >= n || ib >= n || ic >= n) continue;
        const Vec3f a = positions[ia], b = positions[ib], c = positions[ic];
        if (!finite(a) || !finite(b) || !finite(c)) continue;
        const Vec3f l{std::min({a.x, b.x, c.x}), std::min({a.y, b.y, c.y}), std::min({a.z, b.z, c.z})};
        const Vec3f h{std::max({a.x, b.x, c.x}), std::max({a.y, b.y, c.y}), std::max({a.z, b.z, c.z})};
        tree.scale = std::max({tree.scale, double(std::abs(l.x)), double(std::abs(l.y)), double(std::abs(l.z)),
                               double(std::abs(h.x)), double(std::abs(h.y)), double(std::abs(h.z))});
        tree.order.push_back(k);
        lo.push_back(l);
        hi.push_back(h);
        centre.push_back({(l.x + h.x) / 2, (l.y + h.y) / 2, (l.z + h.z) / 2});
    }
    if (tree.order.empty()) return tree;
    // `order` holds triangle numbers; the per-triangle arrays are indexed by position in the
    // original `order`, so keep that position alongside while partitioning.
    std::vector<std::uint32_t> slot(tree.order.size());
    for (std::uint32_t i = 0; i < slot.size(); ++i) slot[i] = i;

    struct Task {
        std::uint32_t node, begin, end;
    };
    tree.nodes.push_back({});
    std::vector<Task> tasks{{0, 0, std::uint32_t(slot.size())}};
    while (!tasks.empty()) {
        const Task task = tasks.back();
        tasks.pop_back();
        Vec3f l = lo[slot[task.begin]], h = hi[slot[task.begin]];
        Vec3f cl = centre[slot[task.begin]], ch = cl;
        for (std::uint32_t i = task.begin; i < task.end; ++i) {
            const std::uint32_t s = slot[i];
            l = {std::min(l.x, lo[s].x), std::min(l.y, lo[s].y), std::min(l.z, lo[s].z)};
            h = {std::max(h.x, hi[s].x), std::max(h.y, hi[s].y), std::max(h.z, hi[s].z)};
            cl = {std::min(cl.x, centre[s].x), std::min(cl.y, centre[s].y), std::min(cl.z, centre[s].z)};
            ch = {std::max(ch.x, centre[s].x), std::max(ch.y, centre[s].y), std::max(ch.z, centre[s].z)};
        }
        tree.nodes[task.node].lo = l;
        tree.nodes[task.node].hi = h;
        const float ex = ch.x - cl.x, ey = ch.y - cl.y, ez = ch.z - cl.z;
        const std::uint32_t size = task.end - task.begin;
        if (size <= leafSize || std::max({ex, ey, ez}) <= 0) {
            tree.nodes[task.node].first = task.begin;
            tree.nodes[task.node].count = size;
            continue;
        }
        const int axis = ex >= ey && ex >= ez ? 0 : (ey >= ez ? 1 : 2);
        const auto key = [&](std::uint32_t s) {
            const Vec3f& c = centre[s];
            return axis == 0 ? c.x : (axis == 1 ? c.y : c.z);
        };
        const std::uint32_t mid = task.begin + size / 2;
        std::nth_element(slot.begin() + task.begin, slot.begin() + mid, slot.begin() + task.end,
                         [&](std::uint32_t a, std::uint32_t b) { return key(a) < key(b); });
        const auto left = std::uint32_t(tree.nodes.size());
        tree.nodes.resize(tree.nodes.size() + 2);
        tree.nodes[task.node].first = left;
        tree.nodes[task.node].count = 0;
        tasks.push_back({left + 1, mid, task.end});
        tasks.push_back({left, task.begin, mid});
    }
    std::vector<std::uint32_t> ordered(slot.size());
    for (std::uint32_t i = 0; i < slot.size(); ++i) ordered[i] = tree.order[slot[i]];
    tree.order = std::move(ordered);
    return tree;
}

namespace {

/// The ray's entry distance into a box grown by `margin`, when it meets the box in front of the
/// origin no farther than `limit`.
std::optional<double> entry(const Vec3f& lo, const Vec3f& hi, double margin, const Vec3& origin, const Vec3& inverse,
                            const Vec3& direction, double limit) {
    double near = 0, far = limit;
    for (int i = 0; i < 3; ++i) {
        const double l = double((&lo.x)[i]) - margin, h = double((&hi.x)[i]) + margin;
        if (direction[i] == 0) {
            if (origin[i] < l || origin[i] > h) return std::nullopt;
            continue;
        }
        double t0 = (l - origin[i]) * inverse[i], t1 = (h - origin[i]) * inverse[i];
        if (t0 > t1) std::swap(t0, t1);
        near = std::max(near, t0);
        far = std::min(far, t1);
        if (!(near <= far)) return std::nullopt;
    }
    return near;
}

} // namespace

std::optional<RayHit> TriangleTree::nearestHit(std::span<const Vec3f> positions, std::span<const std::uint32_t> indices,
                                               const Vec3& origin, const Vec3& direction) const {
    if (nodes.empty() || !TolvaKernel::isFinite(origin) || !TolvaKernel::isFinite(direction)) return std::nullopt;
    const SingleRay ray{single(origin), single(direction)};
    const Vec3 inverse{1 / direction.x, 1 / direction.y, 1 / direction.z};
    const double reach = std::max({std::abs(origin.x), std::abs(origin.y), std::abs(origin.z)});
    const double margin = boxMargin * (scale + reach) * std::max(1.0, length(direction));
    std::optional<RayHit> best;
    const auto limit = [&] { return best ? best->distance + margin : std::numeric_limits<double>::infinity(); };
    std::vector<std::uint32_t> stack{0};
    while (!stack.empty()) {
        const Node& node = nodes[stack.back()];
        stack.pop_back();
        if (!entry(node.lo, node.hi, margin, origin, inverse, direction, limit())) continue;
        if (node.count > 0) {
            for (std::uint32_t i = node.first; i < node.first + node.count; ++i)
                if (const auto t = triangleDistance(positions, indices, order[i], ray)) keepNearest(best, *t, order[i]);
            continue;
        }
        // Visit the nearer child first so that the farther one is more often cut off.
        const auto a = entry(nodes[node.first].lo, nodes[node.first].hi, margin, origin, inverse, direction, limit());
        const auto b =
            entry(nodes[node.first + 1].lo, nodes[node.first + 1].hi, margin, origin, inverse, direction, limit());
        if (a && b) {
            const bool leftFirst = *a <= *b;
            stack.push_back(leftFirst ? node.first + 1 : node.first);
            stack.push_back(leftFirst ? node.first : node.first + 1);
        } else if (a) {
            stack.push_back(node.first);
        } else if (b) {
            stack.push_back(node.first + 1);
        }
    }
    return best;
}

std::optional<RayHit> MeshPickCache::hit(const std::shared_ptr<const TolvaKernel::Mesh>& mesh, const Vec3& origin,
                                         const Vec3& direction) {
    if (!mesh) return std::nullopt;
    std::erase_if(entries, [](const auto& e) { return e.second.mesh.expired(); });
    auto it = entries.find(mesh.get());
    if (it == entries.end())
        it = entries.emplace(mesh.get(), Entry{mesh, TriangleTree::build(mesh->positions, mesh->indices)}).first;
    return it->second.tree.nearestHit(mesh->positions, mesh->indices, origin, direction);
}

double distanceToSegment(Vec2 p, Vec2 a, Vec2 b) {
    const Vec2 d = b - a;
    const double l2 = lengthSquared(d);
    const double t = l2 > 0 ? std::clamp(dot(p - a, d) / l2, 0.0, 1.0) : 0.0;
    return length(p - (a + d * t));
}

double gridStep(double scale) {
    if (!(scale > 0) || !std::isfinite(scale)) return 0;
    const double target = gridPoints * scale;
    const double base = std::pow(10.0, std::floor(std::log10(target)));
    for (const double step : {base, 2 * base, 5 * base})
        if (step >= target) return step;
    return 10 * base;
}

} // namespace Quarvel
