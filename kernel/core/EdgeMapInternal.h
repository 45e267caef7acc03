#pragma once
// Keys and numbering of a mesh's edges, shared by the kernel's mesh walks.
#include "kernel/core/Body.h"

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

/// The undirected edge group of every triangle edge e (edge e runs from tris[e] to the next corner
/// of its triangle), and the number of groups.
inline std::vector<std::uint32_t> edgeGroupsOf(const Body& body, std::uint32_t& groupCount) {
    // Bucketed by the edge's smaller vertex (a counting sort), then sorted within each small
    // bucket by the larger one: linear overall and far kinder to the cache than hashing.
    const std::size_t entryCount = body.tris.size() / 3 * 3;
    const auto otherEnd = [&](std::size_t e) { return body.tris[e - e % 3 + (e % 3 + 1) % 3]; };
    std::vector<std::uint32_t> start(body.points.size() + 1, 0);
    for (std::size_t e = 0; e < entryCount; ++e) ++start[std::size_t(std::min(body.tris[e], otherEnd(e))) + 1];
    for (std::size_t v = 0; v + 1 < start.size(); ++v) start[v + 1] += start[v];
    struct Entry {
        std::uint32_t larger, edge;
    };
    std::vector<Entry> entries(entryCount);
    {
        std::vector<std::uint32_t> next(start.begin(), start.end() - 1);
        for (std::size_t e = 0; e < entryCount; ++e) {
            const std::uint32_t a = body.tris[e], b = otherEnd(e);
            entries[next[std::min(a, b)]++] = {std::max(a, b), std::uint32_t(e)};
        }
    }
    std::vector<std::uint32_t> group(entryCount);
    std::uint32_t count = 0;
    for (std::size_t v = 0; v + 1 < start.size(); ++v) {
        const auto first = entries.begin() + start[v], last = entries.begin() + start[v + 1];
        std::sort(first, last, [](const Entry& x, const Entry& y) {
            return x.larger != y.larger ? x.larger < y.larger : x.edge < y.edge;
        });
        for (auto it = first; it != last; ++it) {
            if (it != first && it->larger != (it - 1)->larger) ++count;
            group[it->edge] = count;
        }
        if (first != last) ++count;
    }
    groupCount = count;
    return group;
}

} // namespace TolvaKernel
