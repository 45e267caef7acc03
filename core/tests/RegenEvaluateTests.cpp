/*
 * Runs one Regenerator over a project that changes between evaluations and checks what it builds
 * again. lastApplied() gives the number of steps the latest evaluation ran, and equal meshes show
 * that a body was carried over. Edits within a test build on one another, because each count
 * depends on the states kept by the evaluation before. Where real geometry would get in the way,
 * services such as placeCopies, finishMesh and fillet are replaced by lambdas that return fixed
 * results or record their calls.
 */
#include <gtest/gtest.h>

#include "kernel/modelling/Booleans.h"
#include "RegenFixtures.h"

using namespace TolvaCore;
using namespace TolvaCore::RegenFixtures;
using namespace TolvaKernel;

namespace {

// Five boxes side by side.
Project fiveBoxes() {
    Project project;
    // Box i spans x = 10i to 10i + 5, so the third covers 20 to 25 and a gap of 5 keeps neighbours
    // apart.
    for (int i = 0; i < 5; ++i)
        project.features.push_back(makeStep(box({5, 5, 5}, {10.0 * i, 0}), "Box " + std::to_string(i + 1)));
    return project;
}

// The box with its face on the +x side cut away by a slanted plane (2x + z = 20).
ShapeRef slantedOffX(const Shape& shape) {
    // The plane meets the block at x = 10 where z = 0 and at x = 5 where z = 10. On a 10 mm cube
    // that removes the whole +x face, while the top keeps x = 0 to 5 and the +y side keeps a part.
    const Vec3 n = normalize(Vec3{2, 0, 1}), across{0, 1, 0};
    const Vec3 up = cross(n, across);
    ShapeRef tool = Kernel::box({100, 100, 100}, Plane::make(Vec3{10, -50, 0} - up * 50, n, across));
    return Kernel::boolean(shape, *tool, BooleanOp::cut);
}

} // namespace

TEST(Regenerator, TheSampleBuildsOneBracket) {
    const Project sample = Project::sample();
    Regenerator regenerator;
    const RegenResult result = regenerator.evaluate(sample);
    ASSERT_EQ(result.status.size(), 7u);
    for (const Feature& f : sample.features) EXPECT_EQ(result.status.at(f.id), FeatureStatus::ok()) << f.name;
    ASSERT_EQ(result.bodies.size(), 1u);
    // A body is known by the id of the step that made it, here the second, whatever later steps do
    // to it.
    EXPECT_EQ(result.bodies[0].id, sample.features[1].id);
    EXPECT_EQ(sample.features[1].name, "Plate");
    EXPECT_EQ(result.sketchRegions.at(sample.features[2].id).size(), 4u);
    EXPECT_EQ(result.bodies[0].finishKey, 0u);
    EXPECT_FALSE(result.bodies[0].mesh->indices.empty());
}

TEST(Regenerator, RebuildsOnlyFromTheFirstChangedStep) {
    Project project = fiveBoxes();
    Regenerator regenerator;
    const RegenResult first = regenerator.evaluate(project);
    EXPECT_EQ(regenerator.lastApplied(), 5);
    EXPECT_EQ(first.bodies.size(), 5u);

    const RegenResult again = regenerator.evaluate(project);
    EXPECT_EQ(regenerator.lastApplied(), 0);
    ASSERT_EQ(again.bodies.size(), 5u);
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(again.bodies[i].mesh, first.bodies[i].mesh);

    // A step's name is only shown: renamed, it builds nothing again.
    project.features[2].name = "Renamed";
    const RegenResult renamed = regenerator.evaluate(project);
    EXPECT_EQ(regenerator.lastApplied(), 0);
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(renamed.bodies[i].mesh, first.bodies[i].mesh);

    project.features[2].operation = box({5, 5, 6}, {20, 0});
    regenerator.evaluate(project);
    // Boxes 3, 4 and 5 run again: a change at index 2 drops the kept states from there on, even
    // for steps that do not touch box 3.
    EXPECT_EQ(regenerator.lastApplied(), 3);

    project.rollback = 3;
    const RegenResult rolled = regenerator.evaluate(project);
    // Rolling back only needs the state kept after step 3. The two steps beyond it still get a
    // status, so at() finds them.
    EXPECT_EQ(regenerator.lastApplied(), 0);
    EXPECT_EQ(rolled.bodies.size(), 3u);
    EXPECT_EQ(rolled.status.at(project.features[3].id), FeatureStatus::suppressed());
    EXPECT_EQ(rolled.status.at(project.features[4].id), FeatureStatus::suppressed());
    EXPECT_EQ(rolled.bodies[0].mesh, first.bodies[0].mesh);

    project.rollback.reset();
    regenerator.evaluate(project);
    // Steps 4 and 5 run again though they are unchanged: their states were not kept through the
    // rollback.
    EXPECT_EQ(regenerator.lastApplied(), 2);

    project.rollback = 0;
    const RegenResult none = regenerator.evaluate(project);
    EXPECT_TRUE(none.bodies.empty());
    EXPECT_EQ(none.status.size(), 5u);
    EXPECT_EQ(Regenerator().evaluate(Project{}).status.size(), 0u);
}

TEST(Regenerator, TheStatesOfALongTimelineShareItsBodies) {
    // A state is kept for every step: were each a whole copy, each body would be held once for
    // every later step, and the memory would grow with the square of the steps.
    constexpr int steps = 300, edited = 150, rolledBackTo = 10;
    Project project;
    for (int i = 0; i < steps; ++i) project.features.push_back(makeStep(box({1, 1, 1}, {2.0 * i, 0})));
    Regenerator regenerator;
    const RegenResult first = regenerator.evaluate(project);
    ASSERT_EQ(first.bodies.size(), size_t(steps));
    // The first body belongs to all 300 states and the last to one. Equal use counts show that the
    // states share what holds a body; with whole copies the first would be counted 299 times more.
    EXPECT_EQ(first.bodies.front().shape.use_count(), first.bodies.back().shape.use_count());

    // The states kept stay as their steps left them while later ones change.
    project.features[edited].operation = box({1, 3, 1}, {2.0 * edited, 0});
    const RegenResult edit = regenerator.evaluate(project);
    EXPECT_EQ(regenerator.lastApplied(), steps - edited);
    EXPECT_EQ(edit.bodies[edited - 1].mesh, first.bodies[edited - 1].mesh);
    EXPECT_NEAR(edit.bodies[edited].shape->volume(), 3, 1e-9);
    project.rollback = rolledBackTo;
    EXPECT_EQ(regenerator.evaluate(project).bodies.size(), size_t(rolledBackTo));
    project.rollback.reset();
    const RegenResult again = regenerator.evaluate(project);
    // The rollback left ten states, so the other 290 steps run again. The edited box must come
    // back with its new depth, volume 1 × 3 × 1 = 3.
    EXPECT_EQ(regenerator.lastApplied(), steps - rolledBackTo);
    ASSERT_EQ(again.bodies.size(), size_t(steps));
    EXPECT_EQ(again.bodies[rolledBackTo - 1].mesh, first.bodies[rolledBackTo - 1].mesh);
    EXPECT_NEAR(again.bodies[edited].shape->volume(), 3, 1e-9);
}

TEST(Regenerator, SmartObjectsAndFitsRebuildFromTheStepsThatUseThem) {
    RegenServices services = RegenServices::standard();
    // This lambda returns the same unit cube whatever the source says, so only the count of
    // applied steps can reveal that a changed source was noticed.
    services.placeCopies = [](const PlaceCopies&, const SmartObject&, const auto&, const auto&) {
        return Kernel::box({1, 1, 1}, Plane::make({0, 20, 0}, {0, 0, 1}, {1, 0, 0}));
    };
    Project project = fiveBoxes();
    const SmartObject knob{UUID::random(), "Knob", "box 1 1 1"};
    project.smartObjects = std::vector<SmartObject>{knob};
    project.features[3] = makeStep(PlaceCopies::make(knob.id, {}), "Copies");
    Regenerator regenerator(services);
    EXPECT_EQ(regenerator.evaluate(project).status.at(project.features[3].id), FeatureStatus::ok());

    (*project.smartObjects)[0].source = "box 2 2 2";
    regenerator.evaluate(project);
    // Step 4 uses the object, so it and step 5 after it run again.
    EXPECT_EQ(regenerator.lastApplied(), 2);

    // No step uses a fit: a new fit offset rebuilds nothing; a hole with a fit rebuilds from there.
    project.fit = FitSettings{0.1};
    regenerator.evaluate(project);
    EXPECT_EQ(regenerator.lastApplied(), 0);
    Hole hole = Hole::make(PlaneRef::standard(StandardPlane::xy, 5), {{42, 2}});
    hole.fit = Fit::slide;
    project.features.push_back(makeStep(hole, "Hole"));
    // This evaluation builds the added hole, so the count after the next fit change holds only
    // what the fit caused: the hole itself, the last step.
    regenerator.evaluate(project);
    project.fit = FitSettings{0.2};
    regenerator.evaluate(project);
    EXPECT_EQ(regenerator.lastApplied(), 1);
}

TEST(Regenerator, FinishesFollowTheirFacesAndSayWhenSomeAreGone) {
    // One entry per call to finishMesh, so its size counts the meshings. The lambda refers to it,
    // so it has to outlive the regenerator and is declared first.
    std::vector<std::vector<FinishMesh::Item>> meshed;
    RegenServices services = RegenServices::standard();
    services.finishMesh = [&meshed](const Shape&, const std::vector<FinishMesh::Item>& items, const Mesh& plain) {
        meshed.push_back(items);
        return RegenServices::FinishedMesh{plain, {}};
    };
    // Ignores the edges and radius it is given, so the fillet step here takes away exactly one of
    // the three textured faces.
    services.fillet = [](const Shape& shape, const std::vector<int>&, double) { return slantedOffX(shape); };

    Project project;
    const Feature block = makeStep(box({10, 10, 10}));
    project.features = {block};
    ShapeRef shape = run(project).shape(block.id);
    SurfaceTexture texture;
    texture.body = block.id;
    texture.faces = {faceFacing(*shape, {0, 0, 1}), faceFacing(*shape, {1, 0, 0}), faceFacing(*shape, {0, 1, 0})};
    const Feature textured = makeStep(texture);
    project.features.push_back(textured);

    Regenerator regenerator(services);
    RegenResult result = regenerator.evaluate(project);
    EXPECT_EQ(result.status.at(textured.id), FeatureStatus::ok());
    ASSERT_EQ(meshed.size(), 1u);
    EXPECT_EQ(meshed[0][0].faces.size(), 3u);
    EXPECT_TRUE(result.finished.contains(block.id));
    // A body with a finish has an odd key here, which cannot equal the 0 of a body without one.
    EXPECT_EQ(result.bodies[0].finishKey % 2, 1u);

    // The same items on the same shape reuse the finish mesh.
    regenerator.evaluate(project);
    EXPECT_EQ(meshed.size(), 1u);

    project.features.push_back(makeStep(FeatureOperation::fillet({block.id, {0}, 1})));
    result = regenerator.evaluate(project);
    // The texture step comes before the fillet and did not change, yet its status does: finishes
    // are matched with the body's final shape, where the +x face is gone.
    EXPECT_EQ(result.status.at(textured.id), FeatureStatus::warning("Some of its faces are gone after later steps."));
    ASSERT_EQ(meshed.size(), 2u);
    EXPECT_EQ(meshed[1][0].faces.size(), 2u);

    // A finish none of whose faces are left is not shown at all (it would cover every face).
    texture.faces = {faceFacing(*shape, {1, 0, 0})};
    project.features[1].operation = texture;
    result = regenerator.evaluate(project);
    EXPECT_EQ(meshed.size(), 2u);
    EXPECT_FALSE(result.finished.contains(block.id));
    EXPECT_EQ(result.bodies[0].finishKey, 0u);
    EXPECT_EQ(result.status.at(project.features[1].id),
              FeatureStatus::warning("Some of its faces are gone after later steps."));
}

TEST(Regenerator, FinishNotesWarnOnTheLastFinishOfTheBody) {
    RegenServices services = RegenServices::standard();
    services.finishMesh = [](const Shape&, const std::vector<FinishMesh::Item>&, const Mesh& plain) {
        return RegenServices::FinishedMesh{plain, {"Shown less finely.", "Really."}};
    };
    Project project;
    const Feature block = makeStep(box({10, 10, 10}));
    SurfaceWaves waves;
    waves.body = block.id;
    waves.drops = {{5, 5, 10}};
    const Feature first = makeStep(waves), second = makeStep(waves);
    project.features = {block, first, second};
    const RegenResult result = Regenerator(services).evaluate(project);
    EXPECT_EQ(result.status.at(first.id), FeatureStatus::ok());
    // Meshing the body gives both notes at once; they are joined by a space and put on the second
    // finish, leaving the first at ok.
    EXPECT_EQ(result.status.at(second.id), FeatureStatus::warning("Shown less finely. Really."));
}
