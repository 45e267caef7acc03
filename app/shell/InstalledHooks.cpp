/*
 * Passes the hooks object from commandHooks() to the feature installer first, then to the script
 * installer.
 */
#include "app/shell/InstalledHooks.h"

#include "app/commands/CommandHooks.h"
#include "app/features/FeatureHooks.h"
#include "app/scripts/ScriptHooks.h"

namespace Quarvel {

void installCommandHooks() {
    CommandHooks& hooks = commandHooks();
    installFeatureHooks(hooks);
    installScriptHooks(hooks);
}

} // namespace Quarvel
