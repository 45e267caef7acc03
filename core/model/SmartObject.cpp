/*
 * Carries a smart object's id, name and script to and from a flat JSON object.
 */
#include "core/model/SmartObject.h"

namespace TolvaCore {

Json toJSON(const SmartObject& object) {
    Json json = Json::object();
    json["id"] = toJSON(object.id);
    json["name"] = toJSON(object.name);
    json["source"] = toJSON(object.source);
    return json;
}

SmartObject fromJSON(const Json& json, SmartObject*) {
    // Name and source are both strings; keep declaration order.
    return {field<UUID>(json, "id"), field<std::string>(json, "name"), field<std::string>(json, "source")};
}

} // namespace TolvaCore
