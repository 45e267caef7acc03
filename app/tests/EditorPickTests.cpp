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
        mesh->edgeStart.push_back(std::uint32_t(mesh->edgePoints.size()));
    }
    return mesh;
}

/// Edges only, no triangles.
std::shared_ptr<const Mesh> wire(std::vector<Vec3f> edge) {
    auto mesh = std::make_shared<Mesh>();
    mesh->edgePoints = std::move(edge);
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

const Vec2 centre{400, 300};

} // namespace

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
    const auto low = body(square(0, 50)), high = body(square(10, 50)), twin = body(square(10, 50));
    PickScene scene({low, high, twin});
    EXPECT_EQ(scene.pickAt(centre), Pick::face(high.id, 0));
}

TEST(EditorPick, HiddenBodiesAreNeverPicked) {
    const auto hidden = body(square(10, 50, {{{0, -40, 10}, {0, 40, 10}}})), shown = body(square(0, 50));
    PickScene scene({hidden, shown});
    scene.editor->project.modify([&](TolvaCore::Project& p) { p.bodies[hidden.id].hidden = true; });
    EXPECT_EQ(scene.pickAt(scene.view({0, 0})), Pick::face(shown.id, 0));
}

TEST(EditorPick, MeshWithoutFacesGivesNoFace) {
    auto faceless = std::make_shared<Mesh>(*square(10, 50));
    faceless->faceTriangleStart.clear();
    const auto near = body(faceless), far = body(square(0, 50));
    PickScene scene({near, far});
    EXPECT_EQ(scene.pickAt(centre), Pick::face(far.id, 0));
}

TEST(EditorPick, EdgesBehindTheEyeAreNeverPicked) {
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
    const double hit = rayTriangleHit(face->positions, face->indices, ray.origin, ray.direction)->distance;
    const double limit = hit * 1.02 + 0.5;
    struct Case {
        double depth;
        bool edgeWins;
    };
    for (const Case c : {Case{limit - 1e-4, true}, Case{hit + 2.6, false}, Case{hit - 1, true}}) {
        const float z = float(ray.origin.z - c.depth);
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
