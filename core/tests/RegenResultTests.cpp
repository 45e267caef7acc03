/*
 * Checks the small value types of a regeneration by themselves: point tests in sketch regions, and
 * the equality, lookup and hashing of results and finishes. No step is run; each test fills its
 * objects by hand.
 */
#include <gtest/gtest.h>

#include "core/regen/Regenerator.h"
#include "kernel/modelling/PlanarFace.h"

using namespace TolvaCore;
using namespace TolvaKernel;

namespace {

SketchRegion square(double size) {
    std::vector<Segment> loop;
    const Vec2 c[4] = {{0, 0}, {size, 0}, {size, size}, {0, size}};
    // The modulo closes the loop: segment 3 runs from corner 3 back to corner 0.
    for (int i = 0; i < 4; ++i) loop.push_back(Segment{Segment::Line{c[i], c[(i + 1) % 4]}});
    return SketchRegion::make(Kernel::face(Plane::xy(), {loop}), Plane::xy());
}

} // namespace

TEST(SketchRegion, PointsOnEdgesAreInsideAndJustOutsideAreNot) {
    const SketchRegion region = square(10);
    // Two triangles of three corners each, held as one flat list.
    ASSERT_EQ(region.triangles().size(), 6u);
    EXPECT_NEAR(region.area(), 100, 1e-9);
    // The centre lies on the diagonal both triangles share.
    EXPECT_TRUE(region.contains({5, 5}));
    EXPECT_TRUE(region.contains({0, 0}));
    EXPECT_TRUE(region.contains({10, 3}));
    // Edges count as inside, but with no slack: even a billionth beyond the side is outside.
    EXPECT_FALSE(region.contains({5, -1e-9}));
    EXPECT_FALSE(region.contains({10 + 1e-9, 5}));
}

TEST(SketchRegion, InteriorIsTheCentroidOfTheFirstLargestTriangle) {
    const SketchRegion region = square(6);
    const auto& t = region.triangles();
    // Both triangles of the square have area 18, so the tie must go to the first, giving the same
    // point each time.
    const Vec2 first = (t[0] + t[1] + t[2]) / 3.0;
    EXPECT_EQ(region.interior(), first);
}

TEST(SketchRegion, WithoutTrianglesHoldsNothing) {
    const SketchRegion region = SketchRegion::make(Shape::make(Body{}), Plane::xy());
    EXPECT_TRUE(region.triangles().empty());
    // The interior falls back to the origin here, so its result alone does not prove that the
    // region holds a point.
    EXPECT_EQ(region.interior(), (Vec2{0, 0}));
    EXPECT_FALSE(region.contains({0, 0}));
}

TEST(FeatureStatus, EqualityAndMessages) {
    EXPECT_EQ(FeatureStatus::warning("x"), FeatureStatus::warning("x"));
    EXPECT_NE(FeatureStatus::warning("x"), FeatureStatus::failed("x"));
    EXPECT_NE(FeatureStatus::warning("x"), FeatureStatus::warning("y"));
    EXPECT_NE(FeatureStatus::ok(), FeatureStatus::suppressed());
    EXPECT_EQ(FeatureStatus::ok().message(), std::nullopt);
    EXPECT_EQ(FeatureStatus::failed("No.").message(), "No.");
}

TEST(RegenResult, BodyLookup) {
    RegenResult result;
    const UUID id = UUID::random();
    EXPECT_EQ(result.body(id), nullptr);
    result.bodies.push_back({UUID::random(), nullptr, nullptr, 0});
    result.bodies.push_back({id, nullptr, nullptr, 0});
    ASSERT_NE(result.body(id), nullptr);
    // The pointer refers to the element inside bodies, so it may dangle once that vector changes.
    EXPECT_EQ(result.body(id), &result.bodies[1]);
    EXPECT_EQ(result.body(UUID::random()), nullptr);
}

TEST(FinishRecord, ComparesEveryField) {
    const UUID feature = UUID::random(), body = UUID::random();
    const Anchor a{Anchor::Kind::face, body, 2, {1, 2, 3}, {0, 0, 1}, 4};
    const Regenerator::FinishRecord r1{feature, SurfaceFinish{SurfaceTexture{}}, {a}};
    Regenerator::FinishRecord r2 = r1;
    EXPECT_EQ(r1, r2);
    r2.faces[0].index = 3;
    EXPECT_NE(r1, r2);
}

TEST(FinishMeshItem, HashFollowsTheFinishAndFaces) {
    SurfaceTexture texture;
    const FinishMesh::Item a{SurfaceFinish{texture}, {1, 2}};
    FinishMesh::Item b = a;
    EXPECT_EQ(std::hash<FinishMesh::Item>{}(a), std::hash<FinishMesh::Item>{}(b));
    b.faces.insert(3);
    EXPECT_NE(a, b);
    EXPECT_NE(std::hash<FinishMesh::Item>{}(a), std::hash<FinishMesh::Item>{}(b));
    texture.depth = 0.7;
    // Only the local texture got the new depth; the finish in a still has the former one.
    EXPECT_NE(std::hash<SurfaceFinish>{}(SurfaceFinish{texture}), std::hash<SurfaceFinish>{}(a.finish));
}
