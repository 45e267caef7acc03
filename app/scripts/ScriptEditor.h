#pragma once
// The script panel: the editor's operations that open, close and save it, and the model of the
// panel itself, which runs the script, takes value edits with a live run a quarter second after
// the last one, selects an erring line and says what state the draft is in.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/editor/HostLoop.h"
#include "core/document/Project.h"
#include "core/script/ScriptParameters.h"
#include "core/script/ScriptSyntax.h"

namespace Quarvel {

class Editor;
struct ScriptRunEnd;

/// Opens the panel on `script` (which then counts as not run), or on the timeline as a script
/// unless the draft holds edits not run yet. Opening turns the ribbon to its code tab.
void openScriptPanel(Editor& editor, const std::optional<std::string>& script);
/// Saves the draft as a user part in `folder` and says so in the editor's message.
void saveScriptToLibrary(Editor& editor, const std::filesystem::path& folder);
/// Makes a smart object of the draft, named by its title ("Object" without one), and starts
/// placing copies of it.
void saveScriptAsSmartObject(Editor& editor);

/// The file name a save of the draft offers: its title, or "Script" (a printed timeline has none).
std::string defaultScriptFileName(std::string_view draft);

/// A stretch of the draft, in bytes.
struct TextRange {
    std::size_t start = 0;
    std::size_t length = 0;
    friend bool operator==(const TextRange&, const TextRange&) = default;
};

/// The line `line` (from 1) of `text` without its line feed; below 1 the first line, past the
/// end the last.
TextRange lineRange(const std::string& text, int line);

/// What the panel's footer says.
struct ScriptStatus {
    enum class Kind { error, saveFailed, ran, undone, inStep, edited, running };
    Kind kind = Kind::inStep;
    std::string text;
    friend bool operator==(const ScriptStatus&, const ScriptStatus&) = default;
};

/// One panel, made when the panel is shown and dropped when it closes; the draft itself lives in
/// the editor, so it outlives the panel.
class ScriptPanel {
public:
    explicit ScriptPanel(Editor& editor);
    /// A pending live run goes with the panel.
    ~ScriptPanel();
    ScriptPanel(const ScriptPanel&) = delete;
    ScriptPanel& operator=(const ScriptPanel&) = delete;

    /// Starts a run of the draft as the whole timeline, dropping the run under way; once it
    /// ends a failure shows in the footer and selects its line. Closing the panel leaves the run
    /// going.
    void run();
    /// The value controls' handlers: rewrite the draft and schedule the live run.
    void setValue(const std::string& name, double value);
    void setText(const std::string& name, const std::string& text);
    /// Takes a draft rewritten by a value edit; the script runs `liveRunDelay` after the last edit
    /// unless the draft changed meanwhile or the panel closed.
    void applyValueEdit(const std::string& text);
    /// Selects one line of the draft.
    void showLine(int line);
    /// Writes the draft to the file at `path`, replacing it whole or not at all; the footer says
    /// why a save failed until the next save succeeds or the draft changes.
    void saveTo(const std::filesystem::path& path);

    /// The values at the top of the draft.
    std::vector<TolvaCore::ScriptParameter> parameters() const;
    ScriptStatus status() const;
    const std::optional<TolvaCore::ScriptError>& error() const { return error_; }
    /// Set by the panel to select an erring line; the view takes it and clears it.
    std::optional<TextRange> selection;
    /// Told when a run starts and when it ends, the live ones included, so that the view shows
    /// its state.
    std::function<void()> ran;
    bool showValues = true;

    static constexpr HostLoop::Duration liveRunDelay = std::chrono::milliseconds(250);
    /// The values area is never taller than this, points; from `valuesScrollFrom` values on it
    /// takes that height and scrolls.
    static constexpr int valuesMaxHeight = 230;
    static constexpr std::size_t valuesScrollFrom = 7;
    /// What the footer and the run sheet say while a run is under way.
    static constexpr std::string_view runningText = "Running the script\u2026";

private:
    void cancelPendingRun();
    void runEnded(ScriptRunEnd end, TolvaCore::Project before);

    Editor& editor_;
    std::optional<TolvaCore::ScriptError> error_;
    std::optional<std::string> saveFailure_;
    /// The projects before and after the last run, while the draft is what ran: the footer says
    /// whether an undo or a redo left the project as the run made it or as it was before.
    struct Ran {
        TolvaCore::Project before, built;
    };
    std::optional<Ran> ran_;
    bool running_ = false;
    /// Held only by the panel: a run that ends after the panel closed finds it gone.
    std::shared_ptr<ScriptPanel*> self_ = std::make_shared<ScriptPanel*>(this);
    std::optional<HostLoop::TimerId> pendingRun_;
    uint64_t draftWatch_ = 0;
};

/// The command reference: sections of (syntax, note) entries.
struct ScriptReference {
    struct Entry {
        std::string syntax;
        std::string note;
    };
    struct Section {
        std::string title;
        std::vector<Entry> entries;
    };
    static constexpr std::string_view intro =
        "Faces and edges are numbered as the inspector shows them. Planes: xy, xz, yz (offset 5) or face N of a body.";
    static const std::vector<Section>& sections();
};

} // namespace Quarvel
