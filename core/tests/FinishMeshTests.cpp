/*
 * Checks how a finish, either a texture or ripples spreading from drops, is laid onto the triangle
 * mesh of a body. Each test meshes a box or cylinder, passes the plain mesh, a list of finish
 * items and the body to FinishMesh::mesh, and compares the returned mesh and notes with the plain
 * mesh or with heights computed on their own. The corners of one face are reached through
 * faceTriangleStart, which counts triangles and so is multiplied by 3 to index into indices. An
 * empty face set in an item means the whole body.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/surface/FinishMesh.h"
#include "core/surface/TextureMapper.h"
#include "core/tests/PrintShapes.h"

using namespace TolvaCore;
using TolvaKernel::Mesh;
using TolvaKernel::Shape;
using TolvaKernel::Vec3;
using TolvaKernel::Vec3f;

namespace {

// Takes the first face whose normal is within about 2.6 degrees of straight up, or -1 if there is
// none. The tests index with the result directly, so the shape needs a flat top.
int64_t topFace(const Shape& shape) {
    for (int f = 0; f < shape.faceCount(); ++f)
        if (shape.propsOfFace(f)->normal.z > 0.999) return f;
    return -1;
}

FinishMesh::Item textured(TexturePattern pattern, double depth, std::set<int64_t> faces) {
    SurfaceTexture t;
    t.pattern = pattern;
    t.depth = depth;
    return {SurfaceFinish{t}, std::move(faces)};
}

// With a margin of 0 the ripples keep their full height up to the border, which the height
// comparison in RipplesOfSeveralItemsAddUp relies on.
FinishMesh::Item rippled(std::vector<Vec3> drops, std::set<int64_t> faces) {
    SurfaceWaves w;
    w.drops = std::move(drops);
    w.phase = 90;
    w.margin = 0;
    return {SurfaceFinish{w}, std::move(faces)};
}

std::size_t triangles(const Mesh& m) { return m.indices.size() / 3; }

/// Whether p lies on the surface of the box from the origin to `size`.
bool onBox(const Vec3f& p, const Vec3& size) {
    // Wide enough for float rounding at these sizes, yet far below the finish depths used in the
    // tests.
    const float eps = 1e-4f;
    const bool inside =
        p.x > -eps && p.y > -eps && p.z > -eps && p.x < size.x + eps && p.y < size.y + eps && p.z < size.z + eps;
    // Both tests are needed: on a box of side 10, the point (10, 50, 3) lies in the plane of a
    // side but outside the box, and (5, 5, 5) is inside but on no side.
    const bool onSide = std::abs(p.x) < eps || std::abs(p.y) < eps || std::abs(p.z) < eps ||
                        std::abs(p.x - size.x) < eps || std::abs(p.y - size.y) < eps || std::abs(p.z - size.z) < eps;
    return inside && onSide;
}

} // namespace

TEST(FinishMesh, WithoutUsableItemsThePlainMeshIsShown) {
    const auto box = PrintShapes::box({}, {10, 10, 10});
    const Mesh plain = PrintShapes::meshOf(*box);
    // A depth of NaN or a drop at infinity gives no usable height, so such an item is dropped
    // without a note, as if the list were empty.
    auto broken = textured(TexturePattern::dots, std::numeric_limits<double>::quiet_NaN(), {});
    auto farDrop = rippled({{std::numeric_limits<double>::infinity(), 0, 0}}, {});
    const std::vector<FinishMesh::Item> cases[] = {{}, {broken}, {farDrop}};
    for (const auto& items : cases) {
        const auto result = FinishMesh::mesh(plain, items, *box);
        EXPECT_EQ(result.mesh, plain);
        EXPECT_TRUE(result.notes.empty());
    }
    // A mesh that cannot be welded is shown as it is.
    Mesh damaged = plain;
    // Valid indices end at positions.size() - 1, so this one points just past the last vertex.
    damaged.indices[0] = uint32_t(damaged.positions.size());
    // The finish itself is usable here, so only the mesh can be the reason that nothing changes.
    EXPECT_EQ(FinishMesh::mesh(damaged, {textured(TexturePattern::dots, 1, {})}, *box).mesh, damaged);
}

TEST(FinishMesh, FlatFinishesRefineWithoutMovingPoints) {
    const Vec3 size{10, 10, 10};
    const auto box = PrintShapes::box({}, size);
    const Mesh plain = PrintShapes::meshOf(*box);
    // A depth of 0 and an empty list of drops are valid finishes of height zero. Unlike the NaN
    // depth above they still refine the mesh, so the triangle count must grow while each point
    // stays on the box.
    const std::vector<FinishMesh::Item> cases[] = {{textured(TexturePattern::dots, 0, {topFace(*box)})},
                                                   {rippled({}, {})}};
    for (const auto& items : cases) {
        const auto result = FinishMesh::mesh(plain, items, *box);
        EXPECT_GT(triangles(result.mesh), 100 * triangles(plain));
        EXPECT_EQ(result.mesh.faceCount(), plain.faceCount());
        for (const Vec3f& p : result.mesh.positions) EXPECT_TRUE(onBox(p, size));
        EXPECT_EQ(result.mesh.edgePoints, plain.edgePoints);
    }
}

TEST(FinishMesh, OneFaceFadesInFromItsOutline) {
    const Vec3 size{20, 20, 5};
    const auto box = PrintShapes::box({}, size);
    const Mesh plain = PrintShapes::meshOf(*box);
    const int64_t top = topFace(*box);
    const auto item = textured(TexturePattern::knurlDiamond, 0.6, {top});
    const auto result = FinishMesh::mesh(plain, {item}, *box);
    const auto mapper = TextureMapper::make(*box, item.finish.get<SurfaceTexture>());
    // Width of the strip along the outline in which the texture grows from nothing to its full
    // height.
    const double margin = 1;
    int full = 0;
    for (uint32_t i = 3 * result.mesh.faceTriangleStart[top]; i < 3 * result.mesh.faceTriangleStart[top + 1]; ++i) {
        const Vec3f p = result.mesh.positions[result.mesh.indices[i]];
        // Distance to the nearest of the four sides: the point (3, 18) on this 20 by 20 face gives
        // min(3, 18, 17, 2) = 2.
        const double toBorder = std::min({double(p.x), double(p.y), size.x - p.x, size.y - p.y});
        // The outline must stay at the height of the untouched side faces, or the mesh would open
        // up along it.
        if (toBorder < 1e-4) {
            EXPECT_FLOAT_EQ(p.z, 5);
        }
        if (toBorder >= margin) {
            // The mapper is asked at z = 5, on the plain face, because the pattern is read there
            // and not at the raised point. Its height is a fraction that is scaled by the depth of
            // 0.6.
            EXPECT_NEAR(p.z - 5, 0.6 * mapper.height(top, {p.x, p.y, 5}, {0, 0, 1}), 1e-5);
            ++full;
        }
        EXPECT_LE(p.z, 5.6 + 1e-5);
        EXPECT_GE(p.z, 5 - 1e-5);
    }
    // Makes sure the comparison above really ran. Corners are counted, so a vertex shared by
    // several triangles counts several times.
    EXPECT_GT(full, 1000);
    // The other faces only gain the splits along the top's outline.
    for (int f = 0; f < plain.faceCount(); ++f) {
        if (f == top) continue;
        for (uint32_t i = 3 * result.mesh.faceTriangleStart[f]; i < 3 * result.mesh.faceTriangleStart[f + 1]; ++i)
            EXPECT_TRUE(onBox(result.mesh.positions[result.mesh.indices[i]], size));
    }
}

// The fade belongs to borders between finished and unfinished faces. With all faces finished there
// is no such border, so the box edges must move too.
TEST(FinishMesh, AClosedBodyFinishedAllOverHasNoFade) {
    const auto box = PrintShapes::box({}, {6, 6, 6});
    const Mesh plain = PrintShapes::meshOf(*box);
    const auto result = FinishMesh::mesh(plain, {textured(TexturePattern::stone, 0.5, {})}, *box);
    // The drawn edges follow the surface, which rises right up to them.
    double moved = 0;
    // Points are compared by position in the list, so finishing has to keep the number and order
    // of the edge points.
    for (std::size_t i = 0; i < plain.edgePoints.size(); ++i) {
        const Vec3f a = plain.edgePoints[i], b = result.mesh.edgePoints[i];
        moved = std::max(moved, double(std::hypot(a.x - b.x, a.y - b.y, a.z - b.z)));
    }
    EXPECT_GT(moved, 0.05);
}

TEST(FinishMesh, RipplesOfSeveralItemsAddUp) {
    const auto box = PrintShapes::box({}, {20, 20, 5});
    const Mesh plain = PrintShapes::meshOf(*box);
    const int64_t top = topFace(*box);
    const auto item = rippled({{10, 10, 5}}, {top});
    const auto once = FinishMesh::mesh(plain, {item}, *box);
    const auto twice = FinishMesh::mesh(plain, {item, item}, *box);
    // The loop uses one vertex index for both meshes, so it must stop here if they were refined
    // differently.
    ASSERT_EQ(once.mesh.positions.size(), twice.mesh.positions.size());
    const SurfaceWaves& waves = item.finish.get<SurfaceWaves>();
    int checked = 0;
    for (uint32_t i = 3 * once.mesh.faceTriangleStart[top]; i < 3 * once.mesh.faceTriangleStart[top + 1]; ++i) {
        const uint32_t v = once.mesh.indices[i];
        const Vec3f p = once.mesh.positions[v];
        const double toBorder = std::min({double(p.x), double(p.y), 20.0 - p.x, 20.0 - p.y});
        if (toBorder < 0.01) continue;
        // On a flat face the ripple is measured straight from the drop.
        EXPECT_NEAR(p.z - 5, waves.height(std::hypot(p.x - 10, p.y - 10)), 1e-5);
        // Heights add up: a vertex lifted by 0.2 with one item must be lifted by 0.4 with two.
        EXPECT_NEAR(twice.mesh.positions[v].z - 5, 2 * (p.z - 5), 1e-5);
        ++checked;
    }
    EXPECT_GT(checked, 1000);
}

TEST(FinishMesh, LargeFinishesAreShownLessFinely) {
    struct Case {
        double side;
        bool coarser;
    };
    // Cut into right triangles with 0.12 mm legs, 0.0072 mm² each, the top of side 100 needs about
    // 1.39 million and that of side 70 about 0.68 million. They lie on either side of the 1.2
    // million checked below.
    for (const Case c : {Case{100, true}, Case{70, false}}) {
        const auto box = PrintShapes::box({}, {c.side, c.side, 2});
        auto item = textured(TexturePattern::ribs, 0, {topFace(*box)});
        // The depth of 0 plays no part in the count; the scale sets how fine the mesh has to be.
        std::get<SurfaceTexture>(item.finish.value).scale = 0.5; // a target edge of 0.12 mm
        const auto result = FinishMesh::mesh(PrintShapes::meshOf(*box), {item}, *box);
        EXPECT_EQ(result.notes.size(), c.coarser ? 1u : 0u) << c.side;
        if (c.coarser) {
            EXPECT_EQ(result.notes[0],
                      "The finish is shown less finely (a body this big would need too many triangles).");
        }
        EXPECT_LE(triangles(result.mesh), 1'200'001u);
    }
}

// Points added in the middle of a flat triangle lie inside the cylinder and must first be moved
// out to it. The middle of a chord spanning 10 degrees is at 5 · cos 5° = 4.981, which would fail
// the lower limit on r.
TEST(FinishMesh, RoundFacesRiseFromTheirTrueSurface) {
    const auto cylinder = TolvaKernel::Kernel::cylinder(5, 4, TolvaKernel::Plane::xy());
    const Mesh plain = PrintShapes::meshOf(*cylinder);
    const auto result = FinishMesh::mesh(plain, {textured(TexturePattern::knurlDiamond, 0.5, {})}, *cylinder);
    int side = -1;
    for (int f = 0; f < cylinder->faceCount(); ++f)
        if (cylinder->cylinder(f)) side = f;
    ASSERT_GE(side, 0);
    const Mesh& m = result.mesh;
    double highest = 0;
    for (uint32_t i = 3 * m.faceTriangleStart[side]; i < 3 * m.faceTriangleStart[side + 1]; ++i) {
        const Vec3f p = m.positions[m.indices[i]];
        const double r = std::hypot(p.x, p.y);
        EXPECT_GE(r, 5 - 1e-4);
        EXPECT_LE(r, 5.5 + 1e-4);
        highest = std::max(highest, r);
    }
    // Shows that the pattern comes close to its full depth of 0.5 and is not merely within the
    // limits.
    EXPECT_GT(highest, 5.4);
    // The end faces rise outwards along their own normals, so the height of 4 may grow by 0.5 at
    // each end.
    for (const Vec3f& p : m.positions) {
        EXPECT_GE(p.z, -0.5 - 1e-4);
        EXPECT_LE(p.z, 4.5 + 1e-4);
    }
}
