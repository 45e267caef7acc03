/*
 * Checks how a Mesh looks up faces and edges through its arrays of start offsets.
 */
#include "kernel/core/Mesh.h"

#include <gtest/gtest.h>

using namespace TolvaKernel;

TEST(Mesh, FaceOfTriangle) {
    Mesh cube;
    cube.faceTriangleStart = {0, 2, 4, 6, 8, 10, 12};
    // Face f owns triangles from entry f up to, not including, entry f + 1. Numbers outside clamp
    // to the nearest face: 12 gives 5, -1 gives 0.
    const std::pair<std::int64_t, int> cases[] = {{0, 0}, {1, 0}, {2, 1}, {11, 5}, {12, 5}, {-1, 0}};
    for (auto [t, f] : cases) EXPECT_EQ(cube.face(t), f) << t;
    Mesh one;
    one.faceTriangleStart = {0, 5};
    EXPECT_EQ(one.face(3), 0);
    EXPECT_EQ(one.face(99), 0);
    EXPECT_FALSE(Mesh{}.face(0));
    EXPECT_EQ(Mesh{}.faceCount(), 0);
    EXPECT_EQ(Mesh{}.edgeCount(), 0);
}

TEST(Mesh, EdgePolyline) {
    Mesh m;
    m.edgePoints = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}};
    m.edgeStart = {0, 2, 5};
    EXPECT_EQ(m.edgeCount(), 2);
    EXPECT_EQ(m.edgePolyline(1), (std::vector<Vec3f>{{2, 0, 0}, {3, 0, 0}, {4, 0, 0}}));
}
