#include <gtest/gtest.h>

#include <algorithm>

#include "RegenFixtures.h"

using namespace TolvaCore;
using namespace TolvaCore::RegenFixtures;
using namespace TolvaKernel;

TEST(RegenFinish, ATextureIsShownOnTheBodysMesh) {
    Project project;
    const Feature block = makeStep(box({10, 10, 10}));
    project.features = {block};
    const ShapeRef shape = run(project).shape(block.id);
    SurfaceTexture texture;
    texture.body = block.id;
    texture.faces = {faceFacing(*shape, {0, 0, 1})};
    project.features.push_back(makeStep(texture));

    const RegenResult result = Regenerator().evaluate(project);
    ASSERT_EQ(result.bodies.size(), 1u);
    const Mesh& mesh = *result.bodies[0].mesh;
    EXPECT_GT(mesh.indices.size(), 100 * 12 * 3u);
    // The relief rises above the body's top, which the shape itself keeps.
    float highest = 0;
    for (const Vec3f& p : mesh.positions) highest = std::max(highest, p.z);
    EXPECT_GT(highest, 10.3f);
    EXPECT_LE(highest, 10.6f + 1e-4f);
    EXPECT_EQ(result.bodies[0].shape->bounds().max.z, 10);
}
