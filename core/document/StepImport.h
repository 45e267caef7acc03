#pragma once
// Record of the STEP import step: the file is kept as a project attachment.
#include <string>

#include "core/foundation/Json.h"

namespace TolvaCore {

struct StepImport {
    std::string name;
    /// The attachment name of the STEP file's bytes in the project.
    std::string file;

    /// The body id of part `n` of the step `feature`: the step's own id for n < 1, else the id with
    /// bytes 12, 14 and 15 changed by n. Throws DocumentError above 65,535 parts, where ids would
    /// repeat.
    static UUID partID(int n, const UUID& feature);

    friend bool operator==(const StepImport&, const StepImport&) = default;
};

Json toJSON(const StepImport& record);
StepImport fromJSON(const Json& json, StepImport*);

} // namespace TolvaCore
