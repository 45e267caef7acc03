#pragma once
// Union-find over the numbers 0 ..< n, shared by the kernel's grouping of triangles and vertices.
#include <algorithm>
#include <cstddef>
#include <numeric>
#include <vector>

namespace TolvaKernel {

/// Union-find whose roots are always the smallest member, so that groups come out in the
/// order of their first member.
template <class Index>
struct SmallestRootSets {
    std::vector<Index> parent;
    explicit SmallestRootSets(std::size_t n) { reset(n); }
    /// Each of 0 ..< n in a set of its own again, the list's room kept.
    void reset(std::size_t n) {
        parent.resize(n);
        std::iota(parent.begin(), parent.end(), Index(0));
    }
    Index find(Index x) {
        while (parent[x] != x) {
            parent[x] = parent[parent[x]];
            x = parent[x];
        }
        return x;
    }
    /// find without shortening paths: callers on several threads may read at once.
    Index root(Index x) const {
        while (parent[x] != x) x = parent[x];
        return x;
    }
    void unite(Index a, Index b) {
        a = find(a);
        b = find(b);
        if (a != b) parent[std::max(a, b)] = std::min(a, b);
    }
};

} // namespace TolvaKernel
