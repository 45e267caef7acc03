// The rows of the body, curve, finishing and data commands on a real editor: what each shows and
// what each control writes into the open draft.
#include <gtest/gtest.h>

#include "app/commands/CommandHooks.h"
#include "app/features/FeatureHooks.h"
#include "app/features/FinishCommands.h"
#include "app/tests/CommandFixtures.h"
#include "app/tests/PanelFixtures.h"

namespace Quarvel {
namespace {

using namespace CommandTests;

// An editor on the real commands with a command of `kind` open on a draft of `operation`.
struct OpenKind {
    // Declared before `editor`, because the constructor opens the editor through it; members are
    // initialised in the order they are declared.
    CommandHarness h;
    std::shared_ptr<Editor> editor;
    // Opens the project, begins the command on its draft and then finishes the regeneration, in
    // that order, so a test body starts with the command already open. The project is empty unless
    // a test passes one.
    OpenKind(Command::Kind kind, FeatureOperation operation, Project project = {})
        : editor(h.open(std::move(project))) {
        begin(*editor, commandOf(kind, std::move(operation)));
        h.finishRegeneration();
    }
    // Built anew on each call. A row taken from an earlier model keeps its old texts and flags, so
    // tests read the row again after a write to see its effect.
    PanelModel model() { return panel(*editor, h.layer); }
    template <class Row>
    Row row(const std::string& key) {
        // The model here is a temporary; the row comes back as a copy and can be kept after it is
        // gone.
        return rowOf<Row>(model(), key);
    }
    template <class Record>
    const Record& record() const {
        return draftRecord<Record>(editor);
    }
    // Only compares the pointer with null, within the expression that keeps the temporary model
    // alive.
    bool has(const std::string& key) { return findRow(model(), key) != nullptr; }
};

// ---- Combine and split ---------------------------------------------------------------------

TEST(CombineRows, TheOperationNeverMakesABodyNorLocksTheMode) {
    // Only the tools are set. With no target given, the Target row must read "None" and be marked
    // as cleared, while the two random ids are simply counted as "2 bodies".
    Combine combine;
    combine.tools = {UUID::random(), UUID::random()};
    OpenKind open(Kind::combine, combine);
    const auto target = open.row<SelectionRow>("selection:Target");
    EXPECT_EQ(target.value, "None");
    EXPECT_TRUE(target.cleared);
    EXPECT_EQ(open.row<SelectionRow>("selection:Tools").value, "2 bodies");
    const auto operation = open.row<PickerRow>("picker:Operation");
    EXPECT_EQ(operation.options, (std::vector<std::string>{"Join", "Cut", "Intersect"}));
    // The index counts within the three options above, which have no entry for a new body: 1 is
    // "Cut". The choice goes into the draft's operation, but the command's `modeLocked` has to
    // stay false.
    operation.choose(1);
    EXPECT_EQ(open.record<Combine>().operation, ResultMode::cut);
    EXPECT_FALSE(open.editor->command.get()->modeLocked);
    // Clearing does two things: it empties the record's list and makes the tools the command's
    // active field, so that the next picks refill them.
    open.row<SelectionRow>("selection:Tools").clear();
    EXPECT_TRUE(open.record<Combine>().tools.empty());
    EXPECT_EQ(open.editor->command.get()->activeField, Field::tools);
}

// A split of a random body by the XY plane. The feature hooks are installed once the base
// constructor has opened the command, so the panels read by the tests are built with the hooks in
// place.
struct SplitKind : OpenKind {
    SplitKind() : OpenKind(Kind::split, Split::make(UUID::random(), PlaneRef::standard(StandardPlane::xy))) {
        installFeatureHooks(commandHooks());
    }
};

TEST(SplitRows, ABedSplitShowsItsFieldsAndTheBed) {
    SplitKind open;
    // A selected lock is put in first so that the change of mode has something to drop; the check
    // after it expects the selection to be empty again.
    open.editor->command.modify([](std::optional<Command>& c) { c->selectedLock = 2; });
    // Entry 3 is the bed. Choosing it must also show the bed in the editor and take the Plane row
    // away, since the bed takes the place of a picked plane.
    open.row<PickerRow>("picker:Split with").choose(3);
    EXPECT_EQ(open.record<Split>().mode, Split::Mode::bed);
    EXPECT_TRUE(open.has("note:later")) << "the bed split field view";
    EXPECT_FALSE(open.has("selection:Plane"));
    EXPECT_TRUE(open.editor->showBed.get());
    EXPECT_FALSE(open.editor->command.get()->selectedLock);
    open.row<PickerRow>("picker:Split with").choose(2);
    EXPECT_TRUE(open.has("note:later")) << "the curve split field view";
}

TEST(SplitRows, ATwistLockReplacesTheConnectorWithItsRows) {
    SplitKind open;
    // The connector is written straight into the draft, without a row, so that switching the twist
    // lock on has one to remove. The two exclude each other: the record keeps no connector while
    // it has a twist.
    open.editor->command.modify(
        [](std::optional<Command>& c) { c->draft->operation.get<Split>().connector = SplitConnector{}; });
    EXPECT_TRUE(open.has("note:later"));
    open.row<ToggleRow>("toggle:Twist lock").set(true);
    EXPECT_FALSE(open.record<Split>().connector);
    EXPECT_FALSE(open.has("note:later"));
    // One model for all the defaults below: it is read after the switch and nothing is written
    // until they have been checked.
    const PanelModel model = open.model();
    // `selected` is an index into `options`, so the label is looked up through it. That checks the
    // text the user sees and not the position of the entry.
    EXPECT_EQ(rowOf<PickerRow>(model, "picker:Lugs").options[size_t(rowOf<PickerRow>(model, "picker:Lugs").selected)],
              "3");
    EXPECT_EQ(rowOf<ValueRow>(model, "value:Turn").value, 30);
    EXPECT_TRUE(rowOf<ToggleRow>(model, "toggle:Size from the cut").on);
    EXPECT_FALSE(findRow(model, "value:Boss Ø"));
    EXPECT_EQ(rowOf<PickerRow>(model, "picker:Fit").options[size_t(rowOf<PickerRow>(model, "picker:Fit").selected)],
              "Custom");
    EXPECT_EQ(rowOf<ValueRow>(model, "value:Clearance").value, 0.2);
    EXPECT_TRUE(rowOf<ToggleRow>(model, "toggle:Clicks when locked").on);
    EXPECT_TRUE(rowOf<ToggleRow>(model, "toggle:Fits one way round").on);

    // The boss diameter has a row only while it is not taken from the cut. Switching that off
    // brings the row in at 16, and a typed 3 is raised to the lower limit of 5.
    open.row<ToggleRow>("toggle:Size from the cut").set(false);
    EXPECT_EQ(open.row<ValueRow>("value:Boss Ø").value, 16);
    open.row<ValueRow>("value:Boss Ø").set(3);
    EXPECT_EQ(open.record<Split>().twist->size, 5);

    struct Case {
        const char* row;
        double typed;
        double stored;
    };
    // Turn is kept within 20 to 120 and the clearance within 0 to 1. The order matters: the last
    // case leaves the clearance at 0, which is the value expected when the custom fit is chosen
    // again further down.
    for (const Case& c : {Case{"value:Turn", 10, 20}, Case{"value:Turn", 200, 120}, Case{"value:Clearance", 1.5, 1},
                          Case{"value:Clearance", -0.1, 0}}) {
        open.row<ValueRow>(c.row).set(c.typed);
        EXPECT_EQ(open.row<ValueRow>(c.row).value, c.stored) << c.row << " " << c.typed;
    }
    // Entry 0 is "Custom", so a named fit sits one place after its enum value. With a named fit
    // the clearance is not typed: its row gives way to a note that tells the fit.
    open.row<PickerRow>("picker:Fit").choose(int(Fit::tight) + 1);
    EXPECT_FALSE(open.has("value:Clearance"));
    EXPECT_TRUE(open.row<NoteRow>("note:fit").text.find("all round") != std::string::npos);
    open.row<PickerRow>("picker:Fit").choose(0);
    EXPECT_EQ(open.row<ValueRow>("value:Clearance").value, 0);
    open.row<ToggleRow>("toggle:Twist lock").set(false);
    EXPECT_FALSE(open.record<Split>().twist);
    EXPECT_TRUE(open.has("note:later"));
}

// ---- Thread ---------------------------------------------------------------------------------

TEST(ThreadRows, ANewThreadAndItsStandards) {
    // Made without a face or a size. The key list fixes both which rows a new thread has and their
    // order; there is no Length row, because "Whole face" starts switched on.
    OpenKind open(Kind::thread, ScrewThread::make(std::nullopt, std::nullopt));
    EXPECT_EQ(keys(open.model()),
              (std::vector<std::string>{"selection:Face", "picker:Standard", "picker:Size", "value:Pitch", "picker:Fit",
                                        "value:Clearance", "toggle:Whole face"}));
    const auto face = open.row<SelectionRow>("selection:Face");
    EXPECT_EQ(face.value, "None");
    EXPECT_TRUE(face.cleared);
    EXPECT_EQ(open.row<PickerRow>("picker:Standard").selected, 0);
    EXPECT_TRUE(open.row<ToggleRow>("toggle:Whole face").on);

    // The picker lists the standards in the order of the enum, so the enum value serves as the
    // index. A change of standard also replaces the size by the first one of the new standard,
    // which is why Size then reads 0.
    open.row<PickerRow>("picker:Standard").choose(int(ScrewThread::Standard::unc));
    EXPECT_EQ(open.record<ScrewThread>().size, ScrewThread::Size::sizes(ScrewThread::Standard::unc).front());
    EXPECT_EQ(open.row<PickerRow>("picker:Size").selected, 0);
    open.row<PickerRow>("picker:Standard").choose(0);
    const auto size = open.row<PickerRow>("picker:Size");
    // The cast relies on a size being selected. A size missing from the catalogue gives -1, which
    // would index far past the end.
    EXPECT_EQ(size.options[size_t(size.selected)], "M6 × 1");
    // The standard shown again: nothing is written, nothing rebuilt.
    const int* writes = countAnnouncements(open.editor->command);
    open.row<PickerRow>("picker:Standard").choose(0);
    EXPECT_EQ(*writes, 0);
}

TEST(ThreadRows, PitchClearanceAndLengthStayInRange) {
    OpenKind open(Kind::thread, ScrewThread::make(std::nullopt, std::nullopt));
    struct Case {
        const char* row;
        double typed, stored;
    };
    // The pitch is kept within 0.2 to 8 and the clearance within 0 to 1. The last case of each
    // stays in the draft: the pitch of 8 leaves the Size picker without a selection, and the
    // clearance of 1 is read again at the end.
    for (const Case& c : {Case{"value:Pitch", 0.1, 0.2}, Case{"value:Pitch", 12, 8}, Case{"value:Clearance", -0.2, 0},
                          Case{"value:Clearance", 3, 1}}) {
        open.row<ValueRow>(c.row).set(c.typed);
        EXPECT_EQ(open.row<ValueRow>(c.row).value, c.stored) << c.row << " " << c.typed;
    }
    // A typed pitch leaves a size the catalogue lacks.
    EXPECT_EQ(open.row<PickerRow>("picker:Size").selected, -1);
    // The Length row appears only when the thread does not cover the whole face. It starts at 10,
    // and a typed 0.2 is raised to 0.5.
    open.row<ToggleRow>("toggle:Whole face").set(false);
    EXPECT_EQ(open.row<ValueRow>("value:Length").value, 10);
    open.row<ValueRow>("value:Length").set(0.2);
    EXPECT_EQ(open.record<ScrewThread>().length, 0.5);
    open.row<PickerRow>("picker:Fit").choose(int(Fit::slide) + 1);
    EXPECT_FALSE(open.has("value:Clearance"));
    EXPECT_TRUE(open.row<NoteRow>("note:fit").text.find("on each flank") != std::string::npos);
    // Back on the custom fit, the clearance is still the 1 stored by the last range case, so the
    // detour through a named fit has not lost it.
    open.row<PickerRow>("picker:Fit").choose(0);
    EXPECT_EQ(open.row<ValueRow>("value:Clearance").value, 1);
}

// ---- Sweep, pipe, loft, rib and emboss ------------------------------------------------------

Pipe pipeOf(double diameter, double wall = 0) {
    Pipe pipe;
    pipe.diameter = diameter;
    // A wall of 0 stands for a solid pipe; there is no separate flag for "hollow" in the record
    // these tests read.
    pipe.wall = wall;
    return pipe;
}

TEST(PipeRows, AWallNeverClosesTheBore) {
    struct Case {
        const char* what;
        double diameter;
        std::optional<double> typed; // none: switch "Hollow" on
        double wall;
    };
    const Case cases[] = {
        {"hollow at 2", 2, std::nullopt, 0.4},
        {"hollow at 10", 10, std::nullopt, 1.25},
        {"10 at 6", 6, 10, 2.99},
        {"0.05 at 6", 6, 0.05, 0.1},
        {"any at 0.1", 0.1, 1, 0.04},
    };
    for (const Case& c : cases) {
        // The typed cases start with a wall of 1, because a solid pipe has no Wall row to type
        // into; the others start solid so that the switch has to choose the wall.
        OpenKind open(Kind::pipe, pipeOf(c.diameter, c.typed ? 1 : 0));
        if (c.typed)
            open.row<ValueRow>("value:Wall").set(*c.typed);
        else
            open.row<ToggleRow>("toggle:Hollow").set(true);
        // Compared with a tolerance, since a result such as 3 less 0.01 need not be the same
        // double as the literal 2.99.
        EXPECT_NEAR(open.record<Pipe>().wall, c.wall, 1e-12) << c.what;
    }
    OpenKind open(Kind::pipe, pipeOf(6, 1));
    open.row<ToggleRow>("toggle:Hollow").set(false);
    EXPECT_EQ(open.record<Pipe>().wall, 0);
    EXPECT_FALSE(open.has("value:Wall"));
}

TEST(PathRows, TheOperationChosenForASweepPipeOrLoftStays) {
    // The three record types share one variant, so a single loop can open each under the kind that
    // matches it. The choice is read from a new model, which shows that it was stored in the draft
    // and not only in the row.
    const FeatureOperation drafts[] = {Sweep{}, pipeOf(6), Loft{}};
    for (const FeatureOperation& draft : drafts) {
        OpenKind open(draft.is<Sweep>() ? Kind::sweep : draft.is<Pipe>() ? Kind::pipe : Kind::loft, draft);
        open.row<PickerRow>("picker:Operation").choose(int(ResultMode::cut));
        EXPECT_EQ(open.row<PickerRow>("picker:Operation").selected, int(ResultMode::cut)) << draft.value.index();
    }
}

// A sweep has two picked inputs, and activating one deactivates the other. The rib's path is
// active from the start and its row has no `activate` function. The path names a sketch id but
// lists no curves, and that still counts as cleared.
TEST(PathRows, OnlyTheSweepLetsThePathBeActivated) {
    OpenKind sweep(Kind::sweep, Sweep{});
    EXPECT_TRUE(sweep.row<SelectionRow>("selection:Profiles").active);
    sweep.row<SelectionRow>("selection:Path").activate();
    EXPECT_TRUE(sweep.row<SelectionRow>("selection:Path").active);
    EXPECT_FALSE(sweep.row<SelectionRow>("selection:Profiles").active);
    Rib rib;
    rib.path = CurveRef{UUID::random(), {}};
    OpenKind open(Kind::rib, rib);
    const auto path = open.row<SelectionRow>("selection:Path");
    EXPECT_EQ(path.value, "None");
    EXPECT_TRUE(path.cleared);
    EXPECT_TRUE(path.active);
    EXPECT_FALSE(path.activate);
}

// The depth carries its side in its sign, so pressing Flip twice restores the value exactly: 3,
// then -3, then 3.
TEST(RibRows, FlipTurnsTheDepthOver) {
    Rib rib;
    rib.depth = 3;
    OpenKind open(Kind::rib, rib);
    open.row<ButtonRow>("button:Flip").press();
    EXPECT_EQ(open.record<Rib>().depth, -3);
    open.row<ButtonRow>("button:Flip").press();
    EXPECT_EQ(open.record<Rib>().depth, 3);
}

// The picker folds two fields of the record into one choice. With both set, the inlay wins and
// entry 2 is shown. Entry 1 leaves `inlay` unset and sets `deboss`; entry 2 sets `inlay` and drops
// `deboss`, so a choice made in the panel never leaves both on.
TEST(EmbossRows, TheEffectIsOneOfThreeAndAnInlayExplainsItself) {
    Emboss both;
    both.deboss = true;
    both.inlay = true;
    OpenKind open(Kind::emboss, both);
    EXPECT_EQ(open.row<PickerRow>("picker:Effect").selected, 2);
    EXPECT_TRUE(open.has("note:inlay"));
    open.row<PickerRow>("picker:Effect").choose(1);
    EXPECT_EQ(open.record<Emboss>().inlay, std::nullopt);
    EXPECT_TRUE(open.record<Emboss>().deboss);
    EXPECT_FALSE(open.has("note:inlay"));
    open.row<PickerRow>("picker:Effect").choose(2);
    EXPECT_EQ(open.record<Emboss>().inlay, true);
    EXPECT_FALSE(open.record<Emboss>().deboss);
    open.row<ValueRow>("value:Depth").set(-1);
    EXPECT_EQ(open.record<Emboss>().depth, 1);
    // The hook returns one text for each problem found. Their rows are numbered from 0, so the
    // second text is under "note:stroke1".
    commandHooks().embossStrokeCheck = [](Editor&, const Emboss&) {
        return std::vector<std::string>{"Too shallow.", "Too thin."};
    };
    const auto stroke = open.row<NoteRow>("note:stroke1");
    EXPECT_EQ(stroke.text, "Too thin.");
    EXPECT_EQ(stroke.style, NoteRow::Style::warning);
}

// ---- Texture, waves, brim ears -------------------------------------------------------------

SurfaceTexture textureOf(double scale) {
    SurfaceTexture texture;
    texture.scale = scale;
    return texture;
}

// The finest detail of this pattern is half its repeat. A repeat of 0.6 gives 0.3, below the
// nozzle's 0.4, and the note is a warning. At 0.8 the detail is 0.4, equal to the nozzle, and it
// becomes an ordinary caption: only a finer detail warns.
TEST(TextureRows, ThePatternMenuIsGroupedAndANozzleTooWideWarns) {
    OpenKind open(Kind::texture, textureOf(0.6));
    installFeatureHooks(commandHooks());
    PrintSettings settings = open.editor->printSettings();
    settings.nozzle = 0.4;
    open.editor->setPrintSettings(settings);
    // Kept for the rest of the test. The row is a copy, yet its `choose` still writes into the
    // open draft after other controls have changed it.
    const auto pattern = open.row<PickerRow>("picker:Pattern");
    EXPECT_EQ(pattern.options.size(), 16u);
    ASSERT_EQ(pattern.sections.size(), 4u);
    EXPECT_EQ(pattern.sections.front(), (std::pair<size_t, std::string>{0, "Grip"}));
    EXPECT_EQ(pattern.sections.back().second, "Natural");
    // Knurl 0.6 mm a repeat: its finest detail 0.3 mm.
    const auto caption = open.row<NoteRow>("note:texture");
    EXPECT_EQ(caption.text, "Its finest detail, about 0.3 mm, is finer than your 0.4 mm nozzle: make the repeat "
                            "bigger.");
    EXPECT_EQ(caption.style, NoteRow::Style::warning);
    open.row<ValueRow>("value:Repeat").set(0.8);
    EXPECT_EQ(open.row<NoteRow>("note:texture").style, NoteRow::Style::caption) << "exactly the nozzle";

    // As a menu: each section's header over its patterns, the chosen one checked.
    const std::vector<MenuEntry> menu = pickerMenu(pattern);
    // Sixteen patterns and four section headers. A header has no action, so it cannot be chosen.
    ASSERT_EQ(menu.size(), 20u);
    EXPECT_EQ(menu[0].title, "Grip");
    EXPECT_FALSE(menu[0].act);
    // One header stands before the first section, so an entry of that section lies one place
    // further down in the menu than in the options.
    EXPECT_EQ(menu[size_t(pattern.selected) + 1].symbol, "checkmark");
    EXPECT_EQ(std::ranges::count(menu, "checkmark", &MenuEntry::symbol), 1);
    const auto woodGrain = std::ranges::find(menu, "Wood grain", &MenuEntry::title);
    ASSERT_NE(woodGrain, menu.end());
    woodGrain->act();
    EXPECT_EQ(open.record<SurfaceTexture>().pattern, TexturePattern::woodGrain);
    setTexturePattern(*open.editor, TexturePattern::knurlDiamond); // back, so that the pick below shows

    // A section's pair holds the index of its first option and its title, so this picks the first
    // "Natural" pattern, wood grain. The depth typed next is lowered from 7 to 5 and the repeat
    // raised from 0.1 to 0.3.
    pattern.choose(int(pattern.sections.back().first));
    EXPECT_EQ(open.record<SurfaceTexture>().pattern, TexturePattern::woodGrain);
    open.row<ValueRow>("value:Depth").set(7);
    open.row<ValueRow>("value:Repeat").set(0.1);
    EXPECT_EQ(open.record<SurfaceTexture>().depth, 5);
    EXPECT_EQ(open.record<SurfaceTexture>().scale, 0.3);
}

TEST(WavesRows, TheFaceFilterCanBeSwitchedOffOnceTheDropsAreGone) {
    // Faces without drops, as after the last drop was removed. The toggle must stay enabled while
    // faces are left, or the filter could not be taken off; once it is off there is nothing to
    // filter by, and the toggle is disabled.
    SurfaceWaves waves;
    waves.faces = {3};
    OpenKind open(Kind::waves, waves);
    const auto filter = open.row<ToggleRow>("toggle:Only the faces clicked");
    EXPECT_TRUE(filter.on);
    EXPECT_TRUE(filter.enabled);
    filter.set(false);
    EXPECT_TRUE(open.record<SurfaceWaves>().faces.empty());
    EXPECT_FALSE(open.row<ToggleRow>("toggle:Only the faces clicked").enabled);
    EXPECT_EQ(open.row<SelectionRow>("selection:Drops").value, "None");
    // The rows' names differ from the fields: Height is stored as `amplitude`, at most 10, and
    // "Fade over" as `decay`, at most 2000.
    open.row<ValueRow>("value:Height").set(12);
    open.row<ValueRow>("value:Fade over").set(3000);
    EXPECT_EQ(open.record<SurfaceWaves>().amplitude, 10);
    EXPECT_EQ(open.record<SurfaceWaves>().decay, 2000);
}

TEST(BrimEarsRows, ValuesAreKeptInTheirRanges) {
    OpenKind open(Kind::brimEars, BrimEars{});
    struct Case {
        const char* row;
        double typed, stored;
    };
    // The diameter is kept within 2 to 50. The angle stops at 179, just short of the 180 of a
    // straight edge, which has no corner.
    for (const Case& c :
         {Case{"value:Diameter", 1, 2}, Case{"value:Diameter", 60, 50}, Case{"value:Corners under", 180, 179}}) {
        open.row<ValueRow>(c.row).set(c.typed);
        EXPECT_EQ(open.row<ValueRow>(c.row).value, c.stored) << c.row << " " << c.typed;
    }
    EXPECT_EQ(open.row<SelectionRow>("selection:Body").value, "None");
}

// ---- Data ------------------------------------------------------------------------------------

TEST(DataRows, TheTableAndASlowBuildAreToldAndTheKindSwapsItsRows) {
    OpenKind open(Kind::data, DataBody{});
    // Two rows with the extreme values and ten of ones make the 12 rows, 3 columns and the range
    // from 0.5 to 20 that the note must tell.
    DataTable table;
    table.rows = {{0.5, 2, 3}, {4, 20, 6}};
    for (int i = 0; i < 10; ++i) table.rows.push_back({1, 1, 1});
    // The capture makes its own shared copy of the table here, so the hook does not depend on the
    // local variable.
    commandHooks().draftDataTable = [table = std::make_shared<const DataTable>(table)](const Editor&) { return table; };
    double seconds = 1.9;
    // `seconds` is captured by reference, so changing the variable changes the next estimate
    // without installing the hook again. At 1.9 there is no warning and at 2 there is: the limit
    // lies between them or at 2 itself.
    commandHooks().dataBodyEstimate = [&seconds](const Editor&) {
        return std::optional(DataBodies::Estimate{120000, seconds});
    };
    EXPECT_EQ(open.row<NoteRow>("note:table").text, "12 rows × 3 columns, values 0.5 to 20");
    EXPECT_FALSE(open.has("note:estimate"));
    seconds = 2;
    const auto warning = open.row<NoteRow>("note:estimate");
    EXPECT_EQ(warning.symbol, "hourglass");
    EXPECT_TRUE(warning.text.ends_with("Bigger cells, or Surface, build faster."));

    EXPECT_TRUE(open.has("value:Gap"));
    // Another way of showing the same table: the gap between cells gives way to a diameter and a
    // scale. The advice in the slow-build note changes with it, because there are no cells to
    // enlarge any more.
    open.row<PickerRow>("picker:As").choose(2);
    EXPECT_FALSE(open.has("value:Gap"));
    EXPECT_TRUE(open.has("value:Diameter"));
    EXPECT_TRUE(open.has("value:mm per unit"));
    EXPECT_TRUE(open.row<NoteRow>("note:estimate").text.ends_with("A smaller table builds faster."));
}

TEST(DataRows, ClearingWhereItStandsPutsItBackOnXY) {
    // Everything that clearing should reset starts away from its default: an offset plane, a
    // shifted position, and a join with a target.
    DataBody data;
    data.plane = PlaneRef::standard(StandardPlane::yz, 5);
    data.position = {3, 4};
    data.mode = ResultMode::join;
    data.target = UUID::random();
    OpenKind open(Kind::data, data);
    // This input has no empty state. Clearing puts the body on the plain XY plane at the origin as
    // a new body, so the row then reads "XY plane" and not "None".
    const auto stand = open.row<SelectionRow>("selection:Stand on");
    EXPECT_FALSE(stand.cleared);
    stand.clear();
    const DataBody& after = open.record<DataBody>();
    EXPECT_EQ(after.plane, PlaneRef::standard(StandardPlane::xy));
    EXPECT_EQ(after.position, (TolvaKernel::Vec2{0, 0}));
    EXPECT_EQ(after.mode, ResultMode::newBody);
    EXPECT_EQ(open.row<SelectionRow>("selection:Stand on").value, "XY plane");
    open.row<ValueRow>("value:Place at X").set(-30);
    EXPECT_EQ(open.record<DataBody>().position.x, -30);
}

} // namespace
} // namespace Quarvel
