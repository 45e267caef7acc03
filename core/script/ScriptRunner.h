#pragma once
// Running a script: its statements become the steps, sketches and smart objects of a project.
#include <optional>
#include <string_view>

#include "core/document/Project.h"
#include "core/script/ScriptSyntax.h"

namespace TolvaCore::ScriptRunner {

/// The project a script builds. `previous` is the project the script replaces (its step ids,
/// body colours, library parts and imported files carry over) or, when `adding`, the project the
/// script's steps are added to, its steps named as the printer names them. Throws `ScriptError`
/// at the first error; nothing of a failed run is kept.
Project run(std::string_view script, const Project* previous = nullptr, bool adding = false);

} // namespace TolvaCore::ScriptRunner
