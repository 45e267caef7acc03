#pragma once
// Keys and numbering of a mesh's edges, shared by the kernel's mesh walks.
#include "kernel/core/Body.h"
#include "kernel/core/HugePagesInternal.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace TolvaKernel {

/// One key for the edge running from `from` to `to`.
inline std::uint64_t directedEdgeKey(std::uint32_t from, std::uint32_t to) { return std::uint64_t(from) << 32 | to; }

/// One key for the edge between a and b, whichever way it runs.
inline std::uint64_t undirectedEdgeKey(std::uint32_t a, std::uint32_t b) {
    return a < b ? directedEdgeKey(a, b) : directedEdgeKey(b, a);
}

/// Visits the sides of a mesh's triangles in the order of their undirected edges: by the smaller
/// vertex, then the larger, the sides of one edge by number. `corner(c)` is the vertex at corner c
/// (three per triangle; side c runs from corner c to the next corner of its triangle);
/// `visit(smaller, larger, side)` sees every side once.
template <class Corner, class Visit>
void forEachSideByEdge(std::size_t cornerCount, std::size_t pointCount, Corner&& corner, Visit&& visit) {
    // Bucketed by the edge's smaller vertex (a counting sort), then sorted within each small
    // bucket by the larger one: linear overall and far kinder to the cache than hashing or one
    // sort of every side.
    const std::size_t sideCount = cornerCount / 3 * 3;
    const auto otherEnd = [&](std::size_t c) { return corner(c - c % 3 + (c % 3 + 1) % 3); };
    std::vector<std::uint32_t> bucketEnd(pointCount + 1, 0);
    for (std::size_t c = 0; c < sideCount; ++c) ++bucketEnd[std::size_t(std::min(corner(c), otherEnd(c))) + 1];
    for (std::size_t v = 0; v < pointCount; ++v) bucketEnd[v + 1] += bucketEnd[v];
    // Each side keyed by its larger vertex, then its number; filling moves each bucket's start to
    // its end.
    LargeVector<std::uint64_t> keyed(sideCount);
    for (std::size_t c = 0; c < sideCount; ++c) {
        const std::uint32_t a = corner(c), b = otherEnd(c);
        keyed[bucketEnd[std::min(a, b)]++] = std::uint64_t(std::max(a, b)) << 32 | c;
    }
    for (std::size_t v = 0, begin = 0; v < pointCount; begin = bucketEnd[v++]) {
        std::sort(keyed.begin() + std::ptrdiff_t(begin), keyed.begin() + std::ptrdiff_t(bucketEnd[v]));
        for (std::size_t k = begin; k < bucketEnd[v]; ++k)
            visit(std::uint32_t(v), std::uint32_t(keyed[k] >> 32), std::uint32_t(keyed[k]));
    }
}

/// The undirected edge group of every triangle edge e (edge e runs from tris[e] to the next corner
/// of its triangle), and the number of groups.
inline std::vector<std::uint32_t> edgeGroupsOf(const Body& body, std::uint32_t& groupCount) {
    std::vector<std::uint32_t> group(body.tris.size() / 3 * 3);
    std::uint64_t last = UINT64_MAX;
    std::uint32_t count = 0;
    forEachSideByEdge(
        body.tris.size(), body.points.size(), [&](std::size_t c) { return body.tris[c]; },
        [&](std::uint32_t smaller, std::uint32_t larger, std::uint32_t side) {
            const std::uint64_t key = directedEdgeKey(smaller, larger);
            if (key != last) last = key, ++count;
            group[side] = count - 1;
        });
    groupCount = count;
    return group;
}

} // namespace TolvaKernel
