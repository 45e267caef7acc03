#include "core/print/BedGrid.h"

namespace TolvaCore {

Json toJSON(const BedGrid& grid) {
    Json json = Json::object();
    json["piece"] = toJSON(grid.piece);
    putOptional(json, "x", grid.x);
    putOptional(json, "y", grid.y);
    putOptional(json, "z", grid.z);
    json["labels"] = toJSON(grid.labels);
    return json;
}

BedGrid fromJSON(const Json& json, BedGrid*) {
    return {field<TolvaKernel::Vec3>(json, "piece"), optionalField<int>(json, "x"), optionalField<int>(json, "y"),
            optionalField<int>(json, "z"), fieldOr<bool>(json, "labels", true)};
}

} // namespace TolvaCore
