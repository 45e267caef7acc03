#include "app/shell/InstalledHooks.h"

#include "app/commands/CommandHooks.h"
#include "app/features/FeatureHooks.h"

namespace Quarvel {

void installCommandHooks() {
    CommandHooks& hooks = commandHooks();
    installFeatureHooks(hooks);
}

} // namespace Quarvel
