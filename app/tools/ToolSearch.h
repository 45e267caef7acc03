#pragma once
// The tool search: every tool the window can start at the moment, found by name. In model mode
// the fixed tool catalogue followed by the built-in library parts; while a sketch is edited the
// sketch tools and the sketch commands. Typing filters and ranks; choosing runs the entry.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/tools/ToolGlyph.h"

namespace Quarvel {

class Editor;

/// One entry of the search; its title is its identity.
struct ToolCommand {
    std::string title;
    ToolGlyph glyph;
    /// The key chord shown at the row's right, in portable key text ("Ctrl+Alt+S").
    std::optional<std::string_view> shortcut;
    /// Further words the entry is found by, by prefix.
    std::vector<std::string> aliases;
    /// Ranks after every matching tool (the library parts).
    bool later = false;
    std::function<void(Editor&)> run;

    const std::string& id() const { return title; }

    /// The entries for the editor's mode, in catalogue order.
    static std::vector<ToolCommand> catalogue(const Editor& editor);
};

/// The words of a title, split at every " ", "/" and "(" ("curves)" keeps its parenthesis).
std::vector<std::string> titleWords(std::string_view text);

/// The entries matching the query, best first: the title begins with it, a word of the title
/// does, the title holds it, an alias begins with it; the later entries after all the others, and
/// catalogue order among equals. A blank query keeps the whole list; letter case and surrounding
/// spaces do not count.
std::vector<ToolCommand> rankTools(std::vector<ToolCommand> commands, std::string_view query);

/// What Edit Library Part says when nothing selected came from the library.
inline constexpr std::string_view noLibrarySelection = "Select a step or a body that came from the Part Library.";

} // namespace Quarvel
