#include "kernel/geo/engine/PairTableInternal.h"

#include "kernel/geo/engine/EngineInternal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <random>
#include <set>

using namespace TolvaKernel::geo;

// Pairs set, set again and erased in a table that starts at its smallest and grows: few keys on
// few slots, so that runs of probes wrap around the table's end and an erase must move back the
// entries that probed past the erased one. Checked against an ordered map after every step.
TEST(PairTable, FindsWhatWasSetAndNotWhatWasErased) {
    constexpr uint32_t firsts = 6, seconds = 21;
    std::mt19937 rng(7);
    std::uniform_int_distribution<uint32_t> first(0, firsts - 1), second(0, seconds - 1), erases(0, 2);
    for (size_t expected : {size_t(0), size_t(100)}) {
        PairTable table(expected);
        std::map<uint64_t, uint32_t> model;
        for (uint32_t step = 0; step < 3000; ++step) {
            const uint32_t a = first(rng), b = second(rng);
            const uint64_t key = uint64_t(a) << 32 | b;
            if (erases(rng) == 0) {
                table.erase(key);
                model.erase(key);
            } else {
                table.set(key, step);
                model[key] = step;
            }
            for (uint32_t x = 0; x < firsts; ++x)
                for (uint32_t y = 0; y < seconds; ++y) {
                    const uint64_t k = uint64_t(x) << 32 | y;
                    const auto it = model.find(k);
                    ASSERT_EQ(table.find(k), it == model.end() ? UINT32_MAX : it->second) << "step " << step;
                    ASSERT_EQ(table.contains(k), it != model.end()) << "step " << step;
                }
        }
    }
}

// The rims of a pattern of 100 holes of 64 sides, top and bottom, as a flush cut leaves them:
// their places must spread over a table's slots, which take the hash's lowest bits. A hash that
// mixed the coordinates into its lowest bits too little put them on a tenth of the slots they
// should fill, and every search through a table of them took sixty probes.
TEST(PlaceHash, SpreadsTheRimsOfAPatternOfHoles) {
    constexpr uint64_t slots = 1 << 15;
    std::set<uint64_t> taken;
    size_t places = 0;
    for (int i = 0; i < 100; ++i)
        for (int k = 0; k < 64; ++k)
            for (double z : {1.0, 3.0}) {
                const double a = 2 * M_PI * k / 64;
                const TolvaKernel::Vec3 p{5 + 10.0 * (i % 10) + 2 * std::cos(a), 5 + 10.0 * (i / 10) + 2 * std::sin(a),
                                          z};
                taken.insert(placeHash(p) & (slots - 1)), ++places;
            }
    // Places thrown at random on the slots would take 1 - e^(-places / slots) of them: 10,600.
    EXPECT_GT(taken.size(), 9000u) << "of " << places << " places";
}
