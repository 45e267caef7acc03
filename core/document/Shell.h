#pragma once
// Record of the shell step: a body hollowed to a wall thickness with chosen faces open.
#include <optional>
#include <vector>

#include "core/foundation/Json.h"

namespace TolvaCore {

struct Shell {
    std::optional<UUID> body;
    /// Face indices left open.
    std::vector<int> openFaces;
    double thickness = 2;
    friend bool operator==(const Shell&, const Shell&) = default;
};

Json toJSON(const Shell& record);
Shell fromJSON(const Json& json, Shell*);

} // namespace TolvaCore
