#pragma once
// Reading and writing the record inside a command's draft, shared by the command operations.
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "app/commands/Commands.h"
#include "app/editor/Command.h"
#include "kernel/core/Plane.h"

namespace Quarvel {

class Editor;

/// The draft's record when its operation is of type Record, else null.
template <class Record>
const Record* draftAs(const Command& command) {
    if (!command.draft) return nullptr;
    return std::get_if<Record>(&command.draft->operation.value);
}

/// The record of a fillet or chamfer draft, else null.
inline const TolvaCore::EdgeTreatment* draftEdgeTreatment(const Command& command) {
    if (const auto* f = draftAs<TolvaCore::Fillet>(command)) return f;
    return draftAs<TolvaCore::Chamfer>(command);
}

/// The operation's record when it is of type Record, else null.
template <class Record>
Record* recordOf(TolvaCore::FeatureOperation& operation) {
    return std::get_if<Record>(&operation.value);
}

inline TolvaCore::EdgeTreatment* edgeTreatmentOf(TolvaCore::FeatureOperation& operation) {
    if (auto* f = recordOf<TolvaCore::Fillet>(operation)) return f;
    return recordOf<TolvaCore::Chamfer>(operation);
}

/// Changes the open command's draft record when it is of type Record (others are written back
/// unchanged), then refreshes the result mode and regenerates; nothing without a command or draft.
template <class Record, class Edit>
void updateDraft(Editor& editor, Edit&& edit) {
    modifyDraftOperation(editor, [&](TolvaCore::FeatureOperation& operation) {
        if (auto* record = recordOf<Record>(operation)) edit(*record);
    });
}

/// Leaves sketch mode, wraps the record in a new draft step named by the project's next name for
/// `baseName`, and begins a fresh command of `kind` with it.
void startTool(Editor& editor, Command::Kind kind, TolvaCore::FeatureOperation operation, const std::string& baseName,
               Command::Field activeField, bool axisPicked = false);

/// A hole drilled into a face whose normal points further down than this looks down.
inline constexpr double facesDownZ = -0.7;
/// The sacrificial layer over the bore of a counterbore or nut trap drilled from below, mm.
inline constexpr double bridgeLayer = 0.2;
/// Whether a hole of this plane (resolved, or none) is drilled from below.
bool facesDown(const std::optional<TolvaKernel::Plane>& plane);

/// Points placed in the view snap to a fifth of the grid step at `scale` mm per view point,
/// halves away from zero; unchanged where there is no grid.
double snappedToGrid(double value, double scale);

/// A curve pattern keeps at most this many columns and rows, and copies around a circle.
inline constexpr int maxPatternCountXY = 200;
inline constexpr int maxPatternCount = 360;
void clampPatternCounts(TolvaCore::SketchPattern& pattern);

} // namespace Quarvel
