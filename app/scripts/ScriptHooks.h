#pragma once
// How the script panel, the Part Library and the smart objects plug into the commands, the ribbon
// and the panels.
namespace Quarvel {

struct CommandHooks;

/// Fills the hooks the script views answer; the others keep what they hold.
void installScriptHooks(CommandHooks& hooks);

} // namespace Quarvel
