#pragma once
// Record of the sweep step: closed profiles swept along sketch curves.
#include <optional>
#include <vector>

#include "core/model/References.h"
#include "core/model/ResultMode.h"

namespace TolvaCore {

struct Sweep {
    std::vector<ProfileRef> profiles;
    std::optional<CurveRef> path;
    ResultMode mode = ResultMode::newBody;
    std::optional<UUID> target;
    friend bool operator==(const Sweep&, const Sweep&) = default;
};

Json toJSON(const Sweep& record);
Sweep fromJSON(const Json& json, Sweep*);

} // namespace TolvaCore
