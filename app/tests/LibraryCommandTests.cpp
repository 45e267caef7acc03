/*
 * Exercises placing a library part through the editor's command, from the first draft to OK,
 * Cancel and reopening. Placing a part opens a command whose draft holds the position, the values
 * and a preview that is built separately, so the tests call finishBuild before they read the
 * preview or commit. Until OK the project stays as it was and just the shown result includes the
 * part. Changes to the draft or the project start another build, and a result is applied only if
 * it belongs to the newest one.
 */
#include <gtest/gtest.h>

#include "app/commands/CommandHooks.h"
#include "app/scripts/LibraryCommand.h"
#include "app/scripts/ScriptHooks.h"
#include "app/tests/CommandFixtures.h"
#include "app/tests/LibraryFixtures.h"
#include "core/script/ScriptParameters.h"
#include "core/script/ScriptRunner.h"

namespace Quarvel {
namespace {

using namespace CommandTests;

// A project with one body whose bounds run from (x0, y0, 0) to (x1, y1, 5).
Project boxProject(double x0, double y0, double x1, double y1) {
    // The script takes sizes and a corner, so the far corner is given as a difference: x from 2.04
    // to 42.04 becomes a width of 40 at 2.04.
    return ScriptRunner::run("box " + std::to_string(x1 - x0) + ", " + std::to_string(y1 - y0) + ", 5 on xy at (" +
                             std::to_string(x0) + ", " + std::to_string(y0) + ")");
}

TEST(LibraryPlacement, ANewPartGoesBesideTheVisibleBodies) {
    LibraryHarness h;
    auto editor = h.open(boxProject(2.04, -7.06, 42.04, 3));
    ASSERT_EQ(editor->baseResult->bodies.size(), 1u);
    const auto bounds = editor->baseResult->bodies[0].shape->bounds();
    // The bounds are checked first because the expected position below is worked out from them.
    ASSERT_NEAR(bounds.max.x, 42.04, 1e-9);
    ASSERT_NEAR(bounds.min.y, -7.06, 1e-9);
    placeLibraryPart(*editor, block());
    // x is the bodies' right edge plus a gap of 10, y their lower edge, both rounded to tenths:
    // 42.04 + 10 = 52.04 gives 52.0, and -7.06 gives -7.1.
    EXPECT_EQ(h.draft(*editor).position, (Vec2{52.0, -7.1}));

    // Hidden bodies do not count.
    Project hidden = editor->project;
    for (auto& [id, info] : hidden.bodies) info.hidden = true;
    auto other = h.open(hidden);
    placeLibraryPart(*other, block());
    // With nothing visible to stand beside, the part goes to the origin, as in an empty project.
    EXPECT_EQ(h.draft(*other).position, (Vec2{0, 0}));
    // Both placements started a build; they are brought to an end before the editors and the
    // harness go away.
    h.finishBuild(*editor);
    h.finishBuild(*other);
}

TEST(LibraryPlacement, AtTheOriginThePartKeepsItsPlaceAndOKWritesIt) {
    LibraryHarness h;
    auto editor = h.open();
    placeLibraryPart(*editor, block());
    EXPECT_EQ(editor->command.get()->kind, Kind::libraryPart);
    // The build has only been started when placeLibraryPart returns, so there is no preview to
    // read before finishBuild.
    EXPECT_TRUE(h.draft(*editor).building);
    h.finishBuild(*editor);
    const LibraryDraft& draft = h.draft(*editor);
    ASSERT_TRUE(draft.preview) << draft.error.value_or("");
    ASSERT_EQ(draft.added.size(), 1u);
    EXPECT_EQ(draft.preview->features.size(), 1u);
    ASSERT_EQ(draft.preview->libraryParts().size(), 1u);
    EXPECT_EQ(draft.preview->libraryParts()[0].part, "block");
    EXPECT_EQ(editor->result->bodies.size(), 1u); // the preview is what the editor shows
    EXPECT_TRUE(editor->project->features.empty());

    // Copied before the commit, which closes the command that holds the draft.
    const UUID last = draft.added.back();
    editor->commitCommand();
    EXPECT_FALSE(editor->command.get());
    EXPECT_EQ(editor->project->features.size(), 1u);
    // After OK the last step that the part added becomes the selected one.
    EXPECT_EQ(editor->selectedFeature.get(), last);
}

TEST(LibraryPlacement, AMovedPartEndsWithItsPlaceStep) {
    LibraryHarness h;
    auto editor = h.open();
    placeLibraryPart(*editor, block());
    setLibraryPartPosition(*editor, {30, 5});
    h.finishBuild(*editor);
    const LibraryDraft& draft = h.draft(*editor);
    ASSERT_TRUE(draft.preview) << draft.error.value_or("");
    const Feature& moved = draft.preview->features.back();
    EXPECT_EQ(moved.name, "Place Block");
    ASSERT_TRUE(moved.operation.is<Move>());
    EXPECT_EQ(moved.operation.get<Move>().translation, (Vec3{30, 5, 0}));
    // The move names the part's own body by the id of the step that made it, so other bodies would
    // stay where they are.
    EXPECT_EQ(moved.operation.get<Move>().bodies, std::vector<UUID>{draft.preview->features[0].id});
    EXPECT_EQ(draft.added.back(), moved.id);

    // Back at the origin the moving step goes again.
    setLibraryPartPosition(*editor, {0, 1e-10});
    h.finishBuild(*editor);
    // An offset of 1e-10 is not exactly zero but still counts as the origin, so the preview is
    // back to the part's single step.
    EXPECT_EQ(h.draft(*editor).preview->features.size(), 1u);
}

TEST(LibraryPlacement, FailuresShowTheirSentenceWithoutTheLine) {
    struct Case {
        std::string script;
        std::string error;
    };
    // An empty error means the wording is not compared; that case only checks that a message
    // exists and lacks the line prefix. The first script runs but yields only a sketch, the second
    // stops at its second line.
    const Case cases[] = {
        {"sketch on xy\n  rect (0, 0) to (1, 1)\nend\n", "This part makes no bodies."},
        {"box 1, 1, 1 on xy at (0, 0)\ncircle\n", ""},
    };
    for (const Case& c : cases) {
        LibraryHarness h;
        auto editor = h.open();
        LibraryPart part = block();
        part.source = c.script;
        placeLibraryPart(*editor, part);
        h.finishBuild(*editor);
        const LibraryDraft& draft = h.draft(*editor);
        EXPECT_FALSE(draft.preview);
        ASSERT_TRUE(draft.error);
        if (!c.error.empty()) {
            EXPECT_EQ(*draft.error, c.error);
        }
        EXPECT_FALSE(draft.error->starts_with("Line ")) << *draft.error;
        // Without a preview there is nothing to write, so the command has to stay open.
        editor->commitCommand();
        EXPECT_TRUE(editor->command.get()) << "OK is refused";
    }
}

TEST(LibraryPlacement, OfTwoQuickEditsOnlyTheSecondApplies) {
    LibraryHarness h;
    auto editor = h.open();
    placeLibraryPart(*editor, block());
    setLibraryPartValue(*editor, "w", 30);
    setLibraryPartValue(*editor, "w", 40);
    // Placing the part is generation 1, and the two edits make it 2 and 3.
    EXPECT_EQ(h.draft(*editor).generation, 3);
    // Each result comes back in turn; the older ones find a newer generation and are dropped.
    int applied = 0;
    // Counts the command changes that leave the draft no longer building, that is, the applied
    // results. It is set up before finishBuild so that it sees results as they are delivered.
    editor->command.subscribe([&] {
        if (editor->command.get() && editor->command.get()->library && !editor->command.get()->library->building)
            ++applied;
    });
    h.finishBuild(*editor);
    EXPECT_EQ(applied, 1);
    const LibraryDraft& draft = h.draft(*editor);
    ASSERT_TRUE(draft.preview);
    // The value is read back from the script text stored with the placed part, so this also shows
    // that the edit was written into the source.
    EXPECT_EQ(ScriptParameters::parse(draft.preview->libraryParts()[0].source)[0].value, 40);
}

TEST(LibraryPlacement, OKIsRefusedOnceTheProjectChanged) {
    LibraryHarness h;
    auto editor = h.open();
    placeLibraryPart(*editor, block());
    h.finishBuild(*editor);
    ASSERT_TRUE(h.draft(*editor).preview);
    // The document changed under the preview without a rebuild yet.
    editor->project = boxProject(0, 0, 1, 1);
    // The project was assigned directly, so the preview still rests on the old one. Committing it
    // now would lose the box, and so the command stays open and the project keeps its one step.
    commitLibraryPart(*editor);
    EXPECT_TRUE(editor->command.get());
    EXPECT_EQ(editor->project->features.size(), 1u);

    // A change through the editor builds again on the new project; then OK goes through.
    editor->updateProject([](Project& p) { p.features[0].name = "Base"; });
    // updateProject, unlike the direct assignment above, sets off the new build.
    EXPECT_TRUE(h.draft(*editor).building);
    h.finishBuild(*editor);
    editor->commitCommand();
    EXPECT_FALSE(editor->command.get());
    EXPECT_EQ(editor->project->features.size(), 2u) << "the base and the part";
}

TEST(LibraryPlacement, CancelLeavesTheProjectAlone) {
    LibraryHarness h;
    auto editor = h.open();
    placeLibraryPart(*editor, block());
    // Cancelled while the build is still under way. The calls below let its late result arrive, so
    // that the checks would notice if it reopened the command or changed the project.
    editor->cancelCommand();
    h.finishBuild(*editor);
    h.loop.waitForPosted(std::chrono::seconds(5));
    h.loop.runPosted();
    h.finishRegeneration();
    EXPECT_FALSE(editor->command.get());
    EXPECT_TRUE(editor->project->features.empty());
}

TEST(LibraryPlacement, APlacedPartOpensAgainWithItsValues) {
    LibraryHarness h;
    auto editor = h.open();
    placeLibraryPart(*editor, block("mine/Block"));
    setLibraryPartValue(*editor, "w", 30);
    h.finishBuild(*editor);
    editor->commitCommand();
    // A copy, because the later commit rewrites the project's own entry.
    const LibraryInstance placed = editor->project->libraryParts().at(0);

    // The selected step leads to its placement.
    editor->selectedFeature = placed.steps[0];
    // Any step id listed in the placement can lead back to it; here it is the first one.
    ASSERT_EQ(libraryInstanceForSelection(*editor), placed);
    editor->selectedFeature = std::nullopt;
    EXPECT_FALSE(libraryInstanceForSelection(*editor));

    editLibraryInstance(*editor, placed);
    const LibraryDraft& draft = h.draft(*editor);
    // The reopened draft is rebuilt from the placement, and its group follows from the
    // "mine/Block" id.
    EXPECT_EQ(draft.part.group, LibraryPart::Group::mine);
    EXPECT_EQ(draft.part.symbol, "person.crop.square");
    EXPECT_EQ(draft.part.source, placed.source);
    // The draft remembers which placement it edits, so the commit below replaces that one instead
    // of adding a second: still one part and one step, now with w at 50.
    EXPECT_EQ(draft.instance, placed.id);
    h.finishBuild(*editor);
    ASSERT_TRUE(h.draft(*editor).preview) << h.draft(*editor).error.value_or("");
    EXPECT_FALSE(h.draft(*editor).handEdited);
    setLibraryPartValue(*editor, "w", 50);
    h.finishBuild(*editor);
    editor->commitCommand();
    ASSERT_EQ(editor->project->libraryParts().size(), 1u);
    EXPECT_EQ(ScriptParameters::parse(editor->project->libraryParts()[0].source)[0].value, 50);
    EXPECT_EQ(editor->project->features.size(), 1u);

    // A placement the project does not hold opens nothing.
    LibraryInstance stranger = placed;
    // The same content under an id the project lacks: placements are looked up by id, not by what
    // they contain.
    stranger.id = UUID::random();
    editLibraryInstance(*editor, stranger);
    EXPECT_FALSE(editor->command.get());
}

} // namespace
} // namespace Quarvel
