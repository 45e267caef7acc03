// Slicing a closed 1,000,000-triangle sphere through geo_slice.
#include "kernel/geo/GeoOwned.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

void sliceSphere(benchmark::State& state) {
    const uint32_t rings = 500, segments = 1000; // 2 * segments * rings triangles
    std::vector<double> xyz{0, 0, -10};
    for (uint32_t r = 1; r < rings; ++r) {
        // Ring 250 has v = 0; the 0.123 added to z below puts it at 0.123 rather than exactly in
        // the plane z = 0.
        const double v = M_PI * r / rings - M_PI / 2;
        for (uint32_t s = 0; s < segments; ++s) {
            const double u = 2 * M_PI * s / segments;
            xyz.insert(xyz.end(),
                       {10 * std::cos(v) * std::cos(u), 10 * std::cos(v) * std::sin(u), 10 * std::sin(v) + 0.123});
        }
    }
    xyz.insert(xyz.end(), {0, 0, 10});
    const uint32_t top = uint32_t(xyz.size() / 3 - 1);
    // Skips the bottom pole at index 0 and wraps s, so at(1, 1000) is at(1, 0) and the seam shares
    // its points. Valid for r from 1 to rings - 1.
    const auto at = [&](uint32_t r, uint32_t s) { return 1 + (r - 1) * segments + s % segments; };
    std::vector<uint32_t> tris;
    for (uint32_t s = 0; s < segments; ++s) {
        // The bottom fan takes its ring in the opposite order to the top fan, so both face
        // outwards.
        tris.insert(tris.end(), {0, at(1, s + 1), at(1, s)});
        tris.insert(tris.end(), {top, at(rings - 1, s), at(rings - 1, s + 1)});
        // The 498 bands of 2,000 triangles and the two fans of 1,000 make 998,000.
        for (uint32_t r = 1; r + 1 < rings; ++r) {
            tris.insert(tris.end(), {at(r, s), at(r, s + 1), at(r + 1, s + 1)});
            tris.insert(tris.end(), {at(r, s), at(r + 1, s + 1), at(r + 1, s)});
        }
    }
    // Holds bare pointers into xyz and tris, so neither vector may grow or go away while the loop
    // runs.
    const GeoMeshIn mesh{xyz.data(), uint32_t(xyz.size() / 3), tris.data(), uint32_t(tris.size() / 3), nullptr};
    for (auto _ : state) {
        TolvaKernel::geo::PathsPtr out;
        // The path count is read only after a zero status; a plane through a sphere leaves one
        // loop.
        if (geo_slice(&mesh, out.receive(), nullptr) != 0 || out->pathCount != 1) state.SkipWithError("slice failed");
    }
    state.counters["triangles"] = double(mesh.triCount);
}
BENCHMARK(sliceSphere)->Unit(benchmark::kMillisecond);

} // namespace
