/*
 * Checks how triangle meshes become solids, from the single repair steps up to the whole build.
 * The early tests run welding, repair and orientation alone on small bodies and inspect the arrays
 * they change in place; the later ones send meshes or float soups through Kernel::solid and
 * Kernel::sewSolid and compare volumes, counts or the text of a thrown KernelError. Much of the
 * input comes from one box builder, and the expected numbers rest on its fixed corner order and
 * outward winding.
 */
#include "kernel/core/GeometryInternal.h"
#include "kernel/core/KernelError.h"
#include "kernel/modelling/MeshRepair.h"
#include "kernel/modelling/MeshSolid.h"
#include "ModellingFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

using namespace TolvaKernel;
using TolvaKernel::testing::failure;

namespace {

// An axis-aligned box as 8 points and 12 outward triangles.
Body boxBody(Vec3 lo, Vec3 hi) {
    Body b;
    // The bits of i pick the corner: bit 0 chooses x, bit 1 y and bit 2 z, so point 5 (binary 101)
    // is (hi.x, lo.y, hi.z).
    for (int i = 0; i < 8; ++i) b.points.push_back({i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z});
    // Two triangles per side, in the order low z, high z, low y, high y, low x, high x. Tests that
    // group or cut off triangles by position depend on this order.
    b.tris = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
              2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    return b;
}

// The same box as a triangle soup of nine floats per triangle.
std::vector<float> boxSoup(Vec3 lo, Vec3 hi) {
    const Body b = boxBody(lo, hi);
    std::vector<float> soup;
    // Corners are written out per triangle, so the 8 points become 36 separate corners (108
    // floats) with no sharing left; only welding can join them again.
    for (std::uint32_t i : b.tris) {
        const Vec3 p = b.points[i];
        soup.insert(soup.end(), {float(p.x), float(p.y), float(p.z)});
    }
    return soup;
}

} // namespace

TEST(Welding, MergesIntoTheFirstKeptPointWithinTolerance) {
    struct Case {
        std::vector<Vec3> points;
        double tolerance;
        std::size_t kept;
    };
    const Case cases[] = {
        {{{0, 0, 0}, {0.5, 0, 0}}, 1, 1},
        {{{0, 0, 0}, {1.5, 0, 0}}, 1, 2},
        {{{0, 0, 0}, {0.9, 0, 0}, {1.8, 0, 0}}, 1, 2}, // a chain welds only to its first kept point
        {{{0, 0, 0}, {0, 0, 0}, {1e-13, 0, 0}}, 0, 2}, // tolerance 0: exact duplicates only
        {{{0, 0, 0}, {1, 0, 0}}, 1, 1},                // the tolerance itself counts
    };
    for (const Case& c : cases) {
        Body b;
        b.points = c.points;
        weldPoints(b, c.tolerance);
        EXPECT_EQ(b.points.size(), c.kept);
        // The kept point stays exactly where it was; merged points are not averaged into it.
        EXPECT_EQ(b.points[0], c.points[0]);
    }
}

TEST(Welding, DropsCollapsedTrianglesWithTheirFaceNumbers) {
    Body b;
    b.points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1e-9, 0, 0}, {2, 2, 0}};
    b.tris = {0, 1, 2, 0, 3, 4, 1, 4, 2};
    b.triFace = {7, 8, 9};
    // Point 3 merges into point 0, which turns triangle (0, 3, 4) into (0, 0, 4) and drops it
    // together with its face number 8. Old point 4 moves up to index 3, so (1, 4, 2) becomes (1,
    // 3, 2).
    weldPoints(b, 1e-6);
    EXPECT_EQ(b.tris, (std::vector<std::uint32_t>{0, 1, 2, 1, 3, 2}));
    EXPECT_EQ(b.triFace, (std::vector<std::uint32_t>{7, 9}));
}

TEST(MeshRepair, CancelsTheWallBetweenGluedSolidsButKeepsSameWindingCopies) {
    Body glued = boxBody({0, 0, 0}, {1, 1, 1});
    // Both boxes cut the wall at x = 1 along the same diagonal, so its two triangles occur twice
    // with opposite windings. Removing both pairs leaves 24 - 4 = 20. No weldPoints call comes
    // first, so the four wall corners are still stored twice when repairMesh gets them.
    glued.append(boxBody({1, 0, 0}, {2, 1, 1}));
    repairMesh(glued);
    const Topology t = Topology::make(glued);
    EXPECT_EQ(glued.triangleCount(), 20u);
    ASSERT_EQ(t.components.size(), 1u);
    EXPECT_TRUE(t.componentClosed[0]);
    EXPECT_NEAR(signedVolume(glued.points, glued.tris), 2, 1e-12);

    Body twice;
    twice.points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    // The second triangle is the first one rotated, not reversed: it faces the same way, so the
    // two must not cancel.
    twice.tris = {0, 1, 2, 1, 2, 0};
    repairMesh(twice);
    EXPECT_EQ(twice.triangleCount(), 2u);
}

TEST(MeshRepair, SplitsTJunctions) {
    // One big square meets two half squares along x = 1: the big one's edge runs past (1,1,0).
    Body b;
    b.points = {{0, 0, 0}, {1, 0, 0}, {1, 2, 0}, {0, 2, 0}, {1, 1, 0}, {2, 0, 0}, {2, 2, 0}};
    b.tris = {0, 1, 2, 0, 2, 3, 1, 5, 4, 5, 6, 4, 4, 6, 2};
    repairMesh(b);
    std::vector<int> uses(b.points.size(), 0);
    // Point 4 starts as a corner of three triangles, all on the right side. Splitting triangle (0,
    // 1, 2) there raises the triangle count from 5 to 6. The check at index 4 needs repairMesh to
    // leave that point's index alone.
    for (std::uint32_t i : b.tris) ++uses[i];
    EXPECT_EQ(b.triangleCount(), 6u);
    EXPECT_GE(uses[4], 4); // the junction vertex is now a corner of the left side too
}

TEST(MeshRepair, SeparatesCubesSharingAnEdge) {
    Body b = boxBody({0, 0, 0}, {1, 1, 1});
    b.append(boxBody({1, 1, 0}, {2, 2, 1}));
    // Welding joins the ends of the common edge at x = 1, y = 1, so four triangles meet on it.
    // Without this step the cubes would already be separate by index and the test would prove
    // nothing.
    weldPoints(b, 1e-9);
    repairMesh(b);
    const Topology t = Topology::make(b);
    EXPECT_TRUE(t.manifold);
    ASSERT_EQ(t.components.size(), 2u);
    EXPECT_TRUE(t.componentClosed[0] && t.componentClosed[1]);
}

TEST(Orientation, GivesOneOutwardWinding) {
    // A fixed seed gives the same flips on every run, so a failing round can be repeated.
    std::mt19937 random(7);
    for (int round = 0; round < 20; ++round) {
        Body b = boxBody({0, 0, 0}, {2, 3, 4});
        for (std::size_t t = 0; t < b.triangleCount(); ++t)
            if (random() % 2) std::swap(b.tris[3 * t + 1], b.tris[3 * t + 2]);
        orientTriangles(b);
        // The sign matters: triangles that all agree but face inward would give -24. The point
        // comparison below shows that only the indices may change.
        EXPECT_NEAR(signedVolume(b.points, b.tris), 24, 1e-12);
        EXPECT_EQ(b.points, boxBody({0, 0, 0}, {2, 3, 4}).points);
    }
    Body empty;
    // Two indices make no whole triangle, and there are no points for them either; the call must
    // return without touching them.
    empty.tris = {0, 1};
    orientTriangles(empty);
    EXPECT_EQ(empty.tris, (std::vector<std::uint32_t>{0, 1}));
}

TEST(MeshSolid, RefusesWhatIsNotACleanClosedSolid) {
    Body sheets; // three sheets on the edge (0,0,0)-(0,0,1)
    sheets.points = {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {-1, -1, 0}};
    // All three triangles use edge 0-1. The sheets are open as well, so this case also fixes which
    // of the two messages is reported.
    sheets.tris = {0, 1, 2, 1, 0, 3, 0, 1, 4};
    const double nan = std::nan("");
    struct Case {
        const char* name;
        std::function<void()> call;
        const char* message;
    };
    // Empty input gets a different message from each overload: indexed points count as not closed,
    // a float soup as having no triangles. Eight floats fall short of the nine that one triangle
    // takes, and nine zeros give a triangle whose corners all coincide.
    const Case cases[] = {
        {"nothing", [] { Kernel::solid(std::vector<Vec3>{}, {}); }, "The mesh is not closed (it has holes)"},
        {"one triangle", [] { Kernel::solid(std::vector<float>(9, 0.f)); }, "The mesh is not closed (it has holes)"},
        {"eight floats", [] { Kernel::solid(std::vector<float>(8, 1.f)); }, "The mesh has no triangles"},
        {"no floats", [] { Kernel::solid(std::vector<float>{}); }, "The mesh has no triangles"},
        {"index past the end",
         [] {
             Kernel::solid({{0, 0, 0}}, {0, 0, 1});
         },
         "The mesh data is damaged"},
        {"partial triangle",
         [] {
             Kernel::solid({{0, 0, 0}}, {0, 0});
         },
         "The mesh data is damaged"},
        {"NaN vertex",
         [&] {
             Kernel::solid({{nan, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2});
         },
         "The mesh data is damaged"},
        {"infinite float",
         [] {
             auto s = boxSoup({0, 0, 0}, {1, 1, 1});
             // Element 4 is the y of the first triangle's second corner; one bad value among 108
             // is enough to refuse the mesh.
             s[4] = INFINITY;
             Kernel::solid(s);
         },
         "The mesh data is damaged"},
        {"three sheets", [&] { Kernel::solid(sheets.points, sheets.tris); },
         "The mesh is not a clean solid (some edges are shared by more than two triangles)"},
    };
    for (const Case& c : cases) EXPECT_EQ(failure(c.call), c.message) << c.name;
}

TEST(MeshSolid, CubeSoupBecomesASixFacedSolid) {
    // The 36 loose corners have to weld back to 8 points, and the 12 triangles have to be gathered
    // in pairs into six planes.
    const ShapeRef cube = Kernel::solid(boxSoup({0, 0, 0}, {10, 10, 10}));
    EXPECT_EQ(cube->body().points.size(), 8u);
    EXPECT_EQ(cube->body().triangleCount(), 12u);
    ASSERT_EQ(cube->faceCount(), 6);
    for (const Face& f : cube->body().faces) EXPECT_TRUE(f.surface.is<Plane>());
    EXPECT_NEAR(cube->volume(), 1000, 1e-9);
    EXPECT_EQ(cube->solidCount(), 1);
}

TEST(MeshSolid, TurnsInsideOutShellsAndKeepsCavities) {
    Body inward = boxBody({0, 0, 0}, {2, 2, 2});
    reverseWinding(inward.tris);
    EXPECT_NEAR(Kernel::solid(inward.points, inward.tris)->volume(), 8, 1e-12);

    // A hollow box whose cavity faces into itself keeps the cavity; given every shell inside out,
    // the outer one turns outward and the cavity inward again.
    Body hollow = boxBody({0, 0, 0}, {4, 4, 4});
    Body cavity = boxBody({1, 1, 1}, {3, 3, 3});
    // Reversed, the inner box faces into the hollow, which is what makes its 2 x 2 x 2 = 8 count
    // as removed from 64.
    reverseWinding(cavity.tris);
    hollow.append(cavity);
    EXPECT_NEAR(Kernel::solid(hollow.points, hollow.tris)->volume(), 64 - 8, 1e-9);
    reverseWinding(hollow.tris);
    const ShapeRef turned = Kernel::solid(hollow.points, hollow.tris);
    EXPECT_NEAR(turned->volume(), 64 - 8, 1e-9);
    // A cavity belongs to the solid around it and is not counted as one of its own.
    EXPECT_EQ(turned->solidCount(), 1);

    Body apart = boxBody({0, 0, 0}, {1, 1, 1});
    apart.append(boxBody({3, 0, 0}, {4, 1, 1}));
    const ShapeRef two = Kernel::solid(apart.points, apart.tris);
    EXPECT_EQ(two->solidCount(), 2);
    EXPECT_EQ(two->faceCount(), 12);

    Body edge = boxBody({0, 0, 0}, {1, 1, 1});
    edge.append(boxBody({1, 1, 0}, {2, 2, 1}));
    // After welding, four triangles share one edge. Unlike the three sheets that are refused
    // above, this input can be parted into two closed cubes, so it is accepted.
    weldPoints(edge, 1e-9);
    const ShapeRef split = Kernel::solid(edge.points, edge.tris);
    EXPECT_TRUE(split->isValid());
    EXPECT_EQ(split->solidCount(), 2);
}

TEST(MeshSolid, KnownPlaneFacesGiveTheRecognisedSolid) {
    // boxBody's triangles come in pairs, one pair per face.
    const auto pairs = [](size_t triangles) {
        // Triangles 0 and 1 get group 0, 2 and 3 group 1, and so on; 24 triangles of the hollow
        // box give groups 0 to 11.
        std::vector<std::uint32_t> groups;
        for (size_t t = 0; t < triangles; ++t) groups.push_back(std::uint32_t(t / 2));
        return groups;
    };
    const Body box = boxBody({0, 0, 0}, {2, 3, 4});
    Body inward = box;
    reverseWinding(inward.tris);
    Body hollow = boxBody({0, 0, 0}, {4, 4, 4});
    Body cavity = boxBody({1, 1, 1}, {3, 3, 3});
    reverseWinding(cavity.tris);
    hollow.append(cavity);
    Body open = box;
    // 30 indices keep 10 triangles, which removes the high x side and leaves a hole.
    open.tris.resize(30);
    struct Case {
        const char* name;
        Body body;
        std::vector<std::uint32_t> groups;
    };
    const Case cases[] = {
        {"box", box, pairs(12)},
        {"inside out", inward, pairs(12)},
        {"with a cavity", hollow, pairs(24)},
        {"groups that are not flat", box, std::vector<std::uint32_t>(12, 0)},
        {"groups of the wrong length", box, pairs(11)},
        {"open", open, pairs(10)},
    };
    for (const Case& c : cases) {
        // Every case is built without and with groups, and the outcomes must match, down to the
        // error text. Wrong groups, such as one group for the whole box or 11 entries for 12
        // triangles, therefore may not change the result.
        const auto recognised = [&] { return Kernel::solid(c.body.points, c.body.tris); };
        const auto known = [&] { return Kernel::solid(c.body.points, c.body.tris, c.groups); };
        const std::string failed = failure(recognised);
        EXPECT_EQ(failure(known), failed) << c.name;
        // Bodies are compared only when the build succeeds; otherwise the calls would throw out of
        // the test.
        if (failed.empty()) {
            EXPECT_EQ(known()->body(), recognised()->body()) << c.name;
        }
    }
}

TEST(MeshSolid, SoupsWeldAtTheirOwnScale) {
    // Corners 1e-4 apart at 250 mm weld (tolerance 2.5e-4); the same gap near the origin does not.
    auto soup = boxSoup({0, 0, 0}, {250, 250, 250});
    // Only one of the three copies of the corner at the origin moves, so if it fails to weld, the
    // surface tears open there.
    soup[0] += 1e-4f;
    EXPECT_EQ(Kernel::solid(soup)->body().points.size(), 8u);
    auto small = boxSoup({0, 0, 0}, {1, 1, 1});
    small[0] += 1e-4f;
    EXPECT_EQ(failure([&] { Kernel::solid(small); }), "The mesh is not closed (it has holes)");
}

TEST(MeshSolid, SewingWeldsOpenSurfacesAndOrientsClosedShells) {
    Body open;
    open.points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    // The triangles meet along (1,0,0)-(0,1,0), but each has its own copies of those two points.
    // Sewing takes 6 points to 4, and the result is still a sheet, hence no solid.
    open.tris = {0, 1, 2, 3, 4, 5};
    open.triFace = {0, 0};
    open.faces = {Face{Surface::plane(Plane::xy())}};
    const ShapeRef sewn = Kernel::sewSolid(*Shape::make(open), 1e-6);
    EXPECT_EQ(sewn->body().points.size(), 4u);
    EXPECT_EQ(sewn->solidCount(), 0);

    Body shell = boxBody({0, 0, 0}, {1, 1, 1});
    reverseWinding(shell.tris);
    // All 12 triangles belong to the single mesh face. Sewing turns the shell outward but keeps
    // that one face instead of finding six planes.
    shell.triFace.assign(12, 0);
    shell.faces = {Face{Surface::mesh()}};
    const ShapeRef closed = Kernel::sewSolid(*Shape::make(shell), 1e-6);
    EXPECT_NEAR(closed->volume(), 1, 1e-12);
    EXPECT_EQ(closed->faceCount(), 1);
}
