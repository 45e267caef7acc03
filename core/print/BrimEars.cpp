/*
 * Writes brim ears to JSON and reads them back; both directions must keep the same four keys.
 */
#include "core/print/BrimEars.h"

namespace TolvaCore {

Json toJSON(const BrimEars& ears) {
    Json json = Json::object();
    putOptional(json, "body", ears.body);
    json["diameter"] = toJSON(ears.diameter);
    json["thickness"] = toJSON(ears.thickness);
    json["sharperThan"] = toJSON(ears.sharperThan);
    return json;
}

BrimEars fromJSON(const Json& json, BrimEars*) {
    // Filled by position, so reordering the struct's three doubles would silently swap their
    // values.
    return {optionalField<UUID>(json, "body"), field<double>(json, "diameter"), field<double>(json, "thickness"),
            field<double>(json, "sharperThan")};
}

} // namespace TolvaCore
