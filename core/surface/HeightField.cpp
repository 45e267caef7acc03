/*
 * Measures a height grid and closes its gaps, taking every value that is not finite as missing.
 */
#include "core/surface/HeightField.h"

#include <algorithm>
#include <cmath>

namespace TolvaCore {

std::pair<double, double> HeightField::range() const {
    bool any = false;
    double lo = 0, hi = 0;
    for (const double h : z) {
        if (!std::isfinite(h)) continue;
        // The first finite height replaces the starting 0, so heights 3 and 5 give (3, 5) and not
        // (0, 5).
        lo = any ? std::min(lo, h) : h;
        hi = any ? std::max(hi, h) : h;
        any = true;
    }
    return {lo, hi};
}

void HeightField::fillGaps() {
    std::vector<size_t> gaps;
    for (size_t k = 0; k < z.size(); ++k)
        if (!std::isfinite(z[k])) gaps.push_back(k);
    constexpr int offsets[8][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, -1}, {1, 1}, {-1, 1}, {1, -1}};
    std::vector<std::pair<size_t, double>> filled;
    // Each pass reaches one cell further, diagonals included, so the longer side bounds the
    // passes: a 5 × 3 grid known only in one corner needs 4. Without columns none run, as the
    // index split divides by nx.
    const int passes = nx > 0 ? std::max(nx, ny) : 0;
    for (int pass = 0; pass < passes && !gaps.empty(); ++pass) {
        filled.clear();
        std::vector<size_t> left;
        for (const size_t k : gaps) {
            const int i = int(k % size_t(nx)), j = int(k / size_t(nx));
            double sum = 0;
            int count = 0;
            for (const auto& o : offsets) {
                const int a = i + o[0], b = j + o[1];
                if (a < 0 || b < 0 || a >= nx || b >= ny) continue;
                const double h = (*this)(a, b);
                if (!std::isfinite(h)) continue;
                sum += h;
                ++count;
            }
            if (count > 0)
                filled.emplace_back(k, sum / count);
            else
                left.push_back(k);
        }
        // Written only once the whole pass is done, so the means do not depend on the order of the
        // gaps.
        for (const auto& [k, h] : filled) z[k] = h;
        gaps = std::move(left);
    }
    for (const size_t k : gaps) z[k] = 0;
}

} // namespace TolvaCore
