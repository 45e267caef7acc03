// The library part command's rows on a real editor: what they show while the part builds, fails
// or is opened again, and where their controls lead.
#include <gtest/gtest.h>

#include "app/scripts/LibraryCommand.h"
#include "app/tests/LibraryFixtures.h"
#include "app/tests/PanelFixtures.h"

namespace Quarvel {
namespace {

using namespace CommandTests;

// Opens an editor and starts placing the block part, but leaves its build under way, so each test
// decides when to call finishBuild. h has to stay declared before editor, because members are
// initialised in that order and editor comes from h.open.
struct OpenLibrary {
    LibraryHarness h;
    std::shared_ptr<Editor> editor;
    explicit OpenLibrary(Project project = {}) : editor(h.open(std::move(project))) {
        placeLibraryPart(*editor, block());
    }
    PanelModel model() { return panel(*editor, h.layer); }
    bool has(const std::string& key) { return findRow(model(), key) != nullptr; }
    // Changes the open draft in place, past the panel's rows. It dereferences the command and its
    // library draft unchecked, so a library command must be open.
    void changeDraft(const std::function<void(LibraryDraft&)>& change) {
        editor->command.modify([&](std::optional<Command>& c) { change(*c->library); });
    }
};

TEST(LibraryRows, ANewPartShowsItsValuesPlaceAndBuild) {
    OpenLibrary open;
    // The busy row is there before finishBuild runs. The exact list of keys below, taken after the
    // build, no longer has it.
    EXPECT_TRUE(open.has("busy:preview")) << "building";
    open.h.finishBuild(*open.editor);
    const PanelModel model = open.model();
    EXPECT_EQ(keys(model),
              (std::vector<std::string>{"note:summary", "values:script", "divider:place", "value:Place at X",
                                        "value:Place at Y", "button:Open as Script", "button:Make Smart Object"}));
    EXPECT_EQ(rowOf<NoteRow>(model, "note:summary").text, "A plain block.");
    const auto values = rowOf<ValuesRow>(model, "values:script");
    ASSERT_EQ(values.parameters.size(), 1u);
    EXPECT_EQ(values.parameters[0].value, 20);
    // The 20 comes from the script's line "w = 20". Setting the row rewrites the draft's source,
    // so the new 35 is read back by parsing that source again.
    values.set("w", 35);
    EXPECT_EQ(ScriptParameters::parse(open.h.draft(*open.editor).source)[0].value, 35);
    open.h.finishBuild(*open.editor);
}

TEST(LibraryRows, ThePlaceRowsMoveOneCoordinate) {
    OpenLibrary open;
    // Two different coordinates show a mix-up: X typed as 25 gives (25, 40), then Y typed as -3
    // gives (25, -3), and each edit leaves the other number alone.
    setLibraryPartPosition(*open.editor, {10, 40});
    rowOf<ValueRow>(open.model(), "value:Place at X").set(25);
    EXPECT_EQ(open.h.draft(*open.editor).position, (Vec2{25, 40}));
    rowOf<ValueRow>(open.model(), "value:Place at Y").set(-3);
    EXPECT_EQ(open.h.draft(*open.editor).position, (Vec2{25, -3}));
    open.h.finishBuild(*open.editor);
}

TEST(LibraryRows, AFailedBuildShowsOnlyItsRedLine) {
    OpenLibrary open;
    open.h.finishBuild(*open.editor);
    // The failure is set by hand: no preview and an error text. The build has ended before, so its
    // outcome can't replace this state.
    open.changeDraft([](LibraryDraft& d) {
        d.preview.reset();
        d.error = "This part makes no bodies.";
    });
    const auto error = rowOf<NoteRow>(open.model(), "note:error");
    EXPECT_EQ(error.style, NoteRow::Style::failure);
    EXPECT_EQ(error.symbol, "xmark.octagon.fill");
    EXPECT_FALSE(open.has("busy:preview"));
}

TEST(LibraryRows, WarningsBelongToAPartOpenedAgain) {
    struct Case {
        bool editing, handEdited, restructured;
        std::vector<std::string> notes;
    };
    // The first case sets both flags on a new part and still expects the summary alone, so the
    // flags count only with an instance being edited. Then handEdited brings note:replaced and
    // restructured brings note:restructured.
    const Case cases[] = {
        {false, true, true, {"note:summary"}},
        {true, false, false, {"note:summary"}},
        {true, true, false, {"note:summary", "note:replaced"}},
        {true, false, true, {"note:summary", "note:restructured"}},
    };
    for (const Case& c : cases) {
        OpenLibrary open;
        open.h.finishBuild(*open.editor);
        open.changeDraft([&](LibraryDraft& d) {
            // An empty instance is enough to make the draft count as a part opened again. Without
            // it, the draft stays that of a new part.
            if (c.editing) d.editing = LibraryInstance{};
            d.handEdited = c.handEdited;
            d.restructured = c.restructured;
        });
        std::vector<std::string> notes;
        for (const std::string& key : keys(open.model()))
            if (key.starts_with("note:")) notes.push_back(key);
        EXPECT_EQ(notes, c.notes) << c.editing << c.handEdited << c.restructured;
        EXPECT_EQ(open.has("button:Make Smart Object"), !c.editing);
    }
}

TEST(LibraryRows, MakeSmartObjectDropsThePlacementForPlaceCopies) {
    Project project;
    // The name "Block" is already taken by this object, so the one made from the part has to
    // become "Block 2".
    project.setObjects({{UUID::random(), "Block", "box 1, 1, 1 on xy at (0, 0)\n"}});
    OpenLibrary open(project);
    open.h.finishBuild(*open.editor);
    const std::string source = open.h.draft(*open.editor).source;
    // Opening the script hands over the source and keeps the command. The second button below
    // needs that, as it belongs to the same placement.
    rowOf<ButtonRow>(open.model(), "button:Open as Script").press();
    EXPECT_EQ(open.editor->scriptToOpen.get(), source);
    ASSERT_TRUE(open.editor->command.get()) << "the placement stays open";

    // The new object is appended after the old one with the draft's source. The library command
    // then gives way to a place copies command whose draft refers to the new object's id.
    rowOf<ButtonRow>(open.model(), "button:Make Smart Object").press();
    const auto objects = open.editor->project->objects();
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[1].name, "Block 2");
    EXPECT_EQ(objects[1].source, source);
    EXPECT_TRUE(open.editor->project->features.empty()) << "nothing of the placement is committed";
    ASSERT_TRUE(open.editor->command.get());
    EXPECT_EQ(open.editor->command.get()->kind, Kind::placeCopies);
    EXPECT_EQ(draftRecord<PlaceCopies>(open.editor).object, objects[1].id);
    open.h.finishRegeneration();
}

} // namespace
} // namespace Quarvel
