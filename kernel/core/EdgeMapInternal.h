#pragma once
// Keys and numbering of a mesh's edges, shared by the kernel's mesh walks.
#include "kernel/core/Body.h"
#include "kernel/core/HugePagesInternal.h"
#include "kernel/core/Parallel.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace TolvaKernel {

/// One key for the edge running from `from` to `to`.
inline std::uint64_t directedEdgeKey(std::uint32_t from, std::uint32_t to) { return std::uint64_t(from) << 32 | to; }

/// One key for the edge between a and b, whichever way it runs.
inline std::uint64_t undirectedEdgeKey(std::uint32_t a, std::uint32_t b) {
    return a < b ? directedEdgeKey(a, b) : directedEdgeKey(b, a);
}

/// The sides [0, count) whose smaller vertices lie in [first, last), visited as forEachSideByEdge
/// visits them: `entry(k)` gives side k's smaller vertex and its key (the larger vertex, then the
/// side's number, in one word); `visit(smaller, larger, side)`. Bucketed by the smaller vertex (a
/// counting sort), then sorted within each small bucket by key: linear overall and far kinder to
/// the cache than hashing or one sort of every side.
template <class Entry, class Visit>
void visitSidesBySmallerVertex(std::uint32_t first, std::uint32_t last, std::size_t count, Entry&& entry,
                               Visit&& visit) {
    std::vector<std::uint32_t> bucketEnd(std::size_t(last - first) + 1, 0);
    for (std::size_t k = 0; k < count; ++k) ++bucketEnd[std::size_t(entry(k).first - first) + 1];
    for (std::size_t v = 0; v + 1 < bucketEnd.size(); ++v) bucketEnd[v + 1] += bucketEnd[v];
    // Filling moves each bucket's start to its end.
    LargeVector<std::uint64_t> keyed(count);
    for (std::size_t k = 0; k < count; ++k) {
        const auto [smaller, key] = entry(k);
        keyed[bucketEnd[smaller - first]++] = key;
    }
    for (std::uint32_t v = first, begin = 0; v < last; begin = bucketEnd[v++ - first]) {
        const std::uint32_t end = bucketEnd[v - first];
        std::sort(keyed.begin() + begin, keyed.begin() + end);
        for (std::uint32_t k = begin; k < end; ++k) visit(v, std::uint32_t(keyed[k] >> 32), std::uint32_t(keyed[k]));
    }
}

/// Visits the sides of a mesh's triangles in the order of their undirected edges: by the smaller
/// vertex, then the larger, the sides of one edge by number. `corner(c)` is the vertex at corner c
/// (three per triangle; side c runs from corner c to the next corner of its triangle);
/// `visit(smaller, larger, side)` sees every side once.
template <class Corner, class Visit>
void forEachSideByEdge(std::size_t cornerCount, std::size_t pointCount, Corner&& corner, Visit&& visit) {
    const std::size_t sideCount = cornerCount / 3 * 3;
    const auto otherEnd = [&](std::size_t c) { return corner(c - c % 3 + (c % 3 + 1) % 3); };
    visitSidesBySmallerVertex(
        0, std::uint32_t(pointCount), sideCount,
        [&](std::size_t c) {
            const std::uint32_t a = corner(c), b = otherEnd(c);
            return std::pair{std::min(a, b), std::uint64_t(std::max(a, b)) << 32 | c};
        },
        visit);
}

/// Sides per range of forEachSideByEdgeInRanges: a range of the points holds about this many
/// sides' smaller vertices.
inline constexpr std::size_t sidesPerEdgeRange = std::size_t(1) << 14;

/// The ranges forEachSideByEdgeInRanges cuts the points of a mesh with `cornerCount` corners into.
inline std::size_t edgeRangesOf(std::size_t cornerCount) {
    return std::max<std::size_t>(1, cornerCount / sidesPerEdgeRange);
}

/// The range of `ranges` that forEachSideByEdgeInRanges puts point v of `pointCount` in.
inline std::size_t edgeRangeOf(std::uint32_t v, std::size_t ranges, std::size_t pointCount) {
    return std::size_t(std::uint64_t(v) * ranges / pointCount);
}

/// forEachSideByEdge on up to `threads` threads: the points cut into `ranges` ranges
/// (edgeRangesOf), and `visit(range, smaller, larger, side)` sees the sides of the edges whose
/// smaller vertex lies in each range in forEachSideByEdge's order, the ranges side by side. The
/// sides are counted and bucketed by range on threads too, so on a large mesh it takes a fraction
/// of forEachSideByEdge's time; on one range it is forEachSideByEdge.
template <class Corner, class Visit>
void forEachSideByEdgeInRanges(std::size_t cornerCount, std::size_t pointCount, std::size_t ranges, std::size_t threads,
                               Corner&& corner, Visit&& visit) {
    if (ranges <= 1 || pointCount == 0) {
        forEachSideByEdge(cornerCount, pointCount, corner,
                          [&](std::uint32_t a, std::uint32_t b, std::uint32_t s) { visit(0, a, b, s); });
        return;
    }
    const std::size_t sideCount = cornerCount / 3 * 3;
    const auto otherEnd = [&](std::size_t c) { return corner(c - c % 3 + (c % 3 + 1) % 3); };
    const auto rangeOf = [&](std::uint32_t v) { return edgeRangeOf(v, ranges, pointCount); };
    const auto firstOf = [&](std::size_t r) { return std::uint32_t((r * pointCount + ranges - 1) / ranges); };
    // Each chunk of sides counts its sides per range, then writes them after the chunks before it
    // within each range: a range's sides stay in the order of their numbers. A chunk counts in a
    // list of its own: the chunks' rows of counts share cache lines, which threads writing for
    // every side passed from core to core.
    constexpr std::size_t grain = sidesPerEdgeRange;
    const std::size_t chunks = (sideCount + grain - 1) / grain;
    std::vector<std::uint32_t> at(chunks * ranges, 0); // [chunk][range]
    parallelFor(chunks, threads, [&](std::size_t k) {
        std::vector<std::uint32_t> count(ranges, 0);
        for (std::size_t c = k * grain; c < std::min(sideCount, (k + 1) * grain); ++c)
            ++count[rangeOf(std::min(corner(c), otherEnd(c)))];
        std::copy(count.begin(), count.end(), at.begin() + std::ptrdiff_t(k * ranges));
    });
    std::vector<std::size_t> rangeStart(ranges + 1, 0);
    for (std::size_t r = 0, next = 0; r < ranges; ++r) {
        rangeStart[r] = next;
        for (std::size_t k = 0; k < chunks; ++k) {
            const std::uint32_t n = at[k * ranges + r];
            at[k * ranges + r] = std::uint32_t(next), next += n;
        }
        rangeStart[r + 1] = next;
    }
    struct Side {
        std::uint64_t key; // larger vertex, then side
        std::uint32_t smaller;
    };
    LargeVector<Side> sides(sideCount);
    parallelFor(chunks, threads, [&](std::size_t k) {
        std::vector<std::uint32_t> next(at.begin() + std::ptrdiff_t(k * ranges),
                                        at.begin() + std::ptrdiff_t((k + 1) * ranges));
        for (std::size_t c = k * grain; c < std::min(sideCount, (k + 1) * grain); ++c) {
            const std::uint32_t a = corner(c), b = otherEnd(c), lo = std::min(a, b);
            sides[next[rangeOf(lo)]++] = {std::uint64_t(std::max(a, b)) << 32 | c, lo};
        }
    });
    // Within a range, as forEachSideByEdge.
    parallelFor(ranges, threads, [&](std::size_t r) {
        const Side* in = sides.data() + rangeStart[r];
        visitSidesBySmallerVertex(
            firstOf(r), firstOf(r + 1), rangeStart[r + 1] - rangeStart[r],
            [&](std::size_t k) {
                return std::pair{in[k].smaller, in[k].key};
            },
            [&](std::uint32_t smaller, std::uint32_t larger, std::uint32_t side) { visit(r, smaller, larger, side); });
    });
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
