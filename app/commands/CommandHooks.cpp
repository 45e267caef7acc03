#include "app/commands/CommandHooks.h"

#include "app/editor/Editor.h"

namespace Quarvel {

CommandHooks CommandHooks::defaults() {
    return {
        [](const Editor&) { return std::optional<TolvaCore::GearLayout>(); },
        [](Editor&, int, int) {},
        [](Editor& editor) { editor.gearSpin = std::nullopt; },
        [](Editor&) {},
        [](const Editor&) { return false; },
    };
}

CommandHooks& commandHooks() {
    static CommandHooks hooks = CommandHooks::defaults();
    return hooks;
}

} // namespace Quarvel
