/*
 * Applies steps to a state and checks what each leaves behind: its status, its resolved operation
 * and anchors, and bodies that stay untouched when it fails. Failures come from a fillet service
 * that throws what the test wants, or from steps with bad inputs; applying a step turns them into
 * a status message instead of letting the exception out. The anchor test calls Regenerator::apply
 * directly on an existing state, so what an earlier apply of the same step recorded matters there.
 */
#include <gtest/gtest.h>

#include "core/model/DocumentError.h"
#include "core/regen/Anchors.h"
#include "kernel/core/KernelError.h"
#include "RegenFixtures.h"

using namespace TolvaCore;
using namespace TolvaCore::RegenFixtures;
using namespace TolvaKernel;

namespace {

// A box, then a fillet whose kernel call the test replaces.
struct FilletCase {
    Project project;
    Feature box, fillet;
};

FilletCase filletOfBox() {
    // The fillet is filled in afterwards because it needs the id given to the box.
    FilletCase c{Project{}, makeStep(box({10, 10, 10})), {}};
    c.fillet = makeStep(FeatureOperation::fillet({c.box.id, {0}, 1}));
    c.project.features = {c.box, c.fillet};
    return c;
}

std::string filletMessage(std::function<ShapeRef(const Shape&, const std::vector<int>&, double)> fillet) {
    RegenServices services = RegenServices::standard();
    services.fillet = std::move(fillet);
    FilletCase c = filletOfBox();
    return message(run(c.project, services), c.fillet);
}

} // namespace

TEST(TimelineStep, SuppressedStepsBuildNothing) {
    Feature plate = makeStep(box({10, 10, 10}));
    plate.suppressed = true;
    // The anchor names a body that does not exist; a suppressed step must not record it.
    plate.anchors = std::vector<Anchor>{{Anchor::Kind::face, UUID::random(), 0, {}, {0, 0, 1}, 1}};
    Project project;
    project.features = {plate};
    const auto state = run(project);
    EXPECT_EQ(state.status.at(plate.id), FeatureStatus::suppressed());
    EXPECT_TRUE(state.order.empty());
    EXPECT_FALSE(state.anchors.contains(plate.id));
    EXPECT_FALSE(state.resolved.contains(plate.id));
}

TEST(TimelineStep, FailuresAreWordedByTheirKind) {
    struct Case {
        std::function<ShapeRef(const Shape&, const std::vector<int>&, double)> fillet;
        std::string expected;
    };
    // The text of an input error, a Failure or a DocumentError is shown as it is, while that of an
    // error inside the kernel is replaced by advice. An exception with no text and a thrown int,
    // which has no what(), both end in the general sentence.
    const Case cases[] = {
        {[](auto&, auto&, double) -> ShapeRef {
             throw KernelError(KernelError::Kind::kernel, "BRep: StdFail_NotDone");
         },
         "This shape could not be built with these inputs. Try other sizes, or check that the pieces do not cut "
         "through themselves."},
        {[](auto&, auto&, double) -> ShapeRef {
             throw KernelError(KernelError::Kind::input, "The mesh has no triangles");
         },
         "The mesh has no triangles"},
        {[](auto&, auto&, double) -> ShapeRef { throw Regenerator::Failure("The sketch was deleted."); },
         "The sketch was deleted."},
        {[](auto&, auto&, double) -> ShapeRef { throw DocumentError("A step can make at most 65,535 parts."); },
         "A step can make at most 65,535 parts."},
        {[](auto&, auto&, double) -> ShapeRef { throw std::runtime_error(""); }, "This step could not be built."},
        {[](auto&, auto&, double) -> ShapeRef { throw 7; }, "This step could not be built."},
    };
    for (const Case& c : cases) EXPECT_EQ(filletMessage(c.fillet), c.expected);
}

TEST(TimelineStep, AnchorsMoveAReferenceToItsFaceAndRecordTheResolvedOperation) {
    Feature outline = makeStep(rectangle({0, 0}, {20, 10}));
    Feature plate = makeStep(extrude(outline.id, 4));
    Project project;
    project.features = {outline, plate};
    auto state = run(project);
    ShapeRef shape = state.shape(plate.id);
    // An extruded rectangle's top is its face 5; the anchor was measured when it was face 3.
    ASSERT_EQ(faceFacing(*shape, {0, 0, 1}), 5);
    Anchor anchor = Anchors::measure(Sketch{PlaneRef::face(plate.id, 5), {}}, state.shapes).at(0);
    // Gives the anchor the old number while it keeps the measured geometry of face 5.
    anchor.index = 3;
    Feature sketch = makeStep(Sketch{PlaneRef::face(plate.id, 3), {}});
    sketch.anchors = std::vector<Anchor>{anchor};
    project.features.push_back(sketch);
    // Continues from the state after the plate instead of running the project again.
    Regenerator::apply(sketch, project, state);
    EXPECT_EQ(state.status.at(sketch.id), FeatureStatus::ok());
    EXPECT_EQ(state.planes.at(sketch.id), *shape->plane(5));
    ASSERT_TRUE(state.resolved.contains(sketch.id));
    // The step itself still says face 3; the operation with face 5 is only recorded beside it in
    // the state.
    EXPECT_EQ(state.resolved.at(sketch.id).get<Sketch>().plane, PlaneRef::face(plate.id, 5));
    EXPECT_EQ(state.anchors.at(sketch.id).at(0).index, 5);

    // Anchors that still fit record no resolved operation.
    anchor.index = 5;
    sketch.operation = Sketch{PlaneRef::face(plate.id, 5), {}};
    sketch.anchors = std::vector<Anchor>{anchor};
    // Applied to the same state under the same id, so the operation recorded by the first apply
    // must be removed, not just left unwritten.
    Regenerator::apply(sketch, project, state);
    EXPECT_FALSE(state.resolved.contains(sketch.id));
}

TEST(TimelineStep, FaceAnchorsSkipFacesTheShapeLacks) {
    ShapeRef shape = Kernel::box({1, 2, 3}, Plane::xy());
    const auto anchors = Regenerator::faceAnchors({0, 9, -1, 5}, *shape, UUID{});
    // A box has faces 0 to 5: 9 and -1 are dropped, and the rest keep their order.
    ASSERT_EQ(anchors.size(), 2u);
    EXPECT_EQ(anchors[0].index, 0);
    EXPECT_EQ(anchors[1].index, 5);
}

TEST(TimelineStep, AFailingStepChangesNoBody) {
    // A pattern that joins its first body's copies before it finds the second body gone.
    Feature a = makeStep(box({5, 5, 5}));
    // Never added to the project, so its id names no body.
    Feature missing = makeStep(box({5, 5, 5}));
    BodyPattern pattern;
    pattern.bodies = {a.id, missing.id};
    pattern.count1 = 2;
    Feature step = makeStep(pattern);
    Project project;
    project.features = {a, step};
    const auto state = run(project);
    EXPECT_EQ(message(state, step), "A body to pattern no longer exists.");
    // 5 × 5 × 5 = 125 is the single box, as it was before the pattern step began.
    EXPECT_NEAR(state.shape(a.id)->volume(), 125, 1e-9);
}

TEST(TimelineStep, NumbersThatAreNotFiniteFailBeforeTheKernel) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    Feature plate = makeStep(box({nan, 5, 5}));
    Feature sketch = makeStep(circle({0, 0}, inf));
    Feature far = makeStep(box({5, 5, 5}, {}, PlaneRef::standard(StandardPlane::xy, nan)));
    Project project;
    project.features = {plate, sketch, far};
    const auto state = run(project);
    // The steps hold their bad numbers in different places, a size, a radius and a plane's offset,
    // and each must fail by itself.
    for (const Feature& f : project.features)
        EXPECT_EQ(message(state, f), "This step holds a value that is not a finite number.");
    EXPECT_TRUE(state.shapes.empty());
}
