// The inspector's in-place sections: each control writes the step's record changed in one value.
#include <gtest/gtest.h>

#include "app/panels/InPlaceSections.h"
#include "app/tests/EditorFixtures.h"

namespace Quarvel {
namespace {

using namespace TolvaCore;
using Kind = Primitive::Kind;

// Fixture around one extruded rectangle. The member order matters: editor is built from harness
// and r, so both must be declared before it.
struct InPlaceTest : ::testing::Test {
    Fixtures::Harness harness;
    Fixtures::ExtrudedRectangle r = Fixtures::ExtrudedRectangle::make();
    std::shared_ptr<Editor> editor = harness.make(r.project);
    // Counts the onChange calls. The handler ignores the project and the merge key, so only the
    // number of edits can be checked with it.
    int edits = 0;

    void SetUp() override {
        editor->onChange = [this](const Project&, MergeKey) { ++edits; };
    }
    // The id must name a step that has an in-place section, because the result is dereferenced
    // unchecked.
    InPlaceSection section(const UUID& id) { return *inPlaceSection(*editor, id); }
    template <class Row>
    const Row& row(const UUID& id, const std::string& title) {
        // The returned reference points into this static, which keeps the rows alive after the
        // call. There is one per Row type, and the next call with the same type overwrites it, so
        // a reference from an earlier call must not be used after that. Copy the row to hold it
        // longer.
        static InPlaceSection kept;
        kept = section(id);
        for (const InPlaceRow& each : kept.rows)
            if (const auto* found = std::get_if<Row>(&each); found && found->title == title) return *found;
        throw std::runtime_error("no row " + title);
    }
    template <class T>
    const T& record(const UUID& id) {
        return editor->project.get()[id]->operation.get<T>();
    }
    UUID add(FeatureOperation operation) {
        UUID id;
        // The lambda moves the operation and hands the new id out by reference, so it has to run
        // exactly once, before updateProject returns.
        editor->updateProject([&](Project& p) { id = p.append(std::move(operation)); });
        return id;
    }
};

TEST_F(InPlaceTest, FlipDirectionNegatesTheDistanceEachTimeAsOneEdit) {
    const ButtonRow& flip = row<ButtonRow>(r.extrude, "Flip Direction");
    flip.press();
    EXPECT_EQ(record<Extrude>(r.extrude).distance, -10);
    // The row is fetched anew, so this press starts from the stored -10 and brings back 10.
    row<ButtonRow>(r.extrude, "Flip Direction").press();
    EXPECT_EQ(record<Extrude>(r.extrude).distance, 10);
    // Checked before the Distance row is set, so the count covers just the two presses.
    EXPECT_EQ(edits, 2);
    // Distance takes a negative value as it is; the least value of the primitive sizes does not
    // apply here.
    row<ValueRow>(r.extrude, "Distance").set(-3);
    EXPECT_EQ(record<Extrude>(r.extrude).distance, -3);
}

TEST_F(InPlaceTest, AnotherProfileSketchKeepsThePickedPoints) {
    const UUID other = add(Sketch{PlaneRef::standard(StandardPlane::xz), {}});
    const PickerRow profile = row<PickerRow>(r.extrude, "Profile");
    // Option 0 is the sketch the extrude already uses, option 1 the one just added.
    EXPECT_EQ(profile.options.size(), 2u);
    EXPECT_EQ(profile.selected, 0);
    // A copy, so the comparison below is against the points from before the choice.
    const auto points = record<Extrude>(r.extrude).profiles;
    profile.choose(1);
    EXPECT_EQ(record<Extrude>(r.extrude).sketch, other);
    EXPECT_EQ(record<Extrude>(r.extrude).profiles, points);
}

TEST_F(InPlaceTest, TheRevolveAxisOffersTheSketchAxesAndItsLines) {
    Sketch sketch{PlaneRef::standard(StandardPlane::xy), {}};
    SketchEntity line = SketchEntity::make({SketchEntity::Geometry::Line{{0, 0}, {0, 5}}});
    SketchEntity guide = SketchEntity::make({SketchEntity::Geometry::Line{{1, 0}, {1, 5}}});
    guide.construction = true;
    sketch.entities = {line, guide, SketchEntity::make({SketchEntity::Geometry::Circle{{5, 5}, 1}})};
    const UUID sketchId = add(sketch);
    Revolve revolve;
    revolve.sketch = sketchId;
    revolve.axis = Revolve::Axis::world(2);
    revolve.angle = 360;
    const UUID id = add(revolve);
    const PickerRow axis = row<PickerRow>(id, "Axis");
    // Two sketch axes, then the plain line and the construction line. The circle adds no option.
    ASSERT_EQ(axis.options.size(), 4u);
    EXPECT_EQ(axis.options[2], "Line " + line.id.string().substr(0, 4));
    // The revolve turns about a world axis, which is not among the options, so none is selected.
    EXPECT_EQ(axis.selected, -1);
    axis.choose(1);
    EXPECT_EQ(record<Revolve>(id).axis, Revolve::Axis::sketchY());
    // No step has this id, so there are no lines to offer and just the two sketch axes remain.
    revolve.sketch = UUID::random();
    EXPECT_EQ(row<PickerRow>(add(revolve), "Axis").options.size(), 2u);
}

TEST_F(InPlaceTest, PrimitiveSizesKeepTheirLeastValue) {
    const UUID box = add(Primitive{Kind{Kind::Box{{10, 20, 30}}}, PlaneRef::standard(StandardPlane::xy), {}});
    row<ValueRow>(box, "Width").set(0);
    // The 0 is raised to 0.01, and the other two sizes stay as they were.
    EXPECT_EQ(std::get<Kind::Box>(record<Primitive>(box).kind.value).size, (TolvaKernel::Vec3{0.01, 20, 30}));
    const UUID cylinder = add(Primitive{Kind{Kind::Cylinder{5, 10}}, PlaneRef::standard(StandardPlane::xy), {}});
    row<ValueRow>(cylinder, "Diameter").set(0.01);
    // The row shows the diameter but the record holds the radius, and the limit is on the radius:
    // 0.01 would give 0.005, which is raised to 0.01, so the row then reads 0.02.
    EXPECT_EQ(std::get<Kind::Cylinder>(record<Primitive>(cylinder).kind.value).radius, 0.01);
    EXPECT_EQ(row<ValueRow>(cylinder, "Diameter").value, 0.02);
    const UUID coil = add(Primitive{Kind{Kind::Coil{5, 2, 3, 1}}, PlaneRef::standard(StandardPlane::xy), {}});
    row<ValueRow>(coil, "Turns").set(0.1);
    row<ValueRow>(coil, "Pitch").set(-2);
    const auto& turns = std::get<Kind::Coil>(record<Primitive>(coil).kind.value);
    // Turns have their own least value, 0.25, while a negative pitch is kept.
    EXPECT_EQ(turns.turns, 0.25);
    EXPECT_EQ(turns.pitch, -2);
    EXPECT_EQ(section(coil).header, "Coil");
    row<ValueRow>(coil, "Position X").set(-7);
    EXPECT_EQ(record<Primitive>(coil).position.x, -7);
}

TEST_F(InPlaceTest, EdgesComeOnlyFromTheTreatedBodySorted) {
    const UUID fillet = add(Fillet{{r.extrude, {4, 2}, 1}});
    const InPlaceSection shown = section(fillet);
    EXPECT_EQ(shown.header, "");
    EXPECT_FALSE(shown.mode);
    EXPECT_EQ(std::get<SummaryRow>(shown.rows[1]), (SummaryRow{"Edges", "2 on " + editor->bodyName(r.extrude)}));
    // Nothing is selected yet, so there are no edges to take.
    EXPECT_FALSE(row<ButtonRow>(fillet, "Use Selected Edges").enabled);

    editor->selection = Selection{Pick::edge(UUID::random(), 3)};
    const ButtonRow& foreign = row<ButtonRow>(fillet, "Use Selected Edges");
    EXPECT_TRUE(foreign.enabled);
    foreign.press();
    // An edge of another body is enough to enable the button, but pressing it leaves the stored
    // edges alone instead of emptying them.
    EXPECT_EQ(record<Fillet>(fillet).edges, (std::vector<int>{4, 2}));

    editor->selection = Selection{Pick::edge(r.extrude, 9), Pick::edge(r.extrude, 1), Pick::edge(UUID::random(), 3)};
    row<ButtonRow>(fillet, "Use Selected Edges").press();
    // Edge 3 belongs to another body and is dropped; 9 and 1 are stored in ascending order, not in
    // the order picked.
    EXPECT_EQ(record<Fillet>(fillet).edges, (std::vector<int>{1, 9}));
    EXPECT_EQ(record<Fillet>(fillet).body, r.extrude);
}

TEST_F(InPlaceTest, AnEdgeValueKeepsTheLeastSizeAndTheStepItsKind) {
    const UUID chamfer = add(Chamfer{{r.extrude, {0}, 1}});
    row<ValueRow>(chamfer, "Distance").set(-1);
    // Fillet and Chamfer are built from the same three values, so reading the record back as a
    // Chamfer also checks that the edit did not turn one into the other.
    EXPECT_EQ(record<Chamfer>(chamfer).value, 0.01);
}

} // namespace
} // namespace Quarvel
