#pragma once
// The program's one place where the subsystems above the commands plug their functions into the
// commands' hooks, before the first window opens.
namespace Quarvel {

void installCommandHooks();

} // namespace Quarvel
