// Polygon triangulation on arbitrary loops: small integer coordinates make repeated points,
// collinear runs, touching and crossing loops common. The call must either succeed with a
// complete triangulation of valid indices or fail with a sentence.
#include "kernel/geo/TolvaGeo.h"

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
    size_t expected = 0;
    for (int l = 0; l < loops && at < size; ++l) {
        const size_t n = data[at++] % 24;
        for (size_t k = 0; k < n && at + 1 < size; ++k, at += 2) xy.insert(xy.end(), {double(int8_t(data[at])) / 4, double(int8_t(data[at + 1])) / 4});
        offsets.push_back(uint32_t(xy.size() / 2));
        const size_t count = offsets.back() - offsets[offsets.size() - 2];
        if (count >= 3) expected += count;
    }
    uint32_t* tris = nullptr;
    uint32_t count = 0;
    char err[256];
    if (geo_triangulate(xy.data(), offsets.data(), uint32_t(offsets.size() - 1), &tris, &count, err, -1) != 0) {
        if (tris != nullptr || err[0] == 0) std::abort();
        return 0;
    }
    // Every hole adds two triangles and every outline takes two away, so the count stays
    // within the points plus twice the loops.
    if (count > expected + 2 * offsets.size()) std::abort();
    for (size_t i = 0; i < size_t(count) * 3; ++i)
        if (tris[i] >= xy.size() / 2) std::abort();
    geo_free(tris);
    return 0;
}
