#pragma once
// Numbering of a mesh's undirected edges, shared by the topology build and the refinement.
#include "kernel/core/Body.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

namespace TolvaKernel {

/// Open-addressing map from an undirected vertex-pair key to a dense group number; linear in the
/// number of triangle edges, with no per-key allocation.
class EdgeGroups {
public:
    explicit EdgeGroups(std::size_t expected) {
        const std::size_t size = std::bit_ceil(std::max<std::size_t>(expected * 2, 16));
        keys_.assign(size, empty);
        groups_.resize(size);
        mask_ = size - 1;
    }
    std::uint32_t groupOf(std::uint32_t a, std::uint32_t b) {
        const std::uint64_t key = std::uint64_t(std::min(a, b)) << 32 | std::max(a, b);
        std::size_t slot = hash(key) & mask_;
        while (keys_[slot] != empty) {
            if (keys_[slot] == key) return groups_[slot];
            slot = (slot + 1) & mask_;
        }
        keys_[slot] = key;
        groups_[slot] = count_;
        return count_++;
    }
    std::uint32_t count() const { return count_; }

private:
    // The pair (2^32 − 1, 2^32 − 1) cannot occur: point counts stay below 2^32.
    static constexpr std::uint64_t empty = ~std::uint64_t(0);
    static std::size_t hash(std::uint64_t k) {
        k ^= k >> 33;
        k *= 0xff51afd7ed558ccdULL;
        k ^= k >> 33;
        return std::size_t(k);
    }
    std::vector<std::uint64_t> keys_;
    std::vector<std::uint32_t> groups_;
    std::size_t mask_ = 0;
    std::uint32_t count_ = 0;
};

/// The undirected edge group of every triangle edge e (edge e runs from tris[e] to the next corner
/// of its triangle), and the number of groups.
inline std::vector<std::uint32_t> edgeGroupsOf(const Body& body, std::uint32_t& groupCount) {
    const std::size_t entryCount = body.tris.size() / 3 * 3;
    std::vector<std::uint32_t> group(entryCount);
    EdgeGroups groups(entryCount * 2 / 3);
    for (std::size_t e = 0; e < entryCount; ++e)
        group[e] = groups.groupOf(body.tris[e], body.tris[e - e % 3 + (e % 3 + 1) % 3]);
    groupCount = groups.count();
    return group;
}

} // namespace TolvaKernel
