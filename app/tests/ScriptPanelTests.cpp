/*
 * Drives the script panel and its editor with a clock the test advances and regeneration that ends
 * when the test says so. Text sits in scriptDraft, taken from the timeline or given on opening;
 * setValue rewrites it and runs it after a delay, while run hands it over at once. When the run
 * ends well, the project changes and scriptDraftRun takes the text that ran. The footer's status
 * comes out of these: draft against last run, a run under way, the last error and the project now
 * in the editor.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/commands/CommandHooks.h"
#include "app/scripts/ScriptEditor.h"
#include "app/scripts/ScriptHooks.h"
#include "app/tests/CommandFixtures.h"
#include "core/foundation/SafeFile.h"
#include "core/script/ScriptRunner.h"
#include "core/tests/WriteFaults.h"

namespace Quarvel {
namespace {

using namespace CommandTests;
using namespace std::chrono_literals;

const char* valuedScript = "w = 20  # Width (10 to 80)\nh = 5  # Height\nbox w, 10, h on xy at (0, 0)\n";

// Installs the script hooks first, since tests close the panel through commandHooks().
struct PanelHarness : CommandHarness {
    PanelHarness() { installScriptHooks(commandHooks()); }
    // Counts the project changes that reach the document.
    std::shared_ptr<Editor> openCounting(Project project = {}) {
        // The counter is attached after opening, so it starts at 0 for the test's own steps. It
        // captures this harness, which therefore has to outlive the editor.
        auto editor = open(std::move(project));
        editor->onChange = [this](const Project&, MergeKey) { ++changes; };
        return editor;
    }
    int changes = 0;
};

TEST(ScriptPanel, OpensOnTheTimelineInStep) {
    PanelHarness h;
    // A box, a move and a scale make three timeline steps, the number the generated heading gives.
    auto editor = h.open(ScriptRunner::run("a = box 10, 10, 10 on xy at (0, 0)\nmove a by (5, 0, 0)\nscale a by 2\n"));
    openScriptPanel(*editor, std::nullopt);
    EXPECT_TRUE(editor->scriptPanelOpen.get());
    EXPECT_EQ(editor->ribbonTab.get(), RibbonTab::code);
    EXPECT_TRUE(editor->scriptDraft->starts_with("# 3 steps. Change a value and press Run; the part rebuilds.\n"))
        << editor->scriptDraft.get();
    ScriptPanel panel(*editor);
    EXPECT_EQ(panel.status(), (ScriptStatus{ScriptStatus::Kind::inStep, "Change a value, or write steps, then Run."}));
}

TEST(ScriptPanel, TypingMarksTheDraftEditedAndRunsNothingAndReopeningKeepsIt) {
    PanelHarness h;
    auto editor = h.openCounting();
    openScriptPanel(*editor, std::nullopt);
    {
        // The panel object ends with this block, before the panel is closed and reopened; the
        // draft lives on in the editor.
        ScriptPanel panel(*editor);
        editor->scriptDraft.set(editor->scriptDraft.get() + "x");
        EXPECT_EQ(panel.status(),
                  (ScriptStatus{ScriptStatus::Kind::edited, "Edited \u2013 press Run to rebuild the part."}));
        h.loop.advance(1s);
    }
    const std::string typed = editor->scriptDraft;
    commandHooks().closeScriptPanel(*editor);
    // The timeline changes while the panel is closed, which makes the two cases differ: an edited
    // draft is kept, one equal to scriptDraftRun is written anew from the timeline.
    editor->updateProject([](Project& p) { p.append(Primitive{{Primitive::Kind::Sphere{3}}}); });
    openScriptPanel(*editor, std::nullopt);
    EXPECT_EQ(editor->scriptDraft.get(), typed);
    EXPECT_EQ(h.changes, 1) << "only the edit above";

    // An in-step draft follows the timeline.
    editor->scriptDraftRun = typed;
    openScriptPanel(*editor, std::nullopt);
    EXPECT_NE(editor->scriptDraft.get(), typed);
}

TEST(ScriptPanel, ValueEditsRunOnceAQuarterSecondAfterTheLast) {
    PanelHarness h;
    auto editor = h.openCounting();
    openScriptPanel(*editor, std::string(valuedScript));
    ScriptPanel panel(*editor);
    ASSERT_EQ(panel.parameters().size(), 2u);
    panel.setValue("w", 30);
    h.loop.advance(100ms);
    panel.setValue("w", 31);
    // The second edit restarts the wait: 340 ms after the first and 240 ms after the second
    // nothing is queued; another 10 ms completes the 250 and one run starts with 31.
    h.loop.advance(240ms);
    EXPECT_EQ(h.regen.waiting(), 0u);
    h.loop.advance(10ms);
    h.finishRegeneration();
    EXPECT_EQ(h.changes, 1);
    EXPECT_EQ(panel.status().kind, ScriptStatus::Kind::ran);
    EXPECT_EQ(panel.status().text, "Rebuilt from the script. Ctrl+Z undoes it.");
    EXPECT_EQ(editor->scriptDraftRun.get(), editor->scriptDraft.get());
    EXPECT_TRUE(editor->scriptDraft->starts_with("w = 31"));

    // A value the script already holds schedules nothing.
    panel.setValue("w", 31);
    EXPECT_EQ(h.loop.timerCount(), 0u);
}

TEST(ScriptPanel, AnEditOvertakenByTypingOrClosingRunsNothing) {
    for (const bool closing : {false, true}) {
        PanelHarness h;
        auto editor = h.openCounting();
        openScriptPanel(*editor, std::string(valuedScript));
        ScriptPanel panel(*editor);
        // No time passes after this edit, so it is still waiting its quarter second when the panel
        // closes or the draft changes again.
        panel.setValue("h", 8);
        if (closing) {
            commandHooks().closeScriptPanel(*editor);
        } else {
            editor->scriptDraft.set(editor->scriptDraft.get() + "\n");
        }
        h.loop.advance(1s);
        EXPECT_EQ(h.changes, 0) << closing;
    }
}

TEST(ScriptPanel, AFailedRunShowsItsLineAndSelectsIt) {
    PanelHarness h;
    auto editor = h.openCounting();
    openScriptPanel(*editor, std::string("box 1, 1, 1 on xy at (0, 0)\nwobble 3"));
    ScriptPanel panel(*editor);
    panel.run();
    h.finishRegeneration();
    ASSERT_TRUE(panel.error());
    EXPECT_EQ(panel.status().kind, ScriptStatus::Kind::error);
    EXPECT_TRUE(panel.status().text.starts_with("Line 2: ")) << panel.status().text;
    EXPECT_EQ(panel.selection, (TextRange{28, 8}));
    EXPECT_EQ(h.changes, 0);
    // Any change of the draft clears the error.
    editor->scriptDraft.set("box 1, 1, 1 on xy at (0, 0)\n");
    EXPECT_EQ(panel.status().kind, ScriptStatus::Kind::edited);
    panel.run();
    h.finishRegeneration();
    EXPECT_EQ(panel.status().kind, ScriptStatus::Kind::ran);
    EXPECT_EQ(h.changes, 1);
}

// A run goes to the worker and the panel answers at once; the project stays as it was until the
// run has ended.
TEST(ScriptPanel, TheProjectStaysAsItWasUntilTheRunEnds) {
    PanelHarness h;
    auto editor = h.openCounting();
    openScriptPanel(*editor, std::string("box 1, 1, 1 on xy at (0, 0)\n"));
    ScriptPanel panel(*editor);
    int told = 0;
    // Called when a run starts and again when it ends, so the count is 1 after run() and 2 after
    // the worker is done.
    panel.ran = [&] { ++told; };
    panel.run();
    EXPECT_EQ(h.changes, 0);
    EXPECT_TRUE(editor->project->features.empty());
    EXPECT_EQ(panel.status(), (ScriptStatus{ScriptStatus::Kind::running, "Running the script\u2026"}));
    EXPECT_EQ(told, 1);
    // Typing meanwhile is taken and leaves the run going; the draft shows edited once it ran.
    editor->scriptDraft.set(editor->scriptDraft.get() + "# more\n");
    EXPECT_EQ(panel.status().kind, ScriptStatus::Kind::running);
    ASSERT_EQ(h.regen.waiting(), 1u);
    h.finishRegeneration();
    EXPECT_EQ(h.changes, 1);
    EXPECT_EQ(editor->project->features.size(), 1u);
    EXPECT_EQ(editor->result->bodies.size(), 1u);
    EXPECT_EQ(told, 2);
    EXPECT_EQ(panel.status().kind, ScriptStatus::Kind::edited);
    // The run recorded the text it was given, not the draft with the line added since, so the two
    // differ and the status turns to edited.
    EXPECT_EQ(editor->scriptDraftRun.get(), "box 1, 1, 1 on xy at (0, 0)\n");
}

// Run again, an edit of the project and the window closing each drop the run under way, as a
// newer rebuild drops an older one: its project is never kept.
TEST(ScriptPanel, ANewerRunAnEditOrClosingDropsTheRunUnderWay) {
    enum class Meanwhile { runAgain, edit, close };
    for (const Meanwhile meanwhile : {Meanwhile::runAgain, Meanwhile::edit, Meanwhile::close}) {
        PanelHarness h;
        auto editor = h.open();
        // Whole projects are kept, not a count, so the test can tell from the content which change
        // came through.
        std::vector<Project> kept;
        editor->onChange = [&](const Project& p, MergeKey) { kept.push_back(p); };
        openScriptPanel(*editor, std::string("box 1, 1, 1 on xy at (0, 0)\n"));
        ScriptPanel panel(*editor);
        panel.run();
        switch (meanwhile) {
        case Meanwhile::runAgain:
            editor->scriptDraft.set("box 2, 2, 2 on xy at (0, 0)\n");
            panel.run();
            break;
        case Meanwhile::edit:
            editor->updateProject([](Project& p) { p.append(Primitive{{Primitive::Kind::Sphere{3}}}); });
            break;
        case Meanwhile::close: editor->stopScriptRun(); break;
        }
        EXPECT_EQ(panel.status().kind,
                  meanwhile == Meanwhile::runAgain ? ScriptStatus::Kind::running : ScriptStatus::Kind::edited)
            << int(meanwhile);
        h.finishRegeneration();
        // Running again delivers one project, the second script's; the edit delivers one, its own
        // sphere; closing delivers none and the project stays empty.
        const size_t edits = meanwhile == Meanwhile::close ? 0 : 1;
        ASSERT_EQ(kept.size(), edits) << int(meanwhile);
        if (edits) {
            const auto& kind = kept.back().features.at(0).operation.get<Primitive>().kind;
            EXPECT_EQ(kind.is<Primitive::Kind::Box>(), meanwhile == Meanwhile::runAgain);
            if (meanwhile == Meanwhile::runAgain) {
                EXPECT_EQ(kind.get<Primitive::Kind::Box>().size.x, 2);
            }
        }
        EXPECT_EQ(editor->project.get(), edits ? kept.back() : Project{});
        EXPECT_EQ(panel.status().kind,
                  meanwhile == Meanwhile::runAgain ? ScriptStatus::Kind::ran : ScriptStatus::Kind::edited)
            << int(meanwhile);
    }
}

// After the run is undone the footer says so and how to redo it, and after the redo again that
// the part is the script's; once the project is neither, it says neither.
TEST(ScriptPanel, TheFooterFollowsTheRunThroughUndoAndRedo) {
    PanelHarness h;
    auto editor = h.open(ScriptRunner::run("box 1, 1, 1 on xy at (0, 0)\n"));
    const Project before = editor->project;
    openScriptPanel(*editor, std::string("box 1, 1, 1 on xy at (0, 0)\nsphere r 2\n"));
    ScriptPanel panel(*editor);
    panel.run();
    h.finishRegeneration();
    // Copies of both projects are needed, as handing them back below plays undo and redo; they
    // have to differ or the footer could not tell the two states apart.
    const Project built = editor->project;
    ASSERT_NE(built, before);
    const ScriptStatus ran{ScriptStatus::Kind::ran, "Rebuilt from the script. Ctrl+Z undoes it."};
    const ScriptStatus undone{ScriptStatus::Kind::undone, "The run was undone. Ctrl+Shift+Z redoes it."};
    EXPECT_EQ(panel.status(), ran);
    // Undo and redo hand the window's projects to the editor.
    editor->documentChanged(before);
    EXPECT_EQ(panel.status(), undone);
    editor->documentChanged(built);
    EXPECT_EQ(panel.status(), ran);
    // A further sphere gives a project that is neither the one before the run nor the one it
    // built, so both messages end.
    editor->updateProject([](Project& p) { p.append(Primitive{{Primitive::Kind::Sphere{3}}}); });
    EXPECT_EQ(panel.status().kind, ScriptStatus::Kind::inStep);
}

TEST(ScriptPanel, LinesAreFoundByTheirNumber) {
    struct Case {
        std::string text;
        int line;
        TextRange range;
    };
    const Case cases[] = {
        {"ab\ncd", 3, {3, 2}},   {"ab\ncd", 0, {0, 2}}, {"ab\ncd", 1, {0, 2}},
        {"ab\ncd\n", 2, {3, 2}}, {"", 4, {0, 0}},       {"ab\n\ncd", 2, {3, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(lineRange(c.text, c.line), c.range) << c.text << " " << c.line;
}

TEST(ScriptPanel, SavesToTheLibraryAndMakesSmartObjects) {
    PanelHarness h;
    auto editor = h.open();
    const auto folder = std::filesystem::path(testing::TempDir()) / "panel-library";
    std::filesystem::remove_all(folder);
    openScriptPanel(*editor, std::nullopt);
    // The draft of an empty project offers no title, so each use falls back to its own name: "My
    // part" in the library, "Script" for a file, "Object" for the smart object.
    saveScriptToLibrary(*editor, folder);
    EXPECT_EQ(editor->message.get(), "Saved to the Part Library as \u201CMy part\u201D.");
    EXPECT_EQ(defaultScriptFileName(editor->scriptDraft.get()), "Script");

    saveScriptAsSmartObject(*editor);
    ASSERT_EQ(editor->project->objects().size(), 1u);
    EXPECT_EQ(editor->project->objects()[0].name, "Object");
    ASSERT_TRUE(editor->command.get());
    EXPECT_EQ(editor->command.get()->kind, Kind::placeCopies);

    // A failure to save is the message.
    const auto blocked = folder / "blocked";
    { std::ofstream(blocked) << "a file where the folder should be"; }
    // The path runs through a plain file, so creating the Library folder must fail; the inner
    // braces above closed that file first.
    saveScriptToLibrary(*editor, blocked / "Library");
    ASSERT_TRUE(editor->message.get());
    EXPECT_TRUE(editor->message.get()->starts_with("The Part Library folder could not be made"))
        << *editor->message.get();
}

// A save to a file is whole or not at all: the disk refusing the last bytes keeps the old file,
// and the footer says which file and why, as no line of the script is at fault, until a save
// succeeds.
TEST(ScriptPanel, AFailedSaveSaysWhyUntilASaveSucceeds) {
    namespace fs = std::filesystem;
    PanelHarness h;
    auto editor = h.open();
    const std::string draft = "box 10, 10, 10 on xy at (0, 0)\n";
    openScriptPanel(*editor, draft);
    ScriptPanel panel(*editor);
    const fs::path folder = fs::path(testing::TempDir()) / "panel-save";
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path file = folder / "Part.qvscript";
    { std::ofstream(file) << "old"; }
    const auto text = [&] { return TolvaCore::SafeFile::read(file).value_or(std::vector<uint8_t>{}); };
    const std::vector<uint8_t> old{'o', 'l', 'd'};

    // The parent folder does not exist and saving does not create it, so the system's reason is
    // shown with the file name alone, not the path.
    panel.saveTo(folder / "missing" / "Part.qvscript");
    EXPECT_EQ(panel.status(),
              (ScriptStatus{ScriptStatus::Kind::saveFailed,
                            "The script could not be saved to “Part.qvscript”: No such file or directory."}));
    {
        // The draft is 31 bytes, so the limit of 15 stops the write partway. The limit ends with
        // the block; the save further down needs the full length.
        const FileSizeLimit full(draft.size() / 2);
        panel.saveTo(file);
    }
    EXPECT_EQ(panel.status(), (ScriptStatus{ScriptStatus::Kind::saveFailed,
                                            "The script could not be saved to “Part.qvscript”: File too large."}));
    EXPECT_EQ(text(), old);
    // One entry means the failed save left no partial file next to the old one.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);

    panel.saveTo(file);
    // The successful save clears the failure, and as the draft was saved but never run, the status
    // beneath is edited.
    EXPECT_EQ(panel.status().kind, ScriptStatus::Kind::edited) << panel.status().text;
    EXPECT_EQ(text(), std::vector<uint8_t>(draft.begin(), draft.end()));
    fs::remove_all(folder);
}

TEST(ScriptPanel, TheReferenceListsItsFourSections) {
    const auto& sections = ScriptReference::sections();
    ASSERT_EQ(sections.size(), 4u);
    EXPECT_EQ(sections[0].title, "Basics");
    EXPECT_EQ(sections[0].entries[1].syntax, "w = 40  # Width (10 to 80)");
    EXPECT_EQ(sections[3].title, "Change");
    EXPECT_EQ(sections[3].entries.back().note,
              "pieces that fit the bed; x 2, y 1, z 1 \u00B7 nolabels \u00B7 pins or magnets");
}

} // namespace
} // namespace Quarvel
