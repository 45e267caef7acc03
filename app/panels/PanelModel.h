#pragma once
// What the command panel shows for the open command: its header, instruction, the rows of its
// kind, the failures that keep it from being committed, and OK. Made afresh from the editor
// after every change of the command or the regeneration result.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/panels/PanelRows.h"
#include "app/tools/RibbonTools.h"

namespace Quarvel {

class CommandLayer;
struct Command;

/// The rows of the larger tools' own field views, which are laid out above this model: none for a
/// command they do not lay out.
using FieldViews = std::function<std::optional<std::vector<PanelRow>>(Editor&, const Command&)>;

struct PanelModel {
    std::string title;
    /// The command's glyph; a library part's own symbol while one is placed or edited.
    RibbonIcon icon = ToolGlyph::sketch;
    std::optional<std::string> prompt;
    std::vector<PanelRow> rows;
    /// Red banners: the first failed step a library part added, then the draft's own failure.
    std::vector<std::string> failures;
    /// "Done" for a measurement, else "OK".
    std::string okTitle;
    bool okEnabled = false;

    /// None without an open command: the panel shows nothing. A tool that the field views do not
    /// lay out (or all, without them) shows `notInThisBuild` in their place.
    static std::optional<PanelModel> make(Editor& editor, const CommandLayer& commands,
                                          const FieldViews& fieldViews = {});
};

/// The sentence shown for settings that a later part of the program brings.
inline constexpr std::string_view notInThisBuild = "These settings are not part of this build yet.";

} // namespace Quarvel
