/*
 * Fills, runs and saves the editor's script draft and sums up its state in one status line.
 * scriptDraft is the text being edited and scriptDraftRun the text last printed from the project
 * or run without error; comparing the two tells whether edits are waiting. ScriptPanel forgets its
 * last results when the draft changes, starts a run at once or a short delay after a value edit,
 * and learns in runEnded how it went.
 */
#include "app/scripts/ScriptEditor.h"

#include <algorithm>

#include "app/editor/Editor.h"
#include "app/scripts/ScriptFiles.h"
#include "app/scripts/SmartObjectCommands.h"
#include "core/foundation/SafeFile.h"
#include "core/script/ScriptPrinter.h"

namespace Quarvel {

using TolvaCore::ScriptError;
namespace ScriptParameters = TolvaCore::ScriptParameters;

namespace {

constexpr std::string_view untitledObject = "Object";
constexpr std::string_view untitledScript = "Script";

} // namespace

// A given script replaces the draft. Without one, the project is printed afresh if the draft is
// empty or has no edits since its last run; a draft with edits is kept, so opening the panel does
// not lose them.
void openScriptPanel(Editor& editor, const std::optional<std::string>& script) {
    if (script) {
        editor.scriptDraft.set(*script);
        // With the run text empty, a script that was just handed over counts as edited until it
        // has run.
        editor.scriptDraftRun.modify([](std::string& run) { run.clear(); });
    } else if (editor.scriptDraft->empty() || editor.scriptDraft.get() == editor.scriptDraftRun.get()) {
        const std::string printed = TolvaCore::ScriptPrinter::script(editor.project);
        editor.scriptDraft.set(printed);
        editor.scriptDraftRun.set(printed);
    }
    // The ribbon switches to the code tab when the panel opens, but stays where it is if the panel
    // was open already.
    if (!editor.scriptPanelOpen.get()) {
        editor.scriptPanelOpen = true;
        editor.ribbonTab = RibbonTab::code;
    }
}

void saveScriptToLibrary(Editor& editor, const std::filesystem::path& folder) {
    try {
        const std::string name = saveUserPart(folder, editor.scriptDraft.get());
        editor.message = "Saved to the Part Library as \u201C" + name + "\u201D.";
    } catch (const std::exception& e) {
        editor.message = std::string(e.what());
    }
}

void saveScriptAsSmartObject(Editor& editor) {
    const std::string source = editor.scriptDraft;
    const std::string name = ScriptParameters::title(source).value_or(std::string(untitledObject));
    placeCopies(editor, addSmartObject(editor, name, source));
}

std::string defaultScriptFileName(std::string_view draft) {
    return ScriptParameters::title(draft).value_or(std::string(untitledScript));
}

TextRange lineRange(const std::string& text, int line) {
    size_t start = 0;
    for (int i = 1; i < line; ++i) {
        const size_t feed = text.find('\n', start);
        if (feed == std::string::npos) break;
        start = feed + 1;
    }
    // Without a further line feed find returns npos, which min cuts down to the end of the text.
    const size_t end = std::min(text.find('\n', start), text.size());
    return {start, end - start};
}

ScriptPanel::ScriptPanel(Editor& editor) : editor_(editor) {
    // An error, a failed save or a finished run speaks of the text as it was, so a change of the
    // draft clears all three.
    draftWatch_ = editor_.scriptDraft.subscribe([this] {
        error_ = std::nullopt;
        saveFailure_ = std::nullopt;
        ran_ = std::nullopt;
    });
}

// The timer and the subscription both call back into this object, so both have to be taken back
// before it goes.
ScriptPanel::~ScriptPanel() {
    cancelPendingRun();
    editor_.scriptDraft.unsubscribe(draftWatch_);
}

// Starts a run of the draft now, in place of one that is waiting on the timer. The text is copied
// because the user may go on typing while it runs.
void ScriptPanel::run() {
    cancelPendingRun();
    const std::string draft = editor_.scriptDraft;
    saveFailure_ = std::nullopt;
    error_ = std::nullopt;
    ran_ = std::nullopt;
    // A run is dropped when the project changes under it: what it replaces is the project now.
    editor_.runScriptFile(draft, false,
                          [&editor = editor_, panel = std::weak_ptr(self_), draft,
                           before = editor_.project.get()](ScriptRunEnd end) mutable {
                              // The text that ran is recorded, not the draft as it is by now. This
                              // comes before runEnded, which compares the two, and goes through
                              // the editor, so it happens even if the panel is gone.
                              if (!end.error && !end.dropped) editor.scriptDraftRun.set(draft);
                              // The weak pointer lets the panel be closed during a run; its part
                              // of the ending is then skipped.
                              if (const auto open = panel.lock()) (*open)->runEnded(std::move(end), std::move(before));
                          });
    // After the run it replaced was told its end.
    running_ = true;
    if (ran) ran();
}

// Takes the project from before the run and keeps it beside the new one, so status() can later
// tell by comparison whether the run stands or was undone.
void ScriptPanel::runEnded(ScriptRunEnd end, Project before) {
    running_ = false;
    if (end.error) {
        error_ = std::move(end.error);
        showLine(error_->line);
    }
    // Typing while it ran leaves the draft edited.
    if (!end.error && !end.dropped && editor_.scriptDraft.get() == editor_.scriptDraftRun.get())
        ran_ = Ran{std::move(before), editor_.project};
    if (ran) ran();
}

void ScriptPanel::setValue(const std::string& name, double value) {
    applyValueEdit(ScriptParameters::apply({{name, value}}, editor_.scriptDraft.get()));
}

void ScriptPanel::setText(const std::string& name, const std::string& text) {
    applyValueEdit(ScriptParameters::applyTexts({{name, text}}, editor_.scriptDraft.get()));
}

void ScriptPanel::applyValueEdit(const std::string& text) {
    // A value set to what the script already says causes no new run.
    if (text == editor_.scriptDraft.get()) return;
    editor_.scriptDraft.set(text);
    // Each edit starts the delay again, so a slider being dragged leads to one run after it pauses
    // and not to one for every step.
    cancelPendingRun();
    pendingRun_ = editor_.host().loop.startTimer(liveRunDelay, [this, text] {
        // The timer has fired, so its id is dropped before run() would try to cancel it.
        pendingRun_ = std::nullopt;
        // If the draft was changed in the meantime or the panel closed, this run is skipped.
        if (editor_.scriptPanelOpen.get() && editor_.scriptDraft.get() == text) run();
    });
}

void ScriptPanel::showLine(int line) { selection = lineRange(editor_.scriptDraft, line); }

// Writes the draft's bytes unchanged. A failure is kept for the status line until the next
// successful save, run or change of the draft.
void ScriptPanel::saveTo(const std::filesystem::path& path) {
    const std::string& draft = editor_.scriptDraft.get();
    try {
        TolvaCore::SafeFile::replace(path, std::vector<uint8_t>(draft.begin(), draft.end()));
        saveFailure_ = std::nullopt;
    } catch (const TolvaCore::SafeFile::Failure& failure) {
        saveFailure_ = failure.sentence("The script could not be saved");
    }
}

std::vector<TolvaCore::ScriptParameter> ScriptPanel::parameters() const {
    return ScriptParameters::parse(editor_.scriptDraft.get());
}

// The first condition that holds wins, so a failed save is shown even while a script runs, and an
// error comes before any comparison of texts.
ScriptStatus ScriptPanel::status() const {
    using Kind = ScriptStatus::Kind;
    if (saveFailure_) return {Kind::saveFailed, *saveFailure_};
    if (running_) return {Kind::running, std::string(runningText)};
    if (error_) return {Kind::error, error_->errorDescription()};
    // If a run took the project from P0 to P1, P1 reads as run and P0 as undone. Any other project
    // matches neither and falls through to the comparison of the two texts.
    if (ran_ && editor_.project.get() == ran_->built) return {Kind::ran, "Rebuilt from the script. Ctrl+Z undoes it."};
    if (ran_ && editor_.project.get() == ran_->before)
        return {Kind::undone, "The run was undone. Ctrl+Shift+Z redoes it."};
    if (editor_.scriptDraft.get() == editor_.scriptDraftRun.get())
        return {Kind::inStep, "Change a value, or write steps, then Run."};
    return {Kind::edited, "Edited \u2013 press Run to rebuild the part."};
}

// Without a waiting run this does nothing, so callers need not check first.
void ScriptPanel::cancelPendingRun() {
    if (pendingRun_) editor_.host().loop.cancelTimer(*pendingRun_);
    pendingRun_ = std::nullopt;
}

// The table is built on the first call and lives until the program ends, so callers may keep the
// reference. Each entry pairs a line of script with a hint, which may be empty.
const std::vector<ScriptReference::Section>& ScriptReference::sections() {
    static const std::vector<Section> all{
        {"Basics",
         {{"w = 40", "a value; use it anywhere: w/2 + 3"},
          {"w = 40  # Width (10 to 80)", "at the top: a field and slider in Values"},
          {"plate = extrude …", "name a step to refer to it later"},
          {"repeat i from 1 to 5 … end", "repeat lines (add step 2)"},
          {"if a > b … else … end", "choose; and, or, not"},
          {"sin cos sqrt min max round", "functions; angles in degrees"},
          {"# note", "a comment"},
          {"named \"Name\" · as \"Body\"", "step name · body name"}}},
        {"Sketch",
         {{"s = sketch on xy … end", "or: on face 3 of plate offset 2"},
          {"line (0, 0) to (10, 0)", "add construction, as name"},
          {"rect (0, 0) to (20, 10)", ""},
          {"circle (5, 5) r 3", "or d 6"},
          {"arc (0, 0) from (5, 0) to (0, 5)", "centre first; cw"},
          {"spline (0, 0) (10, 5) (20, 0)", ""},
          {"slot (0, 0) to (20, 0) r 4", ""},
          {"polygon (0, 0) through (10, 0) sides 6", ""},
          {"ellipse (0, 0) major (10, 0) minor 4", ""},
          {"text \"Hi\" at (0, 0) height 8", "font \"Futura-Bold\", angle"}}},
        {"Solids",
         {{"extrude s at (5, 5) by 10", "symmetric; new join cut intersect; into plate"},
          {"extrude face 3 of plate by 2", ""},
          {"revolve s around line s.axis by 270", "x axis, sketch y, edge 4 of plate"},
          {"box 20, 20, 10 on xy at (0, 0)", ""},
          {"cylinder r 5 h 20", "sphere r 10 · torus 15, 4"},
          {"coil r 10 pitch 5 turns 4 section 1.5", ""},
          {"sweep s at (0, 0) along p.c1, p.c2", "pipe along … diameter 6 wall 1"},
          {"loft a at (0, 0), b at (0, 0)", "ruled"},
          {"rib along s.c1 thickness 2 depth 10", ""}}},
        {"Change",
         {{"fillet plate edges 1, 2 r 2", "chamfer … d 1"},
          {"hole on face 6 of plate at (10, 10) diameter 5 depth 8",
           "through, counterbore 9 by 3, countersink 9 at 90, nut 5.5 by 2.7, flat"},
          {"hole … diameter 3 through fit slide", "fit exact, press, tight, slide, loose, inplace · for insert \"M3 × "
                                                  "5.7\" (screw, sockethead, selftapping, nut, magnet)"},
          {"shell plate open 6 wall 2", ""},
          {"offsetface plate faces 6 by 1.5", "negative moves the faces in"},
          {"thread face 3 of bolt M6", "pitch 1, clearance 0.2 or fit slide, length 10"},
          {"emboss label at (3, 4) depth 1", "deboss · inlay (sunk and filled: its own body, for a second filament)"},
          {"move plate by (40, 0, 0)", "rotate (0, 0, 90), about (…), copy"},
          {"pattern peg along x 5 every 12", "and y 2 every 20 · around z axis 6 over 360"},
          {"mirror plate across yz", "new"},
          {"scale plate by 2", "or by (1, 1, 0.5)"},
          {"combine plate with peg cut", "join, intersect; keep"},
          {"split plate with xz offset 4", "pins 1.75 depth 6 · magnets 6 by 2 (fit press, count 2)"},
          {"split arm with bed 170 by 170 by 170",
           "pieces that fit the bed; x 2, y 1, z 1 · nolabels · pins or magnets"}}},
    };
    return all;
}

} // namespace Quarvel
