#pragma once
// What the commands call of the gear systems, the part library and the feature commands. Those
// install their own functions once at start-up; until they do, each default takes the road of
// "nothing there": no gear layout, no library step failed, nothing to commit.
#include <functional>
#include <optional>

#include "app/commands/CommandModel.h"
#include "core/gears/GearLayout.h"
#include "core/model/PlaneRef.h"
#include "core/print/SplitLayout.h"

namespace Quarvel {

class Editor;

struct CommandHooks {
    /// The layout of the open gear-system draft, or none.
    std::function<std::optional<TolvaCore::GearLayout>(const Editor&)> gearLayout;
    /// Sets one gear's teeth of the open gear-system draft (the callee clamps and respaces).
    std::function<void(Editor&, int gear, int teeth)> setGearTeeth;
    /// Stops the spinning gear system.
    std::function<void(Editor&)> stopGearSpin;
    /// Commits an open library-part command.
    std::function<void(Editor&)> commitLibraryPart;
    /// A step that the library draft added failed in the last regeneration.
    std::function<bool(const Editor&)> libraryPartHasFailedStep;
    /// The lock layout of the open split draft as last built, or none (also in plane mode and
    /// while the pieces are shown apart).
    std::function<std::optional<TolvaCore::SplitLayout>(const Editor&)> splitPreview;
    /// The place (edge index, fraction of its length) on the split layout's edges nearest a view
    /// point: on `edge` only unless `anyEdge`, otherwise within reach of the pointer; or none.
    std::function<std::optional<std::pair<int, double>>(const Editor&, TolvaKernel::Vec2 at, int edge, bool anyEdge)>
        dragSplit;
    /// Moves one lock override of the split draft to a place on the layout.
    std::function<void(Editor&, int override, std::pair<int, double> place)> dragSplitLockOverride;
    /// One step of the gear-system drag held in the editor's `gearDrag`.
    std::function<void(Editor&, TolvaKernel::Vec2 at)> dragGear;
    /// The value labels of an open gear-system command.
    std::function<std::vector<CanvasField>(const Editor&)> gearCanvasFields;
    /// Places the gear-system draft on a plane and makes its centre the active input.
    std::function<void(Editor&, const TolvaCore::PlaneRef& plane)> moveGearInput;

    static CommandHooks defaults();
};

/// The hooks in force; main thread only.
CommandHooks& commandHooks();

} // namespace Quarvel
