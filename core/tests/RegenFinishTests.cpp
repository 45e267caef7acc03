/*
 * Shows the two ways a texture can end up on a body. By default it changes only the display mesh
 * and leaves the shape alone; with realGeometry it is baked into the shape and no finish is left
 * over. Both tests first build the untextured block, because a texture names its faces by index
 * and the index is looked up on a built shape.
 */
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
    // A plain box has 12 triangles, or 36 indices; more than 3600 shows that the mesh was divided
    // finely for the relief.
    EXPECT_GT(mesh.indices.size(), 100 * 12 * 3u);
    // The relief rises above the body's top, which the shape itself keeps.
    float highest = 0;
    for (const Vec3f& p : mesh.positions) highest = std::max(highest, p.z);
    EXPECT_GT(highest, 10.3f);
    EXPECT_LE(highest, 10.6f + 1e-4f);
    EXPECT_EQ(result.bodies[0].shape->bounds().max.z, 10);
}

TEST(RegenFinish, ATextureWithRealGeometryIsBakedIntoTheBody) {
    Timeline t;
    const UUID block = t.add(box({10, 10, 10})).id;
    const ShapeRef plain = t.build().shape(block);
    SurfaceTexture texture;
    texture.body = block;
    texture.faces = {faceFacing(*plain, {0, 0, 1})};
    texture.pattern = TexturePattern::ribs;
    texture.depth = 0.4;
    texture.realGeometry = true;
    const Feature& step = t.add(texture);
    // Copied now, because a later add may move the vector's steps and leave the reference
    // dangling.
    const UUID baked = step.id;
    auto state = t.build();
    EXPECT_EQ(message(state, step), "");
    // The ribs stand 0.4 above the top at 10, and the single solid below means they are joined to
    // the block.
    EXPECT_NEAR(state.shape(block)->bounds().max.z, 10.4, 0.01);
    EXPECT_EQ(state.shape(block)->solidCount(), 1);
    EXPECT_FALSE(state.finishes.contains(block));

    // The baker's refusal is the step's failure.
    const UUID ball = t.add(Primitive{{Primitive::Kind::Sphere{4}},
                                      PlaneRef::standard(StandardPlane::xy),
                                      {30, 0},
                                      ResultMode::newBody,
                                      std::nullopt})
                          .id;
    texture.body = ball;
    // The message counts faces from 1, so index 0 is its Face 1.
    texture.faces = {0};
    const UUID refused = t.add(texture).id;
    state = t.build();
    EXPECT_EQ(state.status.at(baked), FeatureStatus::ok());
    EXPECT_EQ(
        state.status.at(refused),
        FeatureStatus::failed("Face 1 is neither flat nor a full round face: real geometry works on those for now."));
}
