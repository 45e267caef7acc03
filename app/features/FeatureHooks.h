#pragma once
// How the feature commands plug into the commands, the ribbon and the panels.
namespace Quarvel {

struct CommandHooks;

/// Fills the hooks the feature commands answer; the others keep what they hold.
void installFeatureHooks(CommandHooks& hooks);

} // namespace Quarvel
