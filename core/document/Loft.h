#pragma once
// Record of the loft step: a body through sections in order.
#include <optional>
#include <vector>

#include "core/model/References.h"
#include "core/model/ResultMode.h"

namespace TolvaCore {

struct Loft {
    std::vector<ProfileRef> profiles;
    /// Straight surfaces between consecutive sections instead of smooth ones.
    bool ruled = false;
    ResultMode mode = ResultMode::newBody;
    std::optional<UUID> target;
    friend bool operator==(const Loft&, const Loft&) = default;
};

Json toJSON(const Loft& record);
Loft fromJSON(const Json& json, Loft*);

} // namespace TolvaCore
