// Fuzzes the printer with the projects that project files hold: printing never fails, and the printed
// text either runs over the project or stops at a script error; nothing else may escape.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/document/ProjectFile.h"
#include "core/script/ScriptPrinter.h"
#include "core/script/ScriptRunner.h"

using namespace TolvaCore;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Project project;
    try {
        project = ProjectFile::decode(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const std::exception&) {
        return 0; // the project reader's own target covers its failures
    }
    const std::string script = ScriptPrinter::script(project);
    if (script.empty() || script.back() != '\n') std::abort();
    try {
        ScriptRunner::run(script, &project);
    } catch (const ScriptError& error) {
        if (error.message.empty() || error.line < 1) std::abort();
    }
    return 0;
}
