// The Place Copies field view on a real editor: the rows of each placement, what a typed or chosen
// value stores in the draft, the object's values and the formulas bound to them.
#include <gtest/gtest.h>

#include "app/fieldviews/FieldViews.h"
#include "app/fieldviews/PlaceCopiesFields.h"
#include "app/scripts/PlaceCopiesCommand.h"
#include "app/scripts/SmartObjectCommands.h"
#include "app/tests/CommandFixtures.h"
#include "app/tests/FieldViewFixtures.h"

namespace Quarvel {
namespace {

using namespace CommandTests;
using Placement = PlaceCopies::Placement;

// A number, a switch and a text in one script, so the tests can tell which of them the values list
// and the formula button take up. The default 12 of w is what a formula starts from when no value
// is stored.
const char* pegScript = "w = 12  # Width (1 to 40)\nhollow = true  # Hollow\nlabel = \"A\"  # Label\n"
                        "box w, w, w on xy at (0, 0)\n";
// The single parameter is a text, so an object with this script has nothing that a number or a
// formula could set.
const char* textOnlyScript = "label = \"A\"  # Label\nbox 4, 4, 4 on xy at (0, 0)\n";

// Opens the command on one of three objects and reads it back through its rows. A row held in a
// variable shows the state at the time it was read, but its callbacks still act on the open draft;
// call row again to see the effect of an edit. Peg and Knob share a script, so a switch between
// them changes the object and nothing about its parameters.
struct OpenCopies {
    CommandHarness h;
    std::shared_ptr<Editor> editor;
    std::vector<SmartObject> objects{{UUID::random(), "Peg", pegScript},
                                     {UUID::random(), "Tag", textOnlyScript},
                                     {UUID::random(), "Knob", pegScript}};
    explicit OpenCopies(size_t object = 0) {
        Project project;
        project.setObjects(objects);
        editor = h.open(std::move(project));
        placeCopies(*editor, objects[object].id);
    }
    // Both dereferences need a command in progress that has a field view of its own.
    std::vector<PanelRow> rows() { return *fieldViewRows(*editor, *editor->command.get()); }
    template <class Row>
    Row row(const std::string& key) {
        return rowOf<Row>(rows(), key);
    }
    // Refers to the draft itself, so a test that compares before and after has to take a copy
    // first.
    const PlaceCopies& copies() const { return editor->command.get()->draft->operation.get<PlaceCopies>(); }
};

// Walks through the placements within one command: after each choice the rows are read again and
// must hold the fields of the new placement.
TEST(PlaceCopiesFields, EachPlacementShowsItsOwnRows) {
    OpenCopies open;
    const std::vector<std::string> common{"picker:Object", "picker:Placement"};
    auto placement = open.row<PickerRow>("picker:Placement");
    EXPECT_EQ(placement.options, (std::vector<std::string>{"Points", "Grid", "Surface"}));
    EXPECT_TRUE(placement.segmented);
    EXPECT_EQ(placement.selected, 0);
    const auto points = open.row<SelectionRow>("selection:Points");
    EXPECT_EQ(points.value, "None");
    EXPECT_TRUE(points.cleared);
    EXPECT_FALSE(points.activate);

    // The index follows the options checked above: 1 is Grid and 2 is Surface.
    placement.choose(1);
    EXPECT_EQ(open.row<ResultRow>("result:Plane").value, "XY plane");
    for (const char* key : {"value:Columns", "value:Rows", "value:Spacing X", "value:Spacing Y"})
        EXPECT_TRUE(hasRow(open.rows(), key)) << key;
    EXPECT_FALSE(hasRow(open.rows(), "selection:Points"));

    open.row<PickerRow>("picker:Placement").choose(2);
    const auto faces = open.row<SelectionRow>("selection:Faces");
    EXPECT_EQ(faces.value, "None");
    EXPECT_TRUE(hasRow(open.rows(), "value:Spacing"));
    EXPECT_TRUE(hasRow(open.rows(), "value:From edges"));
    EXPECT_EQ(keys(open.rows()).back(), "picker:Operation");
}

// Each case picks a placement, types through the row's set and reads the draft back. Counts are
// rounded and then bounded: 2.5 columns become 3, 0 becomes 1 and 5000 becomes 2000. Lengths stop
// at a lower bound that depends on the placement, 0.1 for the grid's Spacing X but 0.5 for the
// surface's Spacing. Turn is stored as typed, so -725 is not wrapped into one revolution.
TEST(PlaceCopiesFields, TypedNumbersAreStoredWithinTheirBounds) {
    using Grid = Placement::Grid;
    using Surface = Placement::Surface;
    struct Case {
        int placement;
        std::string row;
        double typed;
        // Gets one alternative of the placement, so it must match the placement index of its case.
        std::function<double(const PlaceCopies&)> stored;
        double expected;
    };
    const auto columns = [](const PlaceCopies& c) { return double(c.placement.get<Grid>().columns); };
    const auto rows = [](const PlaceCopies& c) { return double(c.placement.get<Grid>().rows); };
    const auto spacingX = [](const PlaceCopies& c) { return c.placement.get<Grid>().spacing.x; };
    const auto spacing = [](const PlaceCopies& c) { return c.placement.get<Surface>().spacing; };
    const auto inset = [](const PlaceCopies& c) { return c.placement.get<Surface>().inset; };
    const auto turn = [](const PlaceCopies& c) { return c.turn; };
    const Case cases[] = {
        {1, "Columns", 2.5, columns, 3}, {1, "Columns", 0, columns, 1},      {1, "Columns", 5000, columns, 2000},
        {1, "Rows", 2.5, rows, 3},       {1, "Spacing X", 0, spacingX, 0.1}, {2, "Spacing", 0.2, spacing, 0.5},
        {2, "From edges", -1, inset, 0}, {0, "Turn", -725, turn, -725},      {0, "Turn", 1e4, turn, 1e4},
    };
    for (const Case& c : cases) {
        OpenCopies open;
        open.row<PickerRow>("picker:Placement").choose(c.placement);
        open.row<ValueRow>("value:" + c.row).set(c.typed);
        EXPECT_EQ(c.stored(open.copies()), c.expected) << c.row << " " << c.typed;
    }
}

// Clearing empties the face list alone: {2, 5} becomes {}, while the body, 7 and 1.5 stay as they
// were.
TEST(PlaceCopiesFields, ClearingFacesKeepsTheBodyAndItsSpacing) {
    OpenCopies open;
    const UUID body = UUID::random();
    // The id belongs to no body of the project: the row counts the faces listed in the draft, two
    // here.
    changePlaceCopies(*open.editor, [&](PlaceCopies& c) { c.placement = {Placement::Surface{body, {2, 5}, 7, 1.5}}; });
    const auto faces = open.row<SelectionRow>("selection:Faces");
    EXPECT_EQ(faces.value, "2 faces");
    faces.clear();
    EXPECT_EQ(open.copies().placement.get<Placement::Surface>(), (Placement::Surface{body, {}, 7, 1.5}));
}

// Values and formulas refer to parameters by name, so choosing another object empties both, even
// for Knob, whose script has the same names as Peg's.
TEST(PlaceCopiesFields, AnotherObjectDropsValuesAndBindings) {
    OpenCopies open;
    const auto object = open.row<PickerRow>("picker:Object");
    EXPECT_EQ(object.options, (std::vector<std::string>{"Peg", "Tag", "Knob"}));
    EXPECT_EQ(object.selected, 0);
    open.row<ButtonRow>("button:Value from Position").press();
    setPlaceCopiesValue(*open.editor, 20, "w");
    // A copy, taken once the draft holds both a formula and a value, so the loss of either would
    // show.
    const PlaceCopies before = open.copies();

    object.choose(0);
    EXPECT_EQ(open.copies(), before) << "the object already placed keeps its values";
    object.choose(2);
    EXPECT_EQ(open.copies().object, open.objects[2].id);
    EXPECT_TRUE(open.copies().values.empty());
    EXPECT_TRUE(open.copies().bindings.empty());

    // Pressing the picker, unlike choosing from it, hands the id of the placed object to
    // objectToEdit.
    open.row<PickerRow>("picker:Object").press();
    EXPECT_EQ(open.editor->objectToEdit.get(), open.objects[2].id);
}

// Lists w and hollow in script order and leaves the text label out. A stored value shows in place
// of the script's default, and a switch is stored as a number, 0 for off.
TEST(PlaceCopiesFields, TheValuesAreTheObjectsNumbersAndSwitches) {
    OpenCopies open;
    setPlaceCopiesValue(*open.editor, 2.5, "w");
    const auto listed = open.row<ValuesRow>("values:object");
    ASSERT_EQ(listed.parameters.size(), 2u);
    EXPECT_EQ(listed.parameters[0].name, "w");
    EXPECT_EQ(listed.parameters[0].value, 2.5);
    EXPECT_EQ(listed.parameters[1].name, "hollow");
    listed.set("hollow", 0);
    EXPECT_EQ(open.copies().values.at("hollow"), 0);

    // Each press appends a binding on w, even if an equal one exists. Its formula starts from the
    // value stored for w, hence 2.5 and not 12.
    open.row<ButtonRow>("button:Value from Position").press();
    open.row<ButtonRow>("button:Value from Position").press();
    EXPECT_EQ(open.copies().bindings,
              (std::vector<PlaceCopies::Binding>{{"w", "2.5 + d / 10"}, {"w", "2.5 + d / 10"}}));

    OpenCopies twelve;
    twelve.row<ButtonRow>("button:Value from Position").press();
    EXPECT_EQ(twelve.copies().bindings[0].formula, "12 + d / 10");

    OpenCopies textOnly(1);
    EXPECT_FALSE(hasRow(textOnly.rows(), "note:values"));
    EXPECT_FALSE(hasRow(textOnly.rows(), "button:Value from Position"));
}

// Rows are keyed by position, so binding:1 is the second entry, and removing it moves the third
// one up.
TEST(PlaceCopiesFields, BindingRowsEditTheirOwnBinding) {
    OpenCopies open;
    changePlaceCopies(*open.editor, [](PlaceCopies& c) { c.bindings = {{"w", "1"}, {"gone", "2"}, {"hollow", "3"}}; });
    const auto middle = open.row<BindingRow>("binding:1");
    EXPECT_EQ(middle.names, (std::vector<std::string>{"w", "hollow"}));
    EXPECT_EQ(middle.selected, -1) << "a name the object no longer has";
    // The selection counts within the names offered, where hollow is second, and not within the
    // bindings.
    EXPECT_EQ(open.row<BindingRow>("binding:2").selected, 1);
    // The same row makes both edits, so setFormula must keep the name that choose has just stored.
    middle.choose(0);
    middle.setFormula("i * 2");
    EXPECT_EQ(open.copies().bindings[1], (PlaceCopies::Binding{"w", "i * 2"}));
    middle.remove();
    EXPECT_EQ(open.copies().bindings, (std::vector<PlaceCopies::Binding>{{"w", "1"}, {"hollow", "3"}}));
    EXPECT_FALSE(hasRow(open.rows(), "binding:2"));
}

} // namespace
} // namespace Quarvel
