/*
 * Checks which face, edge, sketch entity or region the editor chooses under a view position, and
 * what deleting or replacing picked sketch entities does. The model tests build small meshes by
 * hand, wrap them as bodies and put them in a PickScene, which hands its own result straight to
 * pick. The region test copies that result into the editor first, because hoverPick takes no
 * result of its own. Outcomes depend on distance in view points, depth along the camera ray and
 * list order. The last test regenerates a real block, so that kernel-built faces and edges are
 * picked too.
 */
#include "app/tests/EditorSketchFixture.h"

#include <gtest/gtest.h>

using namespace Quarvel;
using Fixtures::SketchEditor;
using TolvaCore::BodyResult;
using TolvaCore::RegenResult;
using TolvaCore::SketchEntity;
using TolvaKernel::Mesh;
using TolvaKernel::Vec2;
using TolvaKernel::Vec3;
using TolvaKernel::Vec3f;
using Geometry = SketchEntity::Geometry;

namespace {

/// A square face facing the camera at height z, 2 × half wide, and the given edge polylines.
std::shared_ptr<const Mesh> square(float z, float half, std::vector<std::vector<Vec3f>> edges = {}) {
    auto mesh = std::make_shared<Mesh>();
    mesh->positions = {{-half, -half, z}, {half, -half, z}, {half, half, z}, {-half, half, z}};
    mesh->indices = {0, 1, 2, 0, 2, 3};
    mesh->faceTriangleStart = {0, 2};
    mesh->edgeStart = {0};
    for (const auto& e : edges) {
        mesh->edgePoints.insert(mesh->edgePoints.end(), e.begin(), e.end());
        // The running total closes this edge and opens the next: one polyline of two points gives
        // {0, 2}, while no polylines leave {0}, which means no edges.
        mesh->edgeStart.push_back(std::uint32_t(mesh->edgePoints.size()));
    }
    return mesh;
}

/// Edges only, no triangles.
std::shared_ptr<const Mesh> wire(std::vector<Vec3f> edge) {
    auto mesh = std::make_shared<Mesh>();
    mesh->edgePoints = std::move(edge);
    // The count is read from the mesh, because the parameter has just been moved from.
    mesh->edgeStart = {0, std::uint32_t(mesh->edgePoints.size())};
    return mesh;
}

BodyResult body(std::shared_ptr<const Mesh> mesh) { return {UUID::random(), nullptr, std::move(mesh), 0}; }

/// An editor in model mode looking straight down at the given bodies.
struct PickScene : SketchEditor {
    RegenResult in;
    explicit PickScene(std::vector<BodyResult> bodies) {
        editor->mode = EditorMode::model();
        in.bodies = std::move(bodies);
    }
    std::optional<Pick> pickAt(Vec2 at, bool edges = true) const { return editor->pick(at, in, edges); }
};

// Under PickScene's camera the ray through this point runs straight down, so depth along it is a
// plain difference in z.
const Vec2 centre{400, 300};

} // namespace

// The reach is strict: 6.9 points away still takes the edge, 7.0 falls through to the face. At
// about 0.21 mm per point, {5, 5} lies some 83 mm left of the centre, beyond the square's 50 mm.
TEST(EditorPick, EdgeWithinSevenViewPoints) {
    const auto b = body(square(0, 50, {{{0, -40, 0}, {0, 40, 0}}}));
    PickScene scene({b});
    const Vec2 onEdge = scene.view({0, 0});
    EXPECT_EQ(scene.pickAt(onEdge + Vec2{6.9, 0}), Pick::edge(b.id, 0));
    EXPECT_EQ(scene.pickAt(onEdge + Vec2{7.0, 0}), Pick::face(b.id, 0));
    EXPECT_EQ(scene.pickAt(onEdge + Vec2{1, 0}, false), Pick::face(b.id, 0));
    EXPECT_EQ(scene.pickAt({5, 5}), std::nullopt);
}

TEST(EditorPick, NearestFaceAndFirstBodyOnTies) {
    // high and twin lie at the same depth, so only list order separates them. low is first in the
    // list yet loses, because depth counts before order.
    const auto low = body(square(0, 50)), high = body(square(10, 50)), twin = body(square(10, 50));
    PickScene scene({low, high, twin});
    EXPECT_EQ(scene.pickAt(centre), Pick::face(high.id, 0));
}

TEST(EditorPick, HiddenBodiesAreNeverPicked) {
    const auto hidden = body(square(10, 50, {{{0, -40, 10}, {0, 40, 10}}})), shown = body(square(0, 50));
    PickScene scene({hidden, shown});
    // Visibility is kept in the project under the body's id, so the hidden body is still in the
    // result given to pick. Its nearer face and edge must not block the shown face.
    scene.editor->project.modify([&](TolvaCore::Project& p) { p.bodies[hidden.id].hidden = true; });
    EXPECT_EQ(scene.pickAt(scene.view({0, 0})), Pick::face(shown.id, 0));
}

TEST(EditorPick, MeshWithoutFacesGivesNoFace) {
    // Copied because square returns a const mesh. The triangles stay, but without face offsets a
    // hit on them has no face index to report, so the body below must be found instead.
    auto faceless = std::make_shared<Mesh>(*square(10, 50));
    faceless->faceTriangleStart.clear();
    const auto near = body(faceless), far = body(square(0, 50));
    PickScene scene({near, far});
    EXPECT_EQ(scene.pickAt(centre), Pick::face(far.id, 0));
}

TEST(EditorPick, EdgesBehindTheEyeAreNeverPicked) {
    // This wire crosses the view axis above the eye. Projected without regard to the sign of its
    // depth, it would still land on the centre.
    const auto b = body(wire({{0, -40, 300}, {0, 40, 300}}));
    PickScene scene({b});
    EXPECT_EQ(scene.pickAt(centre), std::nullopt);
}

// With the face hit at about 100 mm, an edge whose nearest point lies at most 102.5 mm along the
// ray (2 % plus 0.5 mm behind) still wins; at 102.6 mm the face hides it.
TEST(EditorPick, EdgeAgainstTheFaceBehindIt) {
    PickScene probe({});
    const Ray ray = probe.editor->camera->ray(centre, probe.editor->viewSize);
    const float faceZ = float(ray.origin.z - 100);
    const auto face = square(faceZ, 50);
    // Mesh positions are floats, so the face is not exactly 100 mm away. Taking the limit from the
    // measured hit, about 100 * 1.02 + 0.5 = 102.5, keeps that rounding out of the comparison.
    const double hit = rayTriangleHit(face->positions, face->indices, ray.origin, ray.direction)->distance;
    const double limit = hit * 1.02 + 0.5;
    struct Case {
        double depth;
        bool edgeWins;
    };
    // The first depth stays 0.0001 mm inside the limit to leave room for rounding z to float. The
    // second passes the limit by about 0.1 mm, and the third lies in front of the face.
    for (const Case c : {Case{limit - 1e-4, true}, Case{hit + 2.6, false}, Case{hit - 1, true}}) {
        const float z = float(ray.origin.z - c.depth);
        // The face body is listed first, so an edge cannot win by list order. The wire's middle
        // lies on the ray, which puts its nearest point at the case's depth.
        const auto faceBody = body(face), edgeBody = body(wire({{-1, 0, z}, {1, 0, z}}));
        PickScene scene({faceBody, edgeBody});
        EXPECT_EQ(scene.pickAt(centre), c.edgeWins ? Pick::edge(edgeBody.id, 0) : Pick::face(faceBody.id, 0))
            << c.depth;
    }
}

TEST(EditorPick, PlanePoint) {
    SketchEditor s;
    const auto p = s.editor->planePoint(s.view({12, -7}));
    ASSERT_TRUE(p);
    EXPECT_NEAR(p->x, 12, 1e-9);
    EXPECT_NEAR(p->y, -7, 1e-9);

    Camera side = s.editor->camera;
    // Seen from -y the sketch plane is edge-on, so the ray through the centre has no single point
    // in common with it.
    side.rotation = Camera::rotationLookingFrom({0, -1, 0});
    s.editor->camera = side; // looking along the sketch plane
    EXPECT_EQ(s.editor->planePoint(centre), std::nullopt);

    s.editor->mode = EditorMode::model();
    EXPECT_EQ(s.editor->planePoint(centre), std::nullopt);
}

TEST(EditorPick, DeleteSelectionRemovesOnlySelectedEntities) {
    TolvaCore::Sketch start;
    start.entities = {SketchEntity::make(Geometry{Geometry::Point{{1, 1}}}),
                      SketchEntity::make(Geometry{Geometry::Point{{2, 2}}}),
                      SketchEntity::make(Geometry{Geometry::Point{{3, 3}}})};
    SketchEditor s(start);
    const Selection faces{Pick::face(UUID::random(), 0)};
    s.editor->selection = faces;
    s.editor->deleteSelection();
    EXPECT_EQ(s.edits, 0);
    EXPECT_EQ(s.editor->selection.get(), faces);

    // Two entities are picked out of order with a face between them. In model mode deleting does
    // nothing; back in the sketch both go in a single edit, and the whole selection is emptied,
    // the face included.
    s.editor->selection = Selection{Pick::sketchEntity(start.entities[2].id), Pick::face(UUID::random(), 0),
                                    Pick::sketchEntity(start.entities[0].id)};
    s.editor->mode = EditorMode::model();
    s.editor->deleteSelection();
    EXPECT_EQ(s.edits, 0);

    s.editor->mode = EditorMode::sketch(s.sketch);
    s.editor->deleteSelection();
    EXPECT_EQ(s.entities(), std::vector{start.entities[1]});
    EXPECT_EQ(s.edits, 1);
    EXPECT_TRUE(s.editor->selection->empty());
}

TEST(EditorPick, ReplaceSketchEntity) {
    TolvaCore::Sketch start;
    start.entities = {SketchEntity::make(Geometry{Geometry::Point{{1, 1}}})};
    SketchEditor s(start);
    SketchEntity edited = start.entities[0];
    edited.geometry = Geometry{Geometry::Circle{{0, 0}, 4}};
    edited.construction = true;
    s.editor->replaceSketchEntity(edited);
    EXPECT_EQ(s.entities(), std::vector{edited});
    s.editor->replaceSketchEntity(SketchEntity::make(Geometry{Geometry::Point{{9, 9}}}));
    EXPECT_EQ(s.edits, 1); // an unknown id changes nothing
}

// A sketch region under the pointer competes with the body pick: a face must lie more than
// 0.05 mm nearer along the ray, an edge always wins.
TEST(EditorHover, BodyAgainstSketchRegion) {
    const auto b = body(square(0, 50, {{{0, -40, 0}, {0, 40, 0}}}));
    const UUID sketch = UUID::random();
    const Pick region = Pick::region(sketch, 2);
    struct Case {
        const char* name;
        Vec2 at;
        std::optional<double> regionBehindFace; ///< mm along the ray
        std::optional<Pick> expected;
    };
    // Twenty points are about 4.2 mm here: outside the edge's reach of 7 points but still on the
    // face. With a margin of 0.05 mm, a region 0.06 mm behind the face loses and one 0.04 mm
    // behind wins.
    const Case cases[] = {
        {"no region", centre + Vec2{20, 0}, std::nullopt, Pick::face(b.id, 0)},
        {"face clearly nearer", centre + Vec2{20, 0}, 0.06, Pick::face(b.id, 0)},
        {"face not nearer by enough", centre + Vec2{20, 0}, 0.04, region},
        {"edge", centre, 10, Pick::edge(b.id, 0)},
        {"nothing but the region", {5, 5}, 0, region},
    };
    for (const Case& c : cases) {
        PickScene scene({b});
        scene.editor->result = scene.in;
        const Ray ray = scene.editor->camera->ray(c.at, scene.editor->viewSize);
        const auto face = rayTriangleHit(b.mesh->positions, b.mesh->indices, ray.origin, ray.direction);
        if (c.regionBehindFace)
            scene.harness.commands.region = RegionHit{sketch, 2, (face ? face->distance : 0) + *c.regionBehindFace};
        EXPECT_EQ(scene.editor->hoverPick(c.at), c.expected) << c.name;
        EXPECT_EQ(scene.harness.commands.regionSketches, std::nullopt) << c.name; // the default sketches
    }
}

TEST(EditorHover, InASketchEntitiesThenItsRegions) {
    TolvaCore::Sketch start;
    start.entities = {SketchEntity::make(Geometry{Geometry::Line{{0, 0}, {40, 0}}})};
    SketchEditor s(start);
    s.editor->tool = SketchTool::select;
    // This body lies 5 mm below the sketch and covers the positions tested, so the empty hover
    // further down shows that bodies are left out, not that none was there.
    s.editor->result.modify([](RegenResult& r) { r.bodies.push_back(body(square(-5, 50))); });
    s.harness.commands.region = RegionHit{s.sketch, 0, 100};
    EXPECT_EQ(s.editor->hoverPick(s.view({10, 0})), Pick::sketchEntity(start.entities[0].id));
    EXPECT_EQ(s.editor->hoverPick(s.view({10, 20})), Pick::region(s.sketch, 0));
    EXPECT_EQ(s.harness.commands.regionSketches, std::vector{s.sketch});
    s.harness.commands.region = std::nullopt;
    EXPECT_EQ(s.editor->hoverPick(s.view({10, 20})), std::nullopt); // bodies are not picked in a sketch

    s.editor->pointerMoved(s.view({10, 0}));
    EXPECT_EQ(s.editor->hover.get(), Pick::sketchEntity(start.entities[0].id));
    EXPECT_EQ(s.editor->cursor.get(), std::nullopt);
    // The pointer is over the same line as before, but a running command's own pick now takes its
    // place.
    s.editor->command = Command{};
    s.harness.commands.commandPick = Pick::originPlane(TolvaCore::StandardPlane::xz);
    s.editor->pointerMoved(s.view({10, 0}));
    EXPECT_EQ(s.editor->hover.get(), Pick::originPlane(TolvaCore::StandardPlane::xz));
}

TEST(EditorPick, TopFaceAndEdgeOfAnExtrudedBlock) {
    Fixtures::Harness harness;
    TolvaCore::Project project;
    TolvaCore::Sketch square;
    square.entities = TolvaCore::Sketch::rectangle({-20, -20}, {20, 20});
    const UUID sketch = project.append(square);
    TolvaCore::Extrude extrude;
    extrude.sketch = sketch;
    extrude.profiles = {{0, 0}};
    extrude.distance = 10;
    const UUID block = project.append(extrude);
    auto editor = harness.make(project);
    Camera above;
    above.distance = 200;
    above.rotation = Quat::identity();
    editor->camera = above;
    editor->regenerate();
    harness.finishRegeneration();
    const auto* built = editor->result->body(block);
    ASSERT_NE(built, nullptr);

    const auto face = editor->pick(centre, editor->result, true);
    ASSERT_TRUE(face && face->is<Pick::Face>());
    EXPECT_EQ(face->get<Pick::Face>().body, block);
    // The index came from the mesh and is used on the exact shape, so this also checks that both
    // number their faces alike.
    const auto plane = built->shape->plane(face->get<Pick::Face>().index);
    ASSERT_TRUE(plane);
    EXPECT_NEAR(plane->normal.z, 1, 1e-9);
    EXPECT_NEAR(plane->origin.z, 10, 1e-9);

    const Vec2 rim = *editor->camera->project({20, 0, 10}, editor->viewSize);
    // Just outside the rim: the bottom edge lies 7 points farther out in the view.
    const auto edge = editor->pick(rim + Vec2{2, 0}, editor->result, true);
    ASSERT_TRUE(edge && edge->is<Pick::Edge>());
    // Of the block's edges, only the top one on the +x side has x = 20 and z = 10 along its whole
    // length. Mesh points are floats, hence a wider tolerance than for the plane.
    for (const Vec3f& p : built->mesh->edgePolyline(edge->get<Pick::Edge>().index)) {
        EXPECT_NEAR(p.x, 20, 1e-4);
        EXPECT_NEAR(p.z, 10, 1e-4);
    }
}
