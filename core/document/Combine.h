#pragma once
// Record of the combine step: a boolean of tool bodies on a target body.
#include <optional>
#include <vector>

#include "core/model/ResultMode.h"

namespace TolvaCore {

struct Combine {
    std::optional<UUID> target;
    std::vector<UUID> tools;
    /// The boolean to apply; not a result mode of the step.
    ResultMode operation = ResultMode::join;
    bool keepTools = false;
    friend bool operator==(const Combine&, const Combine&) = default;
};

Json toJSON(const Combine& record);
Combine fromJSON(const Json& json, Combine*);

} // namespace TolvaCore
