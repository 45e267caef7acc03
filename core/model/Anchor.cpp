/*
 * Converts an anchor to and from a JSON object with one key per field, using the same six keys in
 * both directions.
 */
#include "core/model/Anchor.h"

namespace TolvaCore {

Json toJSON(const Anchor& anchor) {
    Json json = Json::object();
    json["kind"] = toJSON(anchor.kind);
    json["body"] = toJSON(anchor.body);
    json["index"] = toJSON(anchor.index);
    json["point"] = toJSON(anchor.point);
    json["direction"] = toJSON(anchor.direction);
    json["size"] = toJSON(anchor.size);
    return json;
}

Anchor fromJSON(const Json& json, Anchor*) {
    // The values fill the struct by position, so their order must follow the member order in
    // `Anchor`.
    return {field<Anchor::Kind>(json, "kind"),
            field<UUID>(json, "body"),
            field<int64_t>(json, "index"),
            field<TolvaKernel::Vec3>(json, "point"),
            field<TolvaKernel::Vec3>(json, "direction"),
            field<double>(json, "size")};
}

} // namespace TolvaCore
