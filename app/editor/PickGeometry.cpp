#include "app/editor/PickGeometry.h"

#include "kernel/core/Parallel.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <numeric>
#include <utility>

namespace Quarvel {

using TolvaKernel::Vec2;
using TolvaKernel::Vec3;
using TolvaKernel::Vec3f;

namespace {

/// Triangles whose edge vectors span less than this (single precision) face the ray edge-on.
constexpr float parallelDeterminant = 1e-12f;
/// Leaves of the tree hold at most leafSize triangles, and at least leastLeaf unless the mesh has
/// fewer, which bounds the nodes: fewer nodes to make cost more triangles to test on a pick.
constexpr std::uint32_t leafSize = 8;
constexpr std::uint32_t leastLeaf = 4;
static_assert(2 * leastLeaf <= leafSize + 1, "a range just too large for a leaf splits into two");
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

/// Vertices or triangles a thread takes at a time while the tree's keys are made, sorted and its
/// boxes grown; the ranges depend on the counts alone, so the tree is the same on any number of
/// threads.
constexpr size_t triangleGrain = size_t(1) << 15;
/// Bits per axis of a centre's cell number, and bits the sort orders by on each of its passes.
constexpr int cellBits = 10;
constexpr int radixBits = 11;
/// The cell number of a triangle left out of the tree, after every cell's.
constexpr std::uint32_t unusable = std::uint32_t(1) << (3 * cellBits);
constexpr int radixPasses = (3 * cellBits + 1 + radixBits - 1) / radixBits;
static_assert(radixPasses % 2 == 1, "the sorted triangles end in the spare arrays");

// While the tree is split, each triangle has the number of the cell its centre lies in. Cells are
// numbered along a space-filling curve through a grid over the vertices, so sorted numbers that
// share their high bits lie in one cell of a coarser grid, and a range of sorted triangles splits
// into two halves of space at the highest bit where its first and last cell numbers differ.

/// The 10 low bits of v spread to every third bit.
std::uint32_t spread(std::uint32_t v) {
    v = (v | (v << 16)) & 0x030000FFu;
    v = (v | (v << 8)) & 0x0300F00Fu;
    v = (v | (v << 4)) & 0x030C30C3u;
    return (v | (v << 2)) & 0x09249249u;
}

/// A box of points, empty until the first is added.
struct Box {
    Vec3f lo{std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
             std::numeric_limits<float>::infinity()};
    Vec3f hi{-lo.x, -lo.y, -lo.z};
    void add(const Vec3f& p) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
};

/// Numbers the cells of a grid of 2^cellBits cells a side over a box; a point beyond the box (a
/// centre of huge corners may be infinite) takes the nearest cell.
class CellGrid {
public:
    explicit CellGrid(const Box& box) : lo_(box.lo) {
        for (int i = 0; i < 3; ++i) {
            const double extent = double((&box.hi.x)[i]) - (&box.lo.x)[i];
            scale_[i] = extent > 0 ? cells / extent : 0;
        }
    }
    std::uint32_t operator()(const Vec3f& c) const {
        std::uint32_t number = 0;
        for (int i = 0; i < 3; ++i) {
            const double t = (double((&c.x)[i]) - (&lo_.x)[i]) * scale_[i];
            number |= spread(t >= cells - 1 ? std::uint32_t(cells - 1) : t > 0 ? std::uint32_t(t) : 0u) << i;
        }
        return number;
    }

private:
    static constexpr double cells = 1 << cellBits;
    Vec3f lo_;
    double scale_[3];
};

/// Triangles and their cell numbers, side by side.
struct Keys {
    std::span<std::uint32_t> cells, triangles;
};

/// Sorts the triangles of `keys` by their cells into `sorted`, those of one cell kept in their
/// given order; `keys` is left as spare. Each pass counts the digits of each range of triangles,
/// then every range moves its triangles to the places the counts of the ranges before it leave.
void sortByCell(Keys keys, Keys sorted) {
    constexpr size_t digits = size_t(1) << radixBits;
    constexpr std::uint32_t digitMask = digits - 1;
    const size_t count = keys.cells.size();
    const size_t ranges = (count + triangleGrain - 1) / triangleGrain;
    std::vector<std::uint32_t> start(ranges * digits);
    for (int pass = 0; pass < radixPasses; ++pass) {
        const int shift = pass * radixBits;
        std::fill(start.begin(), start.end(), 0);
        TolvaKernel::parallelChunks(count, triangleGrain, [&](size_t first, size_t last) {
            std::uint32_t* tally = &start[first / triangleGrain * digits];
            for (size_t i = first; i < last; ++i) ++tally[(keys.cells[i] >> shift) & digitMask];
        });
        std::uint32_t sum = 0;
        for (size_t d = 0; d < digits; ++d)
            for (size_t r = 0; r < ranges; ++r) sum += std::exchange(start[r * digits + d], sum);
        TolvaKernel::parallelChunks(count, triangleGrain, [&](size_t first, size_t last) {
            std::uint32_t* place = &start[first / triangleGrain * digits];
            for (size_t i = first; i < last; ++i) {
                const std::uint32_t at = place[(keys.cells[i] >> shift) & digitMask]++;
                sorted.cells[at] = keys.cells[i];
                sorted.triangles[at] = keys.triangles[i];
            }
        });
        std::swap(keys, sorted);
    }
}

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
    const size_t count = indices.size() / 3;
    const auto corner = [&](std::uint32_t k, int i) { return positions[indices[3 * k + i]]; };
    // Triangles with missing or non-finite corners never pass the test; they stay out.
    const auto usable = [&](std::uint32_t k) {
        const auto n = positions.size();
        if (indices[3 * k] >= n || indices[3 * k + 1] >= n || indices[3 * k + 2] >= n) return false;
        return finite(corner(k, 0)) && finite(corner(k, 1)) && finite(corner(k, 2));
    };
    const auto centre = [&](std::uint32_t k) {
        const Vec3f a = corner(k, 0), b = corner(k, 1), c = corner(k, 2);
        return Vec3f{(a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3, (a.z + b.z + c.z) / 3};
    };

    // The box and largest coordinate magnitude of the finite vertices: the grid of cells spans every
    // usable triangle's centre, and the boxes' rounding margin covers every corner.
    struct Extent {
        Box box;
        double scale = 0;
    };
    std::vector<Extent> extents((positions.size() + triangleGrain - 1) / triangleGrain);
    TolvaKernel::parallelChunks(positions.size(), triangleGrain, [&](size_t first, size_t last) {
        Extent& extent = extents[first / triangleGrain];
        for (size_t i = first; i < last; ++i) {
            const Vec3f& p = positions[i];
            if (!finite(p)) continue;
            extent.box.add(p);
            extent.scale =
                std::max({extent.scale, double(std::abs(p.x)), double(std::abs(p.y)), double(std::abs(p.z))});
        }
    });
    Box vertices;
    for (const Extent& extent : extents) {
        tree.scale = std::max(tree.scale, extent.scale);
        vertices.add(extent.box.lo);
        vertices.add(extent.box.hi);
    }
    // The sort passes the triangles back and forth, so that they end in the tree's order, those left
    // out last. The spare arrays are written before they are read, so they are left unset rather
    // than cleared.
    tree.order.resize(count);
    const auto cellStore = std::make_unique_for_overwrite<std::uint32_t[]>(2 * count);
    const auto spareTriangles = std::make_unique_for_overwrite<std::uint32_t[]>(count);
    const Keys keys{{cellStore.get(), count}, {spareTriangles.get(), count}};
    const CellGrid grid(vertices);
    std::vector<size_t> leftOut((count + triangleGrain - 1) / triangleGrain);
    TolvaKernel::parallelChunks(count, triangleGrain, [&](size_t first, size_t last) {
        for (auto k = std::uint32_t(first); k < last; ++k) {
            keys.triangles[k] = k;
            const bool use = usable(k);
            keys.cells[k] = use ? grid(centre(k)) : unusable;
            leftOut[first / triangleGrain] += !use;
        }
    });
    const size_t used = count - std::accumulate(leftOut.begin(), leftOut.end(), size_t(0));
    if (used == 0) return TriangleTree();
    sortByCell(keys, {{cellStore.get() + count, count}, tree.order});
    tree.order.resize(used);
    const std::span<const std::uint32_t> cells(cellStore.get() + count, used);

    // Centres sharing one cell are split at their median along the widest side of their box;
    // their cell numbers, all equal, stay right for the triangles' new order.
    const auto medianSplit = [&](std::uint32_t begin, std::uint32_t end) {
        Box box;
        for (std::uint32_t i = begin; i < end; ++i) box.add(centre(tree.order[i]));
        const float ex = box.hi.x - box.lo.x, ey = box.hi.y - box.lo.y, ez = box.hi.z - box.lo.z;
        if (std::max({ex, ey, ez}) <= 0) return noSplit;
        const auto axis = ex >= ey && ex >= ez ? &Vec3f::x : (ey >= ez ? &Vec3f::y : &Vec3f::z);
        const std::uint32_t mid = begin + (end - begin) / 2;
        std::nth_element(tree.order.begin() + begin, tree.order.begin() + mid, tree.order.begin() + end,
                         [&](std::uint32_t a, std::uint32_t b) { return centre(a).*axis < centre(b).*axis; });
        return mid;
    };

    struct Task {
        std::uint32_t node, begin, end;
    };
    // The tree is split a level at a time, the ranges of a level side by side; nodes are numbered
    // after each level in range order, so the tree is the same however many threads split it, and
    // the nodes of a level follow one another. Every leaf but a lone root holds leastLeaf
    // triangles or more, and each inner node has two children.
    tree.nodes.reserve(std::max<size_t>(1, 2 * used / leastLeaf));
    tree.nodes.push_back({});
    // Each leaf's node at the place of its first triangle, so that the leaves' boxes are grown
    // going along the triangles, neighbours in space one after another.
    const std::span<std::uint32_t> leafAt = keys.triangles;
    std::fill(leafAt.begin(), leafAt.end(), noSplit);
    std::vector<std::uint32_t> levelStart{0};
    std::vector<Task> level{{0, 0, std::uint32_t(used)}}, next;
    std::vector<std::uint32_t> splitAt;
    while (!level.empty()) {
        splitAt.assign(level.size(), noSplit);
        TolvaKernel::parallelChunks(level.size(), splitGrain(level.size()), [&](size_t first, size_t last) {
            for (size_t t = first; t < last; ++t) {
                const Task& task = level[t];
                if (task.end - task.begin <= leafSize) continue;
                const std::uint32_t differ = cells[task.begin] ^ cells[task.end - 1];
                if (differ == 0) {
                    splitAt[t] = medianSplit(task.begin, task.end);
                    continue;
                }
                const std::uint32_t bit = std::bit_floor(differ);
                const auto split =
                    std::uint32_t(std::partition_point(cells.begin() + task.begin, cells.begin() + task.end,
                                                       [&](std::uint32_t cell) { return !(cell & bit); }) -
                                  cells.begin());
                splitAt[t] = std::clamp(split, task.begin + leastLeaf, task.end - leastLeaf);
            }
        });
        auto left = std::uint32_t(tree.nodes.size());
        levelStart.push_back(left);
        tree.nodes.resize(left + 2 * size_t(std::count_if(splitAt.begin(), splitAt.end(),
                                                          [](std::uint32_t at) { return at != noSplit; })));
        next.clear();
        for (size_t t = 0; t < level.size(); ++t) {
            const Task& task = level[t];
            Node& node = tree.nodes[task.node];
            if (splitAt[t] == noSplit) {
                node.first = task.begin;
                node.count = task.end - task.begin;
                leafAt[task.begin] = task.node;
                continue;
            }
            node.first = left;
            next.push_back({left, task.begin, splitAt[t]});
            next.push_back({left + 1, splitAt[t], task.end});
            left += 2;
        }
        std::swap(level, next);
    }
    TolvaKernel::parallelChunks(used, triangleGrain, [&](size_t first, size_t last) {
        for (size_t i = first; i < last; ++i) {
            if (leafAt[i] == noSplit) continue;
            Node& node = tree.nodes[leafAt[i]];
            Box box;
            for (std::uint32_t j = node.first; j < node.first + node.count; ++j)
                for (int k = 0; k < 3; ++k) box.add(corner(tree.order[j], k));
            node.lo = box.lo;
            node.hi = box.hi;
        }
    });
    // Then the inner nodes, the deepest level first, so that every child's box is made before its
    // parent's.
    for (size_t l = levelStart.size() - 1; l-- > 0;) {
        const size_t begin = levelStart[l], end = levelStart[l + 1];
        TolvaKernel::parallelChunks(end - begin, triangleGrain / leafSize, [&](size_t first, size_t last) {
            for (size_t n = begin + first; n < begin + last; ++n) {
                Node& node = tree.nodes[n];
                if (node.count > 0) continue;
                Box box;
                for (const Node* child : {&tree.nodes[node.first], &tree.nodes[node.first + 1]}) {
                    box.add(child->lo);
                    box.add(child->hi);
                }
                node.lo = box.lo;
                node.hi = box.hi;
            }
        });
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
    auto it = entries.find(mesh.get());
    // A tree under this address whose mesh is gone belongs to an earlier mesh made there.
    if (it != entries.end() && it->second.mesh.expired()) {
        entries.erase(it);
        it = entries.end();
    }
    if (it == entries.end()) {
        if (entries.size() >= sweepAt) {
            std::erase_if(entries, [](const auto& e) { return e.second.mesh.expired(); });
            sweepAt = std::max(fewestBeforeSweep, 2 * entries.size());
        }
        it = entries.emplace(mesh.get(), Entry{mesh, TriangleTree::build(mesh->positions, mesh->indices)}).first;
    }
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
