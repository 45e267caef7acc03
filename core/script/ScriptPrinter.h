#pragma once
// Printing a project as a script: the text that the script runner reads back into the same steps.
#include <string>

#include "core/document/Project.h"

namespace TolvaCore::ScriptPrinter {

/// A header comment, a block per smart object and a statement per step (a block per sketch), with
/// the names that `ScriptNames` gives. Never fails: what cannot be resolved is written as a
/// placeholder ("missing body", "?") that the runner reports when the text is run.
std::string script(const Project& project);

} // namespace TolvaCore::ScriptPrinter
