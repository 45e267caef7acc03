/*
 * Stores an edge treatment as JSON and reads it back by the same three keys, filling members by
 * position.
 */
#include "core/model/EdgeTreatment.h"

namespace TolvaCore {

Json toJSON(const EdgeTreatment& r) {
    return {{"body", toJSON(r.body)}, {"edges", toJSON(r.edges)}, {"value", toJSON(r.value)}};
}

EdgeTreatment fromJSON(const Json& j, EdgeTreatment*) {
    return {field<UUID>(j, "body"), field<std::vector<int>>(j, "edges"), field<double>(j, "value")};
}

} // namespace TolvaCore
