/*
 * Checks the fuse, cut and common operations at two levels: free functions on plain Body values,
 * and Kernel calls on Shape references, which add volume, validity, solid count and rank. Small
 * builders make unit cubes, and most tests place them so that the expected faces and volume can be
 * worked out by hand. Operands whose boxes keep apart are gathered by appending, while near or
 * overlapping ones are joined and must be closed solids. The later tests follow the result rank
 * from a single boolean through gathering and through operations built of several booleans.
 */
#include "kernel/modelling/Blends.h"
#include "kernel/modelling/Booleans.h"
#include "kernel/modelling/ExtrudeRevolve.h"
#include "kernel/modelling/PlanarFace.h"
#include "kernel/modelling/Primitives.h"
#include "kernel/modelling/Shells.h"

#include "ModellingFixtures.h"

#include <algorithm>
#include <cmath>
#include <functional>

using namespace TolvaKernel;
using TolvaKernel::testing::errorOf;
using TolvaKernel::testing::rectangle;

namespace {

// The corner is the one with the smallest coordinates: the box runs from it by size along x, y and
// z, so cube({1, 0, 0}) spans x from 1 to 2.
ShapeRef cube(Vec3 corner, double size = 1) {
    return Kernel::box({size, size, size}, Plane::make(corner, {0, 0, 1}, {1, 0, 0}));
}

// Gives the value expected when bodies are gathered without a boolean. Bodies are compared for
// equality, so the order matters: a comes first, then b.
Body appended(const Body& a, const Body& b) {
    Body result = a;
    result.append(b);
    return result;
}

/// A closed cube with a loose open triangle beside it.
Body cubeWithLoosePatch() {
    Body body = cube({0, 0, 0})->body();
    // Taken before the points are added, so that the new triangle's indices start at the first of
    // its own three points.
    const uint32_t base = uint32_t(body.points.size());
    body.points.insert(body.points.end(), {{5, 0, 0}, {6, 0, 0}, {5, 1, 0}});
    body.tris.insert(body.tris.end(), {base, base + 1, base + 2});
    // The patch is booked on the cube's face 0, which keeps one triFace entry for each triangle
    // without adding a face.
    body.triFace.push_back(0);
    return body;
}

} // namespace

TEST(Booleans, DisjointOperandsAreSettledWithoutTheEngine) {
    const Body a = cube({0, 0, 0})->body(), b = cube({3, 0, 0})->body();
    // The cubes span x from 0 to 1 and from 3 to 4. Equality with the operands shows that they
    // come back unchanged, with no vertices moved or renumbered.
    EXPECT_EQ(booleanBodies(a, b, BooleanOp::fuse), appended(a, b));
    EXPECT_EQ(booleanBodies(a, b, BooleanOp::cut), a);
    EXPECT_EQ(booleanBodies(a, b, BooleanOp::common), Body{});
    EXPECT_EQ(booleanBodies(a, Body{}, BooleanOp::fuse), a);
    EXPECT_EQ(booleanBodies(Body{}, b, BooleanOp::fuse), b);
    EXPECT_EQ(booleanBodies(a, Body{}, BooleanOp::cut), a);
    EXPECT_EQ(booleanBodies(a, Body{}, BooleanOp::common), Body{});
    const auto joined = Kernel::boolean(*cube({0, 0, 0}), *cube({3, 0, 0}), BooleanOp::fuse);
    // Six faces from each cube, with nothing merged between the two solids.
    EXPECT_EQ(joined->body().faces.size(), 12u);
    EXPECT_EQ(joined->solidCount(), 2);
}

TEST(Booleans, OperandsMustBeClosedSolids) {
    // A body holding one wire and no triangles, which is refused with another message than an open
    // face.
    Body path;
    path.wires.push_back(Wire{{Wire::Edge{{{0, 0, 0}, {1, 0, 0}}, Wire::Kind::line()}}});
    const Body solid = cube({0, 0, 0})->body();
    struct Case {
        Body a, b;
        const char* message;
    } cases[] = {
        {solid, path, "Booleans need solids, not paths"},
        {path, solid, "Booleans need solids, not paths"},
        {solid, cubeWithLoosePatch(), "Booleans need closed solids, not open faces"},
        {cubeWithLoosePatch(), solid, "Booleans need closed solids, not open faces"},
    };
    for (const auto& c : cases)
        for (const BooleanOp op : {BooleanOp::fuse, BooleanOp::cut, BooleanOp::common}) {
            // Each bad operand is tried on either side and with each operation, since the check
            // must not depend on which side is cut or kept.
            const KernelError e = errorOf([&] { booleanBodies(c.a, c.b, op); });
            EXPECT_EQ(e.kind, KernelError::Kind::input);
            EXPECT_EQ(e.message, c.message);
        }
    // The joining of a list makes the same checks as the two-body call, with the same messages.
    EXPECT_EQ(errorOf([&] {
                  fuseSolids({solid, cubeWithLoosePatch()});
              }).message,
              "Booleans need closed solids, not open faces");
    EXPECT_EQ(errorOf([&] { fuseSolids({path, solid}); }).message, "Booleans need solids, not paths");
    // One loose patch makes a body unfit for booleans but does not make it an open-face body, as a
    // closed cube is there too. An empty body is not one either.
    EXPECT_FALSE(isOpenFaceBody(cubeWithLoosePatch()));
    EXPECT_FALSE(isOpenFaceBody(Body{}));
}

TEST(Booleans, FuseAllGathersShapesThatKeepApart) {
    EXPECT_EQ(errorOf([] { Kernel::fuseAll({}); }).message, "Nothing to join.");
    const auto one = cube({0, 0, 0});
    // A single shape needs no joining and comes back as it was given.
    EXPECT_EQ(Kernel::fuseAll({one}), one);
    // The gap of 1e-5 is ten times the micron within which boxes count as overlapping, so the
    // cubes are appended and no boolean is run.
    const auto apart = cube({1 + 1e-5, 0, 0});
    const auto gathered = Kernel::fuseAll({one, apart});
    EXPECT_EQ(gathered->body(), appended(one->body(), apart->body()));
    EXPECT_EQ(Kernel::compound({one, apart})->body(), gathered->body());
    // Only the joining road checks for closed solids: a sheet 1e-5 away is gathered, 1e-7 away refused.
    const auto sheet = [](double gap) {
        // The plane faces along x with its own x direction along y, so the unit rectangle lies
        // opposite the cube's side at x = 1, at the given gap.
        return Kernel::face(Plane::make({1 + gap, 0, 0}, {1, 0, 0}, {0, 1, 0}), {rectangle({0, 0}, {1, 1})});
    };
    // Six cube faces and the sheet's one.
    EXPECT_EQ(Kernel::fuseAll({one, sheet(1e-5)})->body().faces.size(), 7u);
    EXPECT_EQ(errorOf([&] {
                  Kernel::fuseAll({one, sheet(1e-7)});
              }).message,
              "Booleans need closed solids, not open faces");
    EXPECT_EQ(Kernel::compound({})->body(), Body{});
    // Empty bodies in the list are passed over, which leaves one operand, and that comes back
    // unchanged.
    EXPECT_EQ(fuseSolids({Body{}, one->body(), Body{}}), one->body());
    EXPECT_EQ(fuseSolids({}), Body{});
}

TEST(Booleans, BoxesOverlapWithinAMicron) {
    const Body a = cube({0, 0, 0})->body();
    // The two gaps lie on either side of the micron: 5e-7 still counts as overlapping, 2e-6 does
    // not.
    EXPECT_TRUE(boxesOverlap({a, cube({1 + 5e-7, 0, 0})->body()}));
    EXPECT_FALSE(boxesOverlap({a, cube({1 + 2e-6, 0, 0})->body()}));
    EXPECT_FALSE(boxesOverlap({a, Body{}}));
    EXPECT_FALSE(boxesOverlap({a}));
    // The bounds of no points are turned inside out, with the minimum above the maximum, so an
    // empty box cannot be taken for a point at the origin.
    const Box empty = bounds({});
    EXPECT_GT(empty.min.x, empty.max.x);
}

TEST(Booleans, EngineResultFacesComeFromTheirSources) {
    const Body a = cube({0, 0, 0})->body();
    const Body b = Kernel::cylinder(1, 1, Plane::xy())->body();
    // Two triangles from a's face 5, one from b's cylinder, one from an unknown source.
    double xyz[] = {0, 0, 1, 1, 0, 1, 0, 1, 1, 1, 1, 1, 0, 0, 2, 1, 0, 2};
    uint32_t tris[] = {0, 1, 2, 1, 3, 2, 0, 4, 1, 1, 4, 5};
    // Read together with origin, one entry for each triangle: origin picks the operand and faceIDs
    // the face in it. The pairs are (5, a), (5, a), (0, b) and (9, b), and the last matches no
    // face of b.
    uint32_t faceIDs[] = {5, 5, 0, 9};
    uint32_t origin[] = {0, 0, 1, 1};
    const GeoMeshOut mesh{xyz, 6, tris, 4, faceIDs, origin};
    Body body = bodyFromGeoMesh(mesh, {&a, &b});
    ASSERT_EQ(body.faces.size(), 3u);
    // A known source hands its surface on, so a's side gives a plane and b's wall a cylinder. The
    // unmatched pair falls back to a mesh surface.
    EXPECT_TRUE(body.faces[0].surface.is<Plane>());
    EXPECT_TRUE(body.faces[1].surface.is<Surface::Cylinder>());
    EXPECT_TRUE(body.faces[2].surface.is<Surface::Mesh>());
    for (const Face& face : body.faces) EXPECT_FALSE(face.profile.has_value());
    // Triangles with the same source pair share one result face, and faces are numbered as their
    // pairs first appear: 0, 0, 1, 2.
    EXPECT_EQ(body.triFace, (std::vector<uint32_t>{0, 0, 1, 2}));

    // The triangle count decides: with none, the six points are not carried over and the body is
    // empty.
    const GeoMeshOut empty{xyz, 6, tris, 0, faceIDs, origin};
    EXPECT_EQ(bodyFromGeoMesh(empty, {&a, &b}), Body{});
}

TEST(Booleans, FlatLeftoversAreDroppedUnlessNothingElseRemains) {
    // A double-sided flat sheet: closed, but of zero volume.
    Body sheet;
    sheet.points = {{5, 0, 0}, {6, 0, 0}, {5, 1, 0}};
    // The same triangle wound both ways: each edge is used once in either direction, which closes
    // the sheet, and the two signed volumes cancel.
    sheet.tris = {0, 1, 2, 0, 2, 1};
    sheet.triFace = {0, 0};
    sheet.faces = {Face{Surface::mesh(), false, std::nullopt}};
    const Body solid = cube({0, 0, 0})->body();
    const Body both = appended(solid, sheet);
    const Body cleaned = dropSliverComponents(both);
    EXPECT_EQ(cleaned.tris.size(), solid.tris.size());
    // Only the triangles go. The face list keeps the sheet's entry, seven in all, so the triFace
    // numbers of the remaining triangles stay valid.
    EXPECT_EQ(cleaned.faces.size(), both.faces.size());
    EXPECT_EQ(dropSliverComponents(sheet), sheet);
    EXPECT_EQ(dropSliverComponents(appended(sheet, sheet)), appended(sheet, sheet));
}

TEST(Booleans, CubesSharingAFaceFuseIntoOneBlock) {
    const auto joined = Kernel::boolean(*cube({0, 0, 0}), *cube({1, 0, 0}), BooleanOp::fuse);
    // Of twelve faces the two that touch vanish, and the other ten leave six, because the four
    // pairs of coplanar sides are merged.
    EXPECT_EQ(joined->body().faces.size(), 6u);
    for (const Face& face : joined->body().faces) EXPECT_TRUE(face.surface.is<Plane>());
    EXPECT_NEAR(joined->volume(), 2, 1e-9);
    EXPECT_TRUE(joined->isValid());
    EXPECT_EQ(joined->solidCount(), 1);
}

TEST(Booleans, CylinderCutThroughABoxLeavesAFlippedWall) {
    const auto block = Kernel::box({20, 20, 20}, Plane::xy());
    // The tool runs from z = -5 to z = 25, past the block at both ends, so its caps do not
    // coincide with the block's top and bottom.
    const auto tool = Kernel::cylinder(5, 30, Plane::make({10, 10, -5}, {0, 0, 1}, {1, 0, 0}));
    const auto cut = Kernel::boolean(*block, *tool, BooleanOp::cut);
    const Body& body = cut->body();
    // The block's six sides and the wall of the hole.
    ASSERT_EQ(body.faces.size(), 7u);
    int cylinders = 0;
    for (const Face& face : body.faces) {
        EXPECT_FALSE(face.profile.has_value());
        if (!face.surface.is<Surface::Cylinder>()) continue;
        ++cylinders;
        // The wall of a hole faces the axis, opposite to the outward side of the tool's cylinder,
        // hence the flip.
        EXPECT_TRUE(face.flipped);
        EXPECT_EQ(face.surface.get<Surface::Cylinder>().radius, 5);
    }
    EXPECT_EQ(cylinders, 1);
    // The block is 20 of the tool's 30 high, so two thirds of the tool is removed. Its own
    // measured volume is used instead of pi times 25 times 30, so that the facets of the round
    // wall cancel out.
    EXPECT_NEAR(cut->volume(), 8000 - 20 * tool->volume() / 30, 1e-6);
    EXPECT_TRUE(cut->isValid());

    const auto kept = Kernel::boolean(*block, *tool, BooleanOp::common);
    // What is cut away and what is common make up the whole block between them.
    EXPECT_NEAR(kept->volume() + cut->volume(), 8000, 1e-6);
    EXPECT_EQ(kept->body().faces.size(), 3u);
}

TEST(Booleans, FuseAllJoinsShapesWithinAMicron) {
    const auto fused = Kernel::fuseAll({cube({0, 0, 0}), cube({1 + 1e-7, 0, 0}), cube({1.5, 0.5, 0.5})});
    // The second and third cubes overlap in a corner of side 0.5, which is the 0.125 taken from
    // the volume, and become one solid. The first, 1e-7 away from the second, goes through the
    // join but stays a solid of its own.
    EXPECT_EQ(fused->solidCount(), 2);
    EXPECT_TRUE(fused->isValid());
    EXPECT_NEAR(fused->volume(), 3 - 0.125, 1e-6);
}

TEST(Booleans, OverlappingRegionsExtrudeIntoOneSolid) {
    const auto a = Kernel::face(Plane::xy(), {rectangle({0, 0}, {10, 10})});
    const auto b = Kernel::face(Plane::xy(), {rectangle({5, 5}, {15, 15})});
    const auto solid = Kernel::extrude(*Kernel::compound({a, b}), {0, 0, 1}, 2, false);
    EXPECT_EQ(solid->solidCount(), 1);
    // Two squares of area 100 share a 5 by 5 corner, which must count once: 2 * 175 = 350.
    EXPECT_NEAR(solid->volume(), 2 * (200 - 25), 1e-9);
    // The outline of the joined squares has eight sides, and the two caps make ten.
    EXPECT_EQ(solid->body().faces.size(), 10u);
}

TEST(Booleans, MinkowskiSumGrowsByTheSecondBody) {
    // The second cube is centred on the origin, so each side moves out by 0.5: 0 to 2 becomes -0.5
    // to 2.5, and 3 cubed is 27.
    const Body grown = minkowskiBodies(cube({0, 0, 0}, 2)->body(), cube({-0.5, -0.5, -0.5})->body(), true);
    const auto shape = Shape::make(grown);
    EXPECT_NEAR(shape->volume(), 27, 1e-9);
    EXPECT_TRUE(shape->isValid());
    // With false the sides move inwards by the same 0.5, which leaves 0.5 to 1.5, a unit cube.
    const Body shrunk = minkowskiBodies(cube({0, 0, 0}, 2)->body(), cube({-0.5, -0.5, -0.5})->body(), false);
    EXPECT_NEAR(Shape::make(shrunk)->volume(), 1, 1e-9);
}

TEST(Booleans, EngineFailuresNameTheOperation) {
    // The broken cube overlaps the solid, so the call cannot be settled by boxes that keep apart.
    // Its triangles are untouched, so it still passes as closed and the bad vertex is met later.
    Body broken = cube({0.5, 0, 0})->body();
    broken.points[7].z = std::nan("");
    const Body solid = cube({0, 0, 0})->body();
    const std::string text = "The mesh has a vertex that is not a number";
    struct Case {
        BooleanOp op;
        std::string message;
    } cases[] = {{BooleanOp::fuse, "Join failed: " + text},
                 {BooleanOp::cut, "Cut failed: " + text},
                 {BooleanOp::common, "Intersect failed: " + text}};
    for (const auto& c : cases) {
        const KernelError e = errorOf([&] { booleanBodies(solid, broken, c.op); });
        // A failure inside the operation is of kind kernel, unlike the refused operands above,
        // which are of kind input.
        EXPECT_EQ(e.kind, KernelError::Kind::kernel);
        EXPECT_EQ(e.message, c.message);
    }
    EXPECT_EQ(errorOf([&] { fuseSolids({solid, broken}); }).message, "Join failed: " + text);
}

// A body whose one shell passes through itself: two cubes overlapping, welded at a corner.
Body throughItself() {
    Body body = appended(cube({0, 0, 0}, 2)->body(), cube({1, 1, 1}, 2)->body());
    // The search starts after the first cube's eight points, so the index found belongs to the
    // second cube.
    const auto corner = std::find(body.points.begin() + 8, body.points.end(), Vec3{1, 1, 1});
    EXPECT_NE(corner, body.points.end());
    for (uint32_t& v : body.tris)
        if (v == uint32_t(corner - body.points.begin())) v = 0; // pulled onto the first cube's corner
    return body;
}

// Such a body gives the engine a result it closes only by a repair: the shape that comes back
// says so, while a plain boolean's is sound.
TEST(Booleans, DegradedResultsCarryTheirRank) {
    // The leading colons are needed: the variable hides the function of the same name from its own
    // initializer on.
    const Body throughItself = ::throughItself();
    const Body bar = Kernel::box({2, 1, 1}, Plane::make({0.5, 0.5, 0.5}, {0, 0, 1}, {1, 0, 0}))->body();
    const auto joined = Kernel::boolean(*Shape::make(throughItself), *Shape::make(bar), BooleanOp::fuse);
    EXPECT_NE(joined->rank(), ResultRank::sound);
    // Starts as sound, so a call that left it alone would fail the comparison below.
    ResultRank rank = ResultRank::sound;
    booleanBodies(throughItself, bar, BooleanOp::fuse, &rank);
    EXPECT_EQ(rank, joined->rank());
    EXPECT_NE(Kernel::fuseAll({Shape::make(throughItself), Shape::make(bar)})->rank(), ResultRank::sound);
    // Gathered with a body apart from it, without a boolean, the degraded shape keeps its rank.
    EXPECT_EQ(Kernel::fuseAll({joined, cube({10, 0, 0})})->rank(), joined->rank());
    // The degraded shape comes second here and first above: its place in the list must not matter.
    EXPECT_EQ(Kernel::compound({cube({10, 0, 0}), joined})->rank(), joined->rank());

    EXPECT_EQ(Kernel::boolean(*cube({0, 0, 0}), *cube({0.5, 0.5, 0.5}), BooleanOp::cut)->rank(), ResultRank::sound);
    // The variable still holds the degraded rank, so this also shows that a sound result is
    // written over it.
    booleanBodies(cube({0, 0, 0})->body(), cube({0.5, 0.5, 0.5})->body(), BooleanOp::common, &rank);
    EXPECT_EQ(rank, ResultRank::sound);
}

// Fillets, chamfers, shells and Minkowski sums are made of several booleans: the shape they give
// ranks as the worst of them, so that a repair inside one is said on the step that asked for it.
TEST(Booleans, OperationsOfSeveralBooleansRankAsTheWorst) {
    const ShapeRef plain = cube({0, 0, 0}, 2), repaired = Shape::make(throughItself());
    // The upright edge at the origin, far from where the cubes overlap.
    auto edgeAtOrigin = [](const Shape& shape) {
        // Picks the first edge whose points all lie on the line x = 0, y = 0. The test for zero is
        // exact, which holds because the corners are placed there and not computed.
        const Topology& topology = shape.topology();
        for (std::size_t e = 0; e < topology.edges.size(); ++e)
            if (std::all_of(topology.edges[e].points.begin(), topology.edges[e].points.end(),
                            [](const Vec3& p) { return p.x == 0 && p.y == 0; }))
                return std::vector<int>{int(e)};
        ADD_FAILURE() << "no edge at the origin";
        return std::vector<int>{};
    };
    const Body ball = sphereBody(0.2, Plane::xy(), Tolerance::standard());
    auto grown = [&](const Shape& s) {
        // Starts as flawed, so the plain cube can only come out sound if the call sets the rank.
        ResultRank rank = ResultRank::flawed;
        Body body = minkowskiBodies(s.body(), ball, true, &rank);
        return Shape::make(std::move(body), rank);
    };
    const struct {
        const char* name;
        std::function<ShapeRef(const Shape&)> op;
        bool onRepaired; // a shell of the body passing through itself fails instead
    } cases[] = {{"fillet", [&](const Shape& s) { return Kernel::fillet(s, edgeAtOrigin(s), 0.2); }, true},
                 {"chamfer", [&](const Shape& s) { return Kernel::chamfer(s, edgeAtOrigin(s), 0.2); }, true},
                 {"Minkowski sum", grown, true},
                 {"shell", [](const Shape& s) { return Kernel::shell(s, {}, 0.2); }, false}};
    for (const auto& c : cases) {
        // The plain cube is the control: as each operation is sound on it, a lower rank below
        // comes from the body and not from the operation.
        EXPECT_EQ(c.op(*plain)->rank(), ResultRank::sound) << c.name;
        if (c.onRepaired) {
            EXPECT_NE(c.op(*repaired)->rank(), ResultRank::sound) << c.name;
        }
    }
}
