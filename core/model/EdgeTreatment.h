#pragma once
// Record of the fillet and chamfer steps.
#include <vector>

#include "core/foundation/Json.h"

namespace TolvaCore {

struct EdgeTreatment {
    UUID body;
    /// Edge indices in that body's shape.
    std::vector<int> edges;
    /// Fillet radius or chamfer distance, mm.
    double value = 0;
    friend bool operator==(const EdgeTreatment&, const EdgeTreatment&) = default;
};

Json toJSON(const EdgeTreatment& record);
EdgeTreatment fromJSON(const Json& json, EdgeTreatment*);

} // namespace TolvaCore
