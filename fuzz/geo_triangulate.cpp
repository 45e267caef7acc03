// Polygon triangulation on arbitrary loops: small integer coordinates make repeated points,
// collinear runs, touching and crossing loops common. The call must either succeed with a
// complete triangulation of valid indices or fail with a sentence.
#include "kernel/geo/GeoOwned.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int loops = 1 + data[0] % 6;
    size_t at = 1;
    std::vector<double> xy;
    std::vector<uint32_t> offsets{0};
    // Every kept point makes one triangle, every hole two more, every outline two fewer. The
    // coordinates are quarters of small integers, so the areas deciding holes are exact.
    long expected = 0;
    for (int l = 0; l < loops && at < size; ++l) {
        const size_t n = data[at++] % 24;
        for (size_t k = 0; k < n && at + 1 < size; ++k, at += 2)
            xy.insert(xy.end(), {double(int8_t(data[at])) / 4, double(int8_t(data[at + 1])) / 4});
        offsets.push_back(uint32_t(xy.size() / 2));
        const uint32_t first = offsets[offsets.size() - 2], last = offsets.back();
        if (last - first < 3) continue;
        double area = 0;
        for (uint32_t k = first; k < last; ++k) {
            const uint32_t next = k + 1 < last ? k + 1 : first;
            area += xy[2 * k] * xy[2 * next + 1] - xy[2 * next] * xy[2 * k + 1];
        }
        expected += long(last - first) + (area < 0 ? 2 : -2);
    }
    TolvaKernel::geo::TrianglesPtr tris;
    uint32_t count = 0;
    char err[256];
    if (geo_triangulate(xy.data(), offsets.data(), uint32_t(offsets.size() - 1), tris.receive(), &count, err, -1) !=
        0) {
        if (tris != nullptr || err[0] == 0) std::abort();
        return 0;
    }
    if (long(count) != expected) std::abort();
    for (size_t i = 0; i < size_t(count) * 3; ++i)
        if (tris[i] >= xy.size() / 2) std::abort();
    return 0;
}
