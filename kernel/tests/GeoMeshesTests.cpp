/*
 * Hands bodies to a callback as the mesh views the geo functions take, and checks that the views
 * keep the list's order and the bodies' data, that the callback's result comes back, and that a
 * body with mismatched face numbers is refused.
 */
#include "kernel/geo/GeoMeshes.h"
#include "kernel/geo/GeoOwned.h"

#include <gtest/gtest.h>

namespace {

using TolvaKernel::Body;
using TolvaKernel::KernelError;
using TolvaKernel::geo::PathsPtr;

/// The cube [0, 1]^3 as a body with one face number per side, faces left out.
Body cube(double z0) {
    Body body;
    // The bits of i pick the corner: 5 is binary 101, so x = 1, y = 0, z = z0 + 1.
    for (int i = 0; i < 8; ++i) body.points.push_back({double(i & 1), double(i >> 1 & 1), z0 + double(i >> 2 & 1)});
    body.tris = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                 2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    for (uint32_t t = 0; t < 12; ++t) body.triFace.push_back(t / 2);
    return body;
}

TEST(WithGeoMeshes, PresentsBodiesInListOrder) {
    const Body a = cube(-0.5), b = cube(5);
    const int result = TolvaKernel::withGeoMeshes({&a, &b}, [&](const std::vector<GeoMeshIn>& meshes) {
        EXPECT_EQ(meshes.size(), 2u);
        EXPECT_EQ(meshes[0].vertCount, 8u);
        EXPECT_EQ(meshes[0].triCount, 12u);
        EXPECT_EQ(meshes[1].xyz[2], 5);
        EXPECT_EQ(meshes[1].faceIDs[11], 5u);
        // The same address, so the view points into the body, which must outlive it.
        EXPECT_EQ(meshes[0].tris, a.tris.data());
        PathsPtr out;
        const int status = geo_slice(&meshes[0], out.receive(), nullptr);
        EXPECT_EQ(out->pathCount, 1u);
        return status + geo_check(&meshes[1], nullptr);
    });
    EXPECT_EQ(result, 0);
}

TEST(WithGeoMeshes, RefusesFaceListsThatDoNotMatch) {
    Body broken = cube(0);
    // Leaves 11 face numbers for 12 triangles.
    broken.triFace.pop_back();
    EXPECT_THROW(TolvaKernel::withGeoMeshes({&broken}, [](const std::vector<GeoMeshIn>&) { return 0; }), KernelError);
}

} // namespace
