#pragma once
// Union-find over the numbers 0 ..< n, shared by the kernel's grouping of triangles and vertices.
#include <algorithm>
#include <atomic>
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
    /// unite for callers on several threads at once, while nothing else reads or writes the sets:
    /// a root is linked to a smaller one only by an atomic exchange that fails where another
    /// thread linked it first, and a path is halved as it is walked, which only ever points a
    /// member that is no root to another of its ancestors. The sets come out as unite makes them.
    void uniteShared(Index a, Index b) {
        for (;;) {
            a = findShared(a), b = findShared(b);
            if (a == b) return;
            if (a < b) std::swap(a, b);
            Index root = a;
            if (std::atomic_ref<Index>(parent[a]).compare_exchange_weak(root, b, std::memory_order_relaxed)) return;
        }
    }

private:
    Index findShared(Index x) {
        for (;;) {
            const Index up = std::atomic_ref<Index>(parent[x]).load(std::memory_order_relaxed);
            if (up == x) return x;
            const Index next = std::atomic_ref<Index>(parent[up]).load(std::memory_order_relaxed);
            if (next != up) std::atomic_ref<Index>(parent[x]).store(next, std::memory_order_relaxed);
            x = next;
        }
    }
};

} // namespace TolvaKernel
