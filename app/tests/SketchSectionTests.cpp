// The inspector's sketch section: where the sketch lies, and the selected curve's exact values.
#include <gtest/gtest.h>

#include <cmath>

#include "app/panels/SketchSection.h"
#include "app/tests/EditorFixtures.h"

namespace Quarvel {
namespace {

using namespace TolvaCore;
using Geometry = SketchEntity::Geometry;

// Shared setup for reading and editing the inspector's rows. open makes a project with one sketch
// entity and selects it, field finds a row to edit, and stored reads what the edit left in the
// project. entity keeps the geometry as first made, so results have to come from stored.
struct SketchSectionTest : ::testing::Test {
    Fixtures::Harness harness;
    NumberStyle english;
    std::shared_ptr<Editor> editor;
    UUID sketch;
    SketchEntity entity;

    // A sketch holding one entity, open, with the entity selected.
    template <class G>
    void open(G geometry) {
        Project project;
        entity = SketchEntity::make(Geometry{std::move(geometry)});
        sketch = project.append(Sketch{PlaneRef::standard(StandardPlane::xy), {entity}});
        editor = harness.make(project);
        // The curve rows need both the open sketch and the selection below; without either,
        // curve() would dereference an empty optional.
        editor->enterSketch(sketch);
        editor->selection = Selection{Pick::sketchEntity(entity.id)};
    }
    std::vector<InPlaceRow> curve() { return sketchSections(*editor, sketch, english)->curve->rows; }
    // The returned reference points into kept, which the next call replaces. Use the row at once,
    // as in field("Radius").set(0), and call field again after an edit to see the new value.
    const ValueRow& field(const std::string& title) {
        static std::vector<InPlaceRow> kept;
        kept = curve();
        for (const InPlaceRow& row : kept)
            if (const auto* value = std::get_if<ValueRow>(&row); value && value->title == title) return *value;
        // GoogleTest turns the exception into a failure of the running test, so a misspelt title
        // is reported by name.
        throw std::runtime_error("no field " + title);
    }
    Geometry stored() { return editor->project.get()[sketch]->operation.get<Sketch>().entities.at(0).geometry; }
};

TEST_F(SketchSectionTest, ThePlaneReadsAsItsNameAndExactOffsetOrTheBodysFace) {
    Project project;
    const UUID lid = UUID::random();
    // The body has a name but no geometry here; the face's text needs no more than the name and
    // the index.
    project.bodies[lid].name = "Lid";
    editor = harness.make(project);
    struct Case {
        PlaneRef plane;
        std::string text;
    };
    // A negative offset still follows the plus sign, and a whole offset carries one decimal. Face
    // indices start at 0, so index 4 reads as face 5.
    const Case cases[] = {
        {PlaneRef::standard(StandardPlane::xy), "XY"},
        {PlaneRef::standard(StandardPlane::xz, 12.5), "XZ + 12.5 mm"},
        {PlaneRef::standard(StandardPlane::xy, -3), "XY + -3.0 mm"},
        {PlaneRef::standard(StandardPlane::yz, 0.1), "YZ + 0.1 mm"},
        {PlaneRef::face(lid, 4, 2), "Lid face 5"},
    };
    for (const Case& c : cases) EXPECT_EQ(planeText(*editor, c.plane), c.text);
}

TEST_F(SketchSectionTest, TheCurveShowsOnlyWhileThisSketchIsOpenWithOneOfItsCurvesSelected) {
    // From (0, 0) to (3, 4) the length is exactly 5. A single open line closes no profile but
    // counts as one curve.
    open(Geometry::Line{{0, 0}, {3, 4}});
    const SketchSections shown = *sketchSections(*editor, sketch, english);
    EXPECT_EQ(std::get<SummaryRow>(shown.sketch.rows[0]), (SummaryRow{"Plane", "XY"}));
    EXPECT_EQ(std::get<SummaryRow>(shown.sketch.rows[1]), (SummaryRow{"Closed profiles", "0"}));
    EXPECT_EQ(std::get<SummaryRow>(shown.sketch.rows[2]), (SummaryRow{"Curves", "1"}));
    EXPECT_EQ(std::get<ButtonRow>(shown.sketch.rows[3]).title, "Finish Sketch");
    ASSERT_TRUE(shown.curve);
    EXPECT_EQ(std::get<SummaryRow>(shown.curve->rows[4]), (SummaryRow{"Length", "5 mm"}));
    // An id that belongs to no curve of this sketch hides the curve section, though the sketch
    // stays open.
    editor->selection = Selection{Pick::sketchEntity(UUID::random())};
    EXPECT_FALSE(sketchSections(*editor, sketch, english)->curve);
    // The button was made before the selection changed but still acts on the editor. The rows
    // themselves are snapshots, so they are asked for again afterwards.
    std::get<ButtonRow>(shown.sketch.rows[3]).press();
    EXPECT_FALSE(editor->mode->is<EditorMode::Sketch>());
    const SketchSections closed = *sketchSections(*editor, sketch, english);
    EXPECT_EQ(std::get<ButtonRow>(closed.sketch.rows[3]).title, "Edit Sketch");
    EXPECT_FALSE(closed.curve);
}

TEST_F(SketchSectionTest, RadiiKeepTheirLeastValueAndTheDiameterHalves) {
    open(Geometry::Circle{{1, 2}, 4});
    // Zero is raised to 0.001 rather than refused, which keeps the circle from collapsing to a
    // point.
    field("Radius").set(0);
    EXPECT_EQ(std::get<Geometry::Circle>(stored().value).radius, 0.001);
    // The diameter is not stored on its own: 10 is written as radius 5.
    field("Diameter").set(10);
    EXPECT_EQ(std::get<Geometry::Circle>(stored().value).radius, 5);
    // Writing X keeps the stored Y of 2.
    field("Centre X").set(-1);
    EXPECT_EQ(std::get<Geometry::Circle>(stored().value).center, (TolvaKernel::Vec2{-1, 2}));
}

TEST_F(SketchSectionTest, AnEllipsesMajorAxisShowsAsLengthAndAngle) {
    // The major axis is stored as the vector (3, 4): its length is 5 and its angle atan2(4, 3),
    // about 53.13 degrees.
    open(Geometry::Ellipse{{0, 0}, {3, 4}, 1});
    EXPECT_EQ(field("Major radius").value, 5);
    EXPECT_NEAR(field("Angle").value, 53.13, 0.01);
    // Turning keeps the length, so 90 degrees gives (0, 5); the longer radius then keeps the angle
    // and gives (0, 10). The tolerance is needed because a computed cosine of 90 degrees is not
    // exactly zero.
    field("Angle").set(90);
    const auto major = std::get<Geometry::Ellipse>(stored().value).major;
    EXPECT_NEAR(major.x, 0, 1e-12);
    EXPECT_NEAR(major.y, 5, 1e-12);
    field("Major radius").set(10);
    EXPECT_NEAR(std::get<Geometry::Ellipse>(stored().value).major.y, 10, 1e-12);
}

TEST_F(SketchSectionTest, ASplineHasAPairOfFieldsPerPoint) {
    open(Geometry::Spline{{{0, 0}, {1, 1}, {2, 0}, {3, 1}, {4, 0}}});
    // Each point takes two rows, X then Y, so index 9 is the Y of point 5. Titles count from 1,
    // which makes Point 3 the element points[2].
    const std::vector<InPlaceRow> rows = curve();
    EXPECT_EQ(std::get<ValueRow>(rows[9]).title, "Point 5 Y");
    field("Point 3 Y").set(7);
    EXPECT_EQ(std::get<Geometry::Spline>(stored().value).points[2], (TolvaKernel::Vec2{2, 7}));
}

TEST_F(SketchSectionTest, ATextIsWrittenAtEveryChangeWithTheKeyOfItsField) {
    // The font name matches no choice, so the picker below reports -1 instead of a position.
    open(SketchText::make("Lid", {0, 0}, 5, 0, "no-such-font"));
    std::vector<MergeKey> keys;
    // Set after open, so keys holds just the edits made below.
    editor->onChange = [&](const Project&, MergeKey merge) { keys.push_back(merge); };
    const std::vector<InPlaceRow> rows = curve();
    const auto& text = std::get<TextRow>(rows[0]);
    EXPECT_EQ(std::get<PickerRow>(rows[1]).selected, -1);
    // The 7 travels through set to onChange as the merge key, and one call makes one change.
    text.set("Lid 2", 7);
    EXPECT_EQ(std::get<SketchText>(stored().value).string, "Lid 2");
    EXPECT_EQ(keys, std::vector<MergeKey>{7});
    // 0.05 is raised to the least height, 0.1. The angle below is stored as typed, without
    // wrapping -400 into a single turn.
    field("Height").set(0.05);
    EXPECT_EQ(std::get<SketchText>(stored().value).height, 0.1);
    field("Angle").set(-400);
    EXPECT_EQ(std::get<SketchText>(stored().value).angle, -400);
}

} // namespace
} // namespace Quarvel
