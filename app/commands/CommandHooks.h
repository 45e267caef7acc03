#pragma once
// What the commands call of the gear systems, the part library and the feature commands. Those
// install their own functions once at start-up; until they do, each default takes the road of
// "nothing there": no gear layout, no library step failed, nothing to commit.
#include <functional>
#include <optional>

#include "core/gears/GearLayout.h"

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

    static CommandHooks defaults();
};

/// The hooks in force; main thread only.
CommandHooks& commandHooks();

} // namespace Quarvel
