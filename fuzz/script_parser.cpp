// Any script text tokenizes, parses and runs, or fails with a sentence about a line of the script.
#include "core/script/ScriptRunner.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace TolvaCore;
    const std::string_view script(reinterpret_cast<const char*>(data), size);
    try {
        (void)ScriptRunner::run(script);
    } catch (const ScriptError& error) {
        const int lines = 1 + int(std::count(script.begin(), script.end(), '\n'));
        if (error.message.empty() || error.line < 1 || error.line > lines) std::abort();
    }
    return 0;
}
