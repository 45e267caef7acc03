/*
 * Multiplies one invertible 3×3 matrix by its inverse, expecting the identity, and checks its
 * determinant.
 */
#include "kernel/core/Vector.h"

#include <gtest/gtest.h>

using namespace TolvaKernel;

TEST(Vector, InverseUndoesMatrix) {
    const Mat3 m = Mat3::fromRows({2, 0, 1}, {0, 3, 0}, {1, 0, 1});
    const Mat3 p = m * m.inverse();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(p.col[j][i], i == j ? 1 : 0, 1e-12);
    // Expanding along the first row gives 2·(3·1) + 1·(0 − 3·1) = 3.
    EXPECT_DOUBLE_EQ(m.determinant(), 3);
}
