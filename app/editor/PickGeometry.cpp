#include "app/editor/PickGeometry.h"

#include "kernel/core/Parallel.h"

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
/// A range of the tree's level that is not split.
constexpr std::uint32_t noSplit = std::numeric_limits<std::uint32_t>::max();
/// The ranges of one level a thread takes at a time: the first levels' few large ranges one by one.
size_t splitGrain(size_t ranges) { return std::max<size_t>(1, ranges / 64); }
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
    // Only the triangles' centres travel while the tree is split, small and in memory order;
    // the boxes are gathered once the leaves are known, from the leaves up.
    struct Item {
        Vec3f centre;
        std::uint32_t triangle;
    };
    TriangleTree tree;
    const auto count = std::uint32_t(indices.size() / 3);
    const auto corner = [&](std::uint32_t k, int i) { return positions[indices[3 * k + i]]; };
    std::vector<Item> items;
    items.reserve(count);
    for (std::uint32_t k = 0; k < count; ++k) {
        const auto n = positions.size();
        // Triangles with missing or non-finite corners never pass the test; they stay out.
        if (indices[3 * k] >= n || indices[3 * k + 1] >= n || indices[3 * k + 2] >= n) continue;
        const Vec3f a = corner(k, 0), b = corner(k, 1), c = corner(k, 2);
        if (!finite(a) || !finite(b) || !finite(c)) continue;
        for (const Vec3f& p : {a, b, c})
            tree.scale = std::max({tree.scale, double(std::abs(p.x)), double(std::abs(p.y)), double(std::abs(p.z))});
        items.push_back({{(a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3, (a.z + b.z + c.z) / 3}, k});
    }
    if (items.empty()) return tree;

    struct Task {
        std::uint32_t node, begin, end;
    };
    // Leaves hold at least two triangles (a median split of three or more leaves two on a side),
    // so a tree has fewer nodes than triangles. The tree is split a level at a time, the ranges of
    // a level side by side; nodes are numbered after each level in range order, so the tree is
    // the same however many threads split it.
    tree.nodes.reserve(items.size());
    tree.nodes.push_back({});
    std::vector<Task> level{{0, 0, std::uint32_t(items.size())}};
    std::vector<std::uint32_t> splitAt;
    while (!level.empty()) {
        splitAt.assign(level.size(), noSplit);
        TolvaKernel::parallelChunks(level.size(), splitGrain(level.size()), [&](size_t first, size_t last) {
            for (size_t t = first; t < last; ++t) {
                const Task& task = level[t];
                Vec3f lo = items[task.begin].centre, hi = lo;
                for (std::uint32_t i = task.begin; i < task.end; ++i) {
                    const Vec3f& c = items[i].centre;
                    lo = {std::min(lo.x, c.x), std::min(lo.y, c.y), std::min(lo.z, c.z)};
                    hi = {std::max(hi.x, c.x), std::max(hi.y, c.y), std::max(hi.z, c.z)};
                }
                const float ex = hi.x - lo.x, ey = hi.y - lo.y, ez = hi.z - lo.z;
                const std::uint32_t size = task.end - task.begin;
                if (size <= leafSize || std::max({ex, ey, ez}) <= 0) continue;
                const auto key = ex >= ey && ex >= ez ? &Vec3f::x : (ey >= ez ? &Vec3f::y : &Vec3f::z);
                const std::uint32_t mid = task.begin + size / 2;
                std::nth_element(items.begin() + task.begin, items.begin() + mid, items.begin() + task.end,
                                 [&](const Item& a, const Item& b) { return a.centre.*key < b.centre.*key; });
                splitAt[t] = mid;
            }
        });
        std::vector<Task> next;
        for (size_t t = 0; t < level.size(); ++t) {
            const Task& task = level[t];
            if (splitAt[t] == noSplit) {
                tree.nodes[task.node].first = task.begin;
                tree.nodes[task.node].count = task.end - task.begin;
                continue;
            }
            const auto left = std::uint32_t(tree.nodes.size());
            tree.nodes[task.node].first = left;
            tree.nodes.resize(tree.nodes.size() + 2);
            next.push_back({left, task.begin, splitAt[t]});
            next.push_back({left + 1, splitAt[t], task.end});
        }
        level = std::move(next);
    }
    tree.order.reserve(items.size());
    for (const Item& it : items) tree.order.push_back(it.triangle);
    // Children come after their parent, so going backwards finds every child's box made.
    const auto grow = [](Node& node, const Vec3f& p) {
        node.lo = {std::min(node.lo.x, p.x), std::min(node.lo.y, p.y), std::min(node.lo.z, p.z)};
        node.hi = {std::max(node.hi.x, p.x), std::max(node.hi.y, p.y), std::max(node.hi.z, p.z)};
    };
    for (auto n = tree.nodes.size(); n-- > 0;) {
        Node& node = tree.nodes[n];
        if (node.count > 0) {
            node.lo = node.hi = corner(tree.order[node.first], 0);
            for (std::uint32_t i = node.first; i < node.first + node.count; ++i)
                for (int k = 0; k < 3; ++k) grow(node, corner(tree.order[i], k));
        } else {
            node.lo = tree.nodes[node.first].lo;
            node.hi = tree.nodes[node.first].hi;
            for (const Node* child : {&tree.nodes[node.first], &tree.nodes[node.first + 1]}) {
                grow(node, child->lo);
                grow(node, child->hi);
            }
        }
    }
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
