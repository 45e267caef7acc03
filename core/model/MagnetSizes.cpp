/*
 * Builds the magnet table on the first call and returns a reference that stays valid until the
 * program exits.
 */
#include "core/model/MagnetSizes.h"

namespace TolvaCore {

const std::vector<MagnetSize>& magnetSizes() {
    static const std::vector<MagnetSize> table{
        {"3 × 2", 3, 2}, {"5 × 2", 5, 2},   {"6 × 2", 6, 2},   {"6 × 3", 6, 3},   {"8 × 2", 8, 2},
        {"8 × 3", 8, 3}, {"10 × 2", 10, 2}, {"10 × 3", 10, 3}, {"12 × 3", 12, 3}, {"15 × 3", 15, 3},
    };
    return table;
}

} // namespace TolvaCore
