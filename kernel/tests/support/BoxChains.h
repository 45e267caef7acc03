#pragma once
// Chains of booleans on boxes with integer corners in a 5-cell cube: every face of every step is
// coplanar with others, and each result's exact volume is a count of unit cells. Shared by the
// box-chain tests and the benchmark that times them.
#include "kernel/tests/support/MeshFixtures.h"

#include <random>
#include <utility>
#include <vector>

namespace TolvaKernel::geo::fixtures {

/// A box with integer corners, and the unit cells it covers.
struct CellBox {
    int lo[3], hi[3];
    bool covers(int x, int y, int z) const {
        return x >= lo[0] && x < hi[0] && y >= lo[1] && y < hi[1] && z >= lo[2] && z < hi[2];
    }
    TaggedMesh mesh(uint32_t origin) const {
        return box({double(lo[0]), double(lo[1]), double(lo[2])}, {double(hi[0]), double(hi[1]), double(hi[2])},
                   origin);
    }
};

/// The steps of a chain: the operation (0 union, 1 difference, 2 intersection) and its box.
using BoxChain = std::vector<std::pair<int, CellBox>>;

inline constexpr BooleanKind boxChainKinds[] = {BooleanKind::add, BooleanKind::subtract, BooleanKind::intersect};

/// A chain of `steps` random boxes with corners in 0..5, starting with a union.
inline BoxChain randomBoxChain(std::mt19937& rng, int steps) {
    std::uniform_int_distribution<int> coord(0, 5);
    BoxChain ops;
    for (int step = 0; step < steps; ++step) {
        CellBox b;
        for (int k = 0; k < 3; ++k) {
            do b.lo[k] = coord(rng), b.hi[k] = coord(rng);
            while (b.lo[k] == b.hi[k]);
            if (b.lo[k] > b.hi[k]) std::swap(b.lo[k], b.hi[k]);
        }
        ops.push_back({step == 0 ? 0 : int(rng() % 3), b});
    }
    return ops;
}

} // namespace TolvaKernel::geo::fixtures
