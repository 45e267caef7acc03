// Polygon triangulation on arbitrary loops: small integer coordinates make repeated points,
// collinear runs, touching and crossing loops common. The call must either fail with a sentence
// or succeed with triangles of valid indices that tile the loops: every side of a loop is a side
// of one triangle in its direction, every other side is one of as many triangles each way, the
// signed areas add up to the loops' and no triangle turns clockwise beyond the rounding. (The
// count is not fixed: loops that run along each other's sides are joined there by triangles of
// no area.)
#include "kernel/geo/GeoOwned.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <utility>
#include <vector>

namespace {

double orient(const double* a, const double* b, const double* c) {
    return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int loops = 1 + data[0] % 6;
    size_t at = 1;
    std::vector<double> xy;
    std::vector<uint32_t> offsets{0};
    // The coordinates are quarters of small integers, so every area below is exact.
    double area = 0;
    std::map<std::pair<uint32_t, uint32_t>, int> sides;
    for (int l = 0; l < loops && at < size; ++l) {
        const size_t n = data[at++] % 24;
        for (size_t k = 0; k < n && at + 1 < size; ++k, at += 2)
            xy.insert(xy.end(), {double(int8_t(data[at])) / 4, double(int8_t(data[at + 1])) / 4});
        offsets.push_back(uint32_t(xy.size() / 2));
        const uint32_t first = offsets[offsets.size() - 2], last = offsets.back();
        if (last - first < 3) continue;
        for (uint32_t k = first; k < last; ++k) {
            const uint32_t next = k + 1 < last ? k + 1 : first;
            area += (xy[2 * k] * xy[2 * next + 1] - xy[2 * next] * xy[2 * k + 1]) / 2;
            ++sides[{k, next}];
        }
    }
    TolvaKernel::geo::TrianglesPtr tris;
    uint32_t count = 0;
    char err[256];
    if (geo_triangulate(xy.data(), offsets.data(), uint32_t(offsets.size() - 1), tris.receive(), &count, err, -1) !=
        0) {
        if (tris != nullptr || err[0] == 0) std::abort();
        return 0;
    }
    const uint32_t points = uint32_t(xy.size() / 2);
    double sum = 0;
    for (size_t t = 0; t < count; ++t) {
        const uint32_t* c = &tris[3 * t];
        if (c[0] >= points || c[1] >= points || c[2] >= points) std::abort();
        const double o = orient(&xy[2 * c[0]], &xy[2 * c[1]], &xy[2 * c[2]]);
        // Exact here: only a triangle of no area may lie along a line.
        if (o < 0) std::abort();
        sum += o / 2;
        for (int k = 0; k < 3; ++k) {
            const std::pair side{c[k], c[(k + 1) % 3]};
            const auto loopSide = sides.find(side);
            if (loopSide != sides.end())
                --loopSide->second;
            else
                ++sides[{side.second, side.first}]; // a side inside: its pair, the other way, takes it back
        }
    }
    if (sum != area) std::abort();
    for (const auto& [side, left] : sides)
        if (left != 0) std::abort();
    return 0;
}
