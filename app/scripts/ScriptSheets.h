#pragma once
// The models of the script views' sheets: the Part Library window, the sheet that runs a script
// file, and the sheet that edits one smart object.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/foundation/UUID.h"
#include "core/script/PartLibrary.h"
#include "core/script/ScriptParameters.h"
#include "core/script/ScriptSyntax.h"

namespace Quarvel {

class Editor;
struct ScriptRunEnd;

/// The Part Library window: the built-in parts and the user's, filtered by group and search text.
struct LibraryBrowser {
    /// The user's parts, read when the window opens and after a deletion.
    std::vector<TolvaCore::LibraryPart> mine;
    std::string query;
    /// None: every group.
    std::optional<TolvaCore::LibraryPart::Group> group;

    /// One row of the group list: "All Parts" (no group) first, then the groups that have parts.
    struct GroupRow {
        std::optional<TolvaCore::LibraryPart::Group> group;
        std::string title;
        std::string symbol;
        /// Parts in the group, whatever the search text.
        int count = 0;
        bool selected = false;
    };

    /// The built-in parts in catalogue order, then the user's.
    std::vector<TolvaCore::LibraryPart> allParts() const;
    std::vector<TolvaCore::LibraryPart> shownParts() const;
    std::vector<GroupRow> groupRows() const;
    /// What the grid says when it shows no part.
    std::string emptyMessage() const;
};

/// The sheet that runs a script file into the project, with its values set first.
struct RunSheet {
    /// The file's name without its extension.
    std::string name;
    std::string source;
    /// The steps go at the end of the timeline, else they replace it.
    bool adding = true;
    std::optional<TolvaCore::ScriptError> error;
    /// Its run is under way.
    bool running = false;

    /// The value controls' handlers: rewrite the script and clear the error; nothing runs.
    void setValue(const std::string& value, double number);
    void setText(const std::string& value, const std::string& text);
    /// Starts the script's run into the project (replacing an empty timeline whatever `adding`
    /// says), dropping the run under way; `ended` is told how it ended, for `runEnded`.
    void run(Editor& editor, std::function<void(ScriptRunEnd)> ended);
    /// Takes the end of its run: true when it ran and the sheet closes, else `error` tells why
    /// (none when the run was dropped).
    bool runEnded(ScriptRunEnd end);

    /// The choice between adding and replacing is offered only while the project has steps.
    static bool offersAdding(const Editor& editor);
    std::string addingNote() const;

    /// The values area: at most this high, points, and that high from `valuesFillFrom` values on.
    static constexpr int valuesMaxHeight = 320;
    static constexpr std::size_t valuesFillFrom = 9;
};

/// The sheet that edits one smart object: a copy of its name and script until Save.
struct SmartObjectSheet {
    TolvaCore::UUID id;
    std::string name;
    std::string source;
    std::optional<std::string> error;

    /// The object's name and script from the project; empty when it is gone.
    static SmartObjectSheet load(const Editor& editor, const TolvaCore::UUID& id);
    /// "2 placements": the Place Copies steps that use the object.
    std::string placementsText(const Editor& editor) const;
    /// Stores name ("Object" when empty) and script once the script runs on its own; true when
    /// the sheet closes.
    bool save(Editor& editor);
    /// Removes the object unless copies of it are placed; true when the sheet closes.
    bool remove(Editor& editor);
};

} // namespace Quarvel
