/*
 * Checks how ScriptGeometry turns words such as "top", "inside" or "vertical" into faces and edges
 * of a built shape, and how it reuses work between lookups. Shapes come from small scripts through
 * shapeOf, or from leaningPrism where an exact slant is needed. The word lookups are static and
 * need just a shape; the last test keeps one ScriptGeometry alive while the project changes,
 * because what it has already built lives in that object.
 */
#include "core/script/ScriptGeometry.h"
#include "core/script/ScriptRunner.h"
#include "core/tests/RegenFixtures.h"
#include "kernel/core/Kernel.h"
#include "kernel/modelling/Booleans.h"
#include "kernel/modelling/ExtrudeRevolve.h"
#include "kernel/modelling/PlanarFace.h"
#include "kernel/modelling/Primitives.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace TolvaCore;
using namespace TolvaKernel;
using RegenFixtures::faceFacing;

namespace {

// The ShapeRef is used after the project and the geometry here are gone, so it has to keep the
// shape alive by itself.
ShapeRef shapeOf(std::string_view script) {
    const Project p = ScriptRunner::run(script);
    ScriptGeometry geometry;
    return geometry.shape(p.features.front().id, p); // the body the later steps join or cut
}

// A unit square pushed 10 mm along a direction whose z component is `z`, so its four side edges
// lean by that much.
ShapeRef leaningPrism(double z) {
    const Vec2 c[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    std::vector<Segment> loop;
    // The modulo joins the last corner back to the first, which closes the loop.
    for (int i = 0; i < 4; ++i) loop.push_back(Segment::line(c[i], c[(i + 1) % 4]));
    const ShapeRef square = Kernel::face(Plane::xy(), {loop});
    // The direction has length 1 for z between -1 and 1; outside that range the square root is not
    // a number.
    return Kernel::extrude(*square, {std::sqrt(1 - z * z), 0, z}, 10, false);
}

} // namespace

TEST(ScriptGeometry, FlatFaceWordsTakeTheFarthestFace) {
    const ShapeRef plain = shapeOf("box 10, 10, 10");
    for (const Vec3 d : {Vec3{0, 0, 1}, Vec3{0, 0, -1}, Vec3{0, -1, 0}, Vec3{0, 1, 0}, Vec3{-1, 0, 0}, Vec3{1, 0, 0}}) {
        // Each direction has a single nonzero component, so the order of these tests does not
        // matter.
        const char* word = d.z > 0   ? "top"
                           : d.z < 0 ? "bottom"
                           : d.y < 0 ? "front"
                           : d.y > 0 ? "back"
                           : d.x < 0 ? "left"
                                     : "right";
        EXPECT_EQ(ScriptGeometry::face(word, *plain), faceFacing(*plain, d)) << word;
    }
    // An unknown word gives no face instead of failing.
    EXPECT_EQ(ScriptGeometry::face("up", *plain), std::nullopt);
    // The boss's top stands higher than the box's, though the box's is larger.
    const ShapeRef boss = shapeOf("b = box 20, 20, 10\nbox 4, 4, 5 on xy offset 10 at (8, 8) join into b");
    const auto top = ScriptGeometry::face("top", *boss);
    ASSERT_TRUE(top);
    // The boss starts at 10 and is 5 high, so its top is at 15 with an area of 4 * 4 = 16. The
    // box's remaining top, 400 - 16 = 384, is larger but lower.
    EXPECT_NEAR(boss->propsOfFace(*top)->centre.z, 15, 1e-9);
    EXPECT_NEAR(boss->propsOfFace(*top)->area, 16, 1e-9);
    // Two tops at one height: the larger wins.
    const ShapeRef steps = shapeOf("b = box 10, 10, 5\nbox 2, 2, 5 at (20, 0) join into b");
    // Both tops are at height 5; the areas are 10 * 10 = 100 and 2 * 2 = 4.
    EXPECT_NEAR(steps->propsOfFace(*ScriptGeometry::face("top", *steps))->area, 100, 1e-9);
}

TEST(ScriptGeometry, RoundFaceWordsTellHolesFromOutsides) {
    const ShapeRef rod = shapeOf("cylinder r 5 h 10");
    const auto side = ScriptGeometry::face("side", *rod);
    ASSERT_TRUE(side);
    EXPECT_TRUE(rod->cylinder(*side));
    EXPECT_EQ(ScriptGeometry::face("inside", *rod), std::nullopt);
    const ShapeRef plate = shapeOf("b = box 40, 20, 5\ncylinder r 2 h 5 at (10, 10) cut into b\n"
                                   "cylinder r 3 h 5 at (30, 10) cut into b");
    const auto hole = ScriptGeometry::face("inside", *plate);
    ASSERT_TRUE(hole);
    // The wall of the 3 mm hole is the larger, about 94 square mm against 63 for the 2 mm one, and
    // it is the one expected.
    EXPECT_NEAR(plate->cylinder(*hole)->radius, 3, 1e-6);
    EXPECT_EQ(ScriptGeometry::face("side", *plate), std::nullopt);
}

TEST(ScriptGeometry, EdgeWords) {
    const ShapeRef box = shapeOf("box 10, 10, 10");
    EXPECT_EQ(ScriptGeometry::edges("all", *box).size(), size_t(box->edgeCount()));
    EXPECT_EQ(ScriptGeometry::edges("vertical", *box).size(), 4u);
    for (const char* word : {"top", "bottom"}) {
        const auto edges = ScriptGeometry::edges(word, *box);
        ASSERT_EQ(edges.size(), 4u) << word;
        // The first letter tells the two words apart: top edges lie at height 10, bottom edges at
        // 0.
        for (int e : edges) EXPECT_NEAR(box->propsOfEdge(e)->middle.z, word[0] == 't' ? 10 : 0, 1e-9) << word;
    }
    // The limit for "vertical" lies between these two slants: 0.9995 is about 1.8 degrees off
    // upright and still counts, 0.999 is about 2.6 degrees and does not.
    EXPECT_EQ(ScriptGeometry::edges("vertical", *leaningPrism(0.9995)).size(), 4u);
    EXPECT_TRUE(ScriptGeometry::edges("vertical", *leaningPrism(0.999)).empty());
}

TEST(ScriptGeometry, BuildsEachAppendedStepOnce) {
    RegenServices services = RegenServices::standard();
    int fillets = 0;
    // Counts the call, then hands it to a fresh set of standard services. Calling services.fillet
    // here would enter this same function again without end.
    services.fillet = [&](const Shape& shape, const std::vector<int>& edges, double radius) {
        ++fillets;
        return RegenServices::standard().fillet(shape, edges, radius);
    };
    // The runner is not given the counting services, so the count covers the work of geometry
    // alone.
    Project p = ScriptRunner::run("b = box 10, 10, 10\nfillet b edges 1 r 1");
    const UUID body = p.features[0].id;
    ScriptGeometry geometry(services);
    // The words just label the rounds. Each round looks up the same body and then appends a
    // sphere, so the next lookup meets a project one step longer and should build only that step.
    for (const char* word : {"top", "bottom", "left", "right", "front"}) {
        ASSERT_TRUE(geometry.shape(body, p)) << word;
        p.append(Primitive{{Primitive::Kind::Sphere{1}}, PlaneRef::standard(StandardPlane::xy), {30, 0}});
    }
    EXPECT_EQ(fillets, 1);
    // A changed earlier step is built again from the start.
    p.update(p.features[1].id, [](Feature& f) { f.operation.get<Fillet>().value = 2; });
    EXPECT_TRUE(geometry.shape(body, p));
    EXPECT_EQ(fillets, 2);
    // A step that failed leaves no shape.
    p.append(Primitive{{Primitive::Kind::Box{{0, 1, 1}}}, PlaneRef::standard(StandardPlane::xy), {}});
    EXPECT_EQ(geometry.shape(p.features.back().id, p), nullptr);
}
