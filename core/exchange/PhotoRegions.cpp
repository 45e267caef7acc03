// Outer outlines of triangulated regions: boundary edges chained into loops.
#include "core/exchange/PhotoOutline.h"

#include <algorithm>

#include <cmath>
#include <map>

namespace TolvaCore::PhotoOutline {
namespace {

using TolvaKernel::Vec2;
using Key = std::pair<long long, long long>;

/// Points are matched at 0.00001 mm.
constexpr double keyScale = 100000;
/// Keys beyond this could not be held in a 64-bit integer.
constexpr double largestKey = 9.0e18;

// Rounding puts corners that differ by less than the grid onto the same key, so triangles sharing
// a vertex match: 1.234567 becomes 123457. The negated test also refuses NaN.
std::optional<Key> key(Vec2 p) {
    const double x = std::round(p.x * keyScale), y = std::round(p.y * keyScale);
    if (!(std::abs(x) < largestKey && std::abs(y) < largestKey)) return std::nullopt;
    return Key{(long long)x, (long long)y};
}

/// The region's boundary loop of largest area, or empty.
Outline outerLoop(const std::vector<Vec2>& points) {
    struct Directed {
        Vec2 a, b;
        Key ka, kb;
    };
    std::vector<Directed> directed;
    // Counts the triangles on each undirected side; minmax gives both directions the same entry. A
    // side between two triangles reaches 2, a side on the rim stays at 1.
    std::map<std::pair<Key, Key>, int> uses;
    for (size_t t = 0; t + 3 <= points.size(); t += 3) {
        Vec2 tri[3] = {points[t], points[t + 1], points[t + 2]};
        // Turning every triangle counter-clockwise makes the rim sides run head to tail, which the
        // chaining below relies on.
        if (signedArea({tri[0], tri[1], tri[2]}) < 0) std::swap(tri[0], tri[2]);
        std::optional<Key> keys[3] = {key(tri[0]), key(tri[1]), key(tri[2])};
        if (!keys[0] || !keys[1] || !keys[2]) continue;
        for (int e = 0; e < 3; ++e) {
            const Key ka = *keys[e], kb = *keys[(e + 1) % 3];
            ++uses[std::minmax(ka, kb)];
            directed.push_back({tri[e], tri[(e + 1) % 3], ka, kb});
        }
    }
    std::map<Key, Vec2> next, start;
    std::map<Key, Key> nextKey;
    for (const Directed& d : directed)
        if (uses[std::minmax(d.ka, d.kb)] == 1) next[d.ka] = d.b, start[d.ka] = d.a, nextKey[d.ka] = d.kb;
    Outline best;
    double bestArea = 0;
    // Starts at the smallest key left and follows the sides. Erasing each point as it is visited
    // ends the walk once it returns to its start.
    while (!next.empty()) {
        Outline loop;
        Key k = next.begin()->first;
        while (next.count(k)) {
            loop.push_back(start[k]);
            next.erase(k);
            k = nextKey[k];
        }
        // Holes run the other way round and have negative area, so sizes are compared without
        // sign.
        if (std::abs(signedArea(loop)) > bestArea) bestArea = std::abs(signedArea(loop)), best = std::move(loop);
    }
    if (best.size() <= 2) return {};
    if (signedArea(best) < 0) std::reverse(best.begin(), best.end());
    return best;
}

} // namespace

// Keeps one loop per region, then drops those whose interior point lies in a larger loop. Since
// larger is strict, two equal loops do not remove each other.
std::vector<Outline> outerOutlines(const std::vector<std::vector<Vec2>>& triangleLists) {
    std::vector<Outline> loops;
    for (const auto& triangles : triangleLists)
        if (Outline o = outerLoop(triangles); !o.empty()) loops.push_back(std::move(o));
    std::vector<Outline> kept;
    for (size_t i = 0; i < loops.size(); ++i) {
        const Vec2 inside = interior(loops[i]);
        bool enclosed = false;
        for (size_t j = 0; j < loops.size() && !enclosed; ++j)
            enclosed =
                j != i && std::abs(signedArea(loops[j])) > std::abs(signedArea(loops[i])) && contains(loops[j], inside);
        if (!enclosed) kept.push_back(loops[i]);
    }
    return kept;
}

} // namespace TolvaCore::PhotoOutline
