// Fuzzes the regeneration: a project file is read and its timeline built. Reading may fail with
// the reader's sentences; a project that reads must build without a crash and leave a status for
// every step.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/document/ProjectFile.h"
#include "core/regen/Regenerator.h"

using namespace TolvaCore;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Project project;
    try {
        project = ProjectFile::decode(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const std::exception&) {
        return 0;
    }
    Regenerator regenerator;
    const RegenResult result = regenerator.evaluate(project);
    for (const Feature& feature : project.features)
        if (!result.status.contains(feature.id)) std::abort();
    // An unchanged project builds nothing again and gives the same statuses.
    if (regenerator.evaluate(project).status != result.status || regenerator.lastApplied() != 0) std::abort();
    return 0;
}
