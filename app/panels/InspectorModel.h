#pragma once
// The inspector's form: a notice while a command is open, the selected step, or an invitation to
// start; then the picked faces, edges, planes and sketch items. Made afresh from the editor.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/document/LibraryInstance.h"
#include "core/foundation/UUID.h"

namespace Quarvel {

class Editor;
struct Pick;

struct InspectorNotice {
    std::string text;
    /// A named symbol; empty for the invitation.
    std::string symbol;
    friend bool operator==(const InspectorNotice&, const InspectorNotice&) = default;
};

struct InspectorModel {
    /// The notice of the open command, or the invitation to start; none while a step is shown
    /// or in sketch mode.
    std::optional<InspectorNotice> notice;
    /// The step whose section is shown.
    std::optional<TolvaCore::UUID> feature;
    /// The Part Library placement the selection belongs to; none while a command is open.
    std::optional<TolvaCore::LibraryInstance> library;
    /// One row per pick; empty hides the section.
    std::vector<std::string> selection;
    /// The first pick is an origin plane: "Create Sketch…" is offered.
    bool offersSketch = false;
};

inline constexpr std::string_view startInvitation = "Select a feature in the timeline, or start a sketch on a plane.";

InspectorModel inspectorModel(const Editor& editor);
/// "Lid · face 5 (flat)", "Body · edge 1", "XY plane", "Sketch curve".
std::string describePick(const Editor& editor, const Pick& pick);

} // namespace Quarvel
