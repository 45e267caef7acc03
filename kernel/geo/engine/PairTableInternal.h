#pragma once
// Numbers looked up by a pair of 32-bit numbers packed in one key (an edge's ends, as
// directedEdgeKey or undirectedEdgeKey packs them; a point and a triangle), in an open table: the
// clean-up's flips, the triangulation of faces and the crossing search look pairs up far more
// often than a node-based map or set does cheaply, in tables mostly of a few dozen pairs.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace TolvaKernel::geo {

/// Pairs, each with a number (for an edge, the triangle that runs along it).
class PairTable {
public:
    explicit PairTable(size_t expected) { resize(std::bit_ceil(2 * expected + 16)); }
    /// Adds pair `key` with number `tri`, or gives it that number where it is in already.
    void set(uint64_t key, uint32_t tri) {
        if (2 * (used_ + 1) > slots_.size()) grow();
        Slot& s = slots_[at(key)];
        if (s.key == free) s.key = key, ++used_;
        s.tri = tri;
    }
    /// The pair's number, or UINT32_MAX where it is not in.
    uint32_t find(uint64_t key) const {
        const Slot& s = slots_[at(key)];
        return s.key == key ? s.tri : UINT32_MAX;
    }
    bool contains(uint64_t key) const { return slots_[at(key)].key == key; }
    void erase(uint64_t key) {
        size_t i = at(key);
        if (slots_[i].key != key) return;
        // Moves back the entries after it that probed past it.
        for (size_t j = (i + 1) & mask();; j = (j + 1) & mask()) {
            if (slots_[j].key == free) break;
            const size_t home = this->home(slots_[j].key);
            if (((j - home) & mask()) >= ((j - i) & mask())) slots_[i] = slots_[j], i = j;
        }
        slots_[i].key = free, --used_;
    }

private:
    static constexpr uint64_t free = UINT64_MAX; // two UINT32_MAX: no point or triangle has that number
    struct Slot {
        uint64_t key = free;
        uint32_t tri = 0;
    };
    // The top bits of a Fibonacci hash: every bit of the key mixes into them.
    size_t home(uint64_t key) const { return size_t((key * 0x9E3779B97F4A7C15ull) >> shift_); }
    size_t mask() const { return slots_.size() - 1; }
    size_t at(uint64_t key) const {
        size_t i = home(key);
        while (slots_[i].key != free && slots_[i].key != key) i = (i + 1) & mask();
        return i;
    }
    void resize(size_t size) {
        std::vector<Slot> old(size);
        old.swap(slots_);
        shift_ = 64 - std::countr_zero(slots_.size());
        used_ = 0;
        for (const Slot& s : old)
            if (s.key != free) set(s.key, s.tri);
    }
    void grow() { resize(2 * slots_.size()); }
    std::vector<Slot> slots_;
    size_t used_ = 0;
    int shift_ = 0;
};

} // namespace TolvaKernel::geo
