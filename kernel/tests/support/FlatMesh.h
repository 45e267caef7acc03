#pragma once
// A mesh held in the flat arrays the geo_ functions take, for tests that write their input by hand.
#include "kernel/geo/TolvaGeo.h"

#include <cstdint>
#include <vector>

namespace TolvaKernel::geo::fixtures {

/// Corner coordinates x, y, z per vertex and three vertex numbers per triangle.
struct FlatMesh {
    std::vector<double> xyz;
    std::vector<uint32_t> tris;
    GeoMeshIn view() const {
        return {xyz.data(), uint32_t(xyz.size() / 3), tris.data(), uint32_t(tris.size() / 3), nullptr};
    }
};

} // namespace TolvaKernel::geo::fixtures
