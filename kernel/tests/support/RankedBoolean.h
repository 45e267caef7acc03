#pragma once
// A boolean through the geo_ interface that also tells its rank, for the engine's tests.
#include "kernel/geo/GeoBooleanInternal.h"
#include "kernel/geo/GeoOwned.h"
#include "kernel/tests/support/MeshFixtures.h"

#include <gtest/gtest.h>

namespace TolvaKernel::geo::fixtures {

struct Outcome {
    TaggedMesh mesh;
    ResultRank rank = ResultRank::flawed;
};

/// a op b (0 union, 1 difference, 2 intersection); a failure fails the calling test.
inline Outcome boolean(const TaggedMesh& a, const TaggedMesh& b, int op) {
    const GeoMeshIn va = view(a), vb = view(b);
    MeshOutPtr out;
    char err[256] = {};
    Outcome r;
    EXPECT_EQ(rankedBoolean(&va, &vb, op, out.receive(), err, &r.rank), 0) << err;
    if (out) r.mesh = taggedOf(*out);
    return r;
}

} // namespace TolvaKernel::geo::fixtures
