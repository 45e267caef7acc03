/*
 * Writes a flow-lines record to a JSON object and reads it back under the same keys. Reading
 * starts from a default record whose own values serve as fallbacks, so the defaults are stated
 * only in the struct; a new member needs a line in both functions.
 */
#include "core/formula/FlowLines.h"

namespace TolvaCore {

Json toJSON(const FlowLines& r) {
    Json json = Json::object();
    json["name"] = toJSON(r.name);
    json["profile"] = toJSON(r.profile);
    json["height"] = toJSON(r.height);
    json["count"] = toJSON(r.count);
    json["phase"] = toJSON(r.phase);
    json["path"] = toJSON(r.path);
    json["crossing"] = toJSON(r.crossing);
    json["lineWidth"] = toJSON(r.lineWidth);
    json["thickness"] = toJSON(r.thickness);
    json["side"] = toJSON(r.side);
    json["rimBottom"] = toJSON(r.rimBottom);
    json["rimTop"] = toJSON(r.rimTop);
    json["detail"] = toJSON(r.detail);
    json["parameters"] = toJSON(r.parameters);
    json["plane"] = toJSON(r.plane);
    json["position"] = toJSON(r.position);
    json["mode"] = toJSON(r.mode);
    putOptional(json, "target", r.target);
    return json;
}

// The unnamed pointer only selects the overload by type, since C++ cannot overload on the return
// type alone.
FlowLines fromJSON(const Json& json, FlowLines*) {
    FlowLines r;
    r.name = fieldOr(json, "name", r.name);
    r.profile = field<std::string>(json, "profile");
    r.height = field<double>(json, "height");
    // No range is checked here: lines() in FlowLinesBodies refuses a bad count, and mesh() a bad
    // height or thickness.
    r.count = field<int>(json, "count");
    r.phase = fieldOr(json, "phase", r.phase);
    r.path = field<std::string>(json, "path");
    r.crossing = fieldOr(json, "crossing", r.crossing);
    r.lineWidth = fieldOr(json, "lineWidth", r.lineWidth);
    r.thickness = fieldOr(json, "thickness", r.thickness);
    r.side = fieldOr(json, "side", r.side);
    r.rimBottom = fieldOr(json, "rimBottom", r.rimBottom);
    r.rimTop = fieldOr(json, "rimTop", r.rimTop);
    r.detail = fieldOr(json, "detail", r.detail);
    r.parameters = fieldOr(json, "parameters", r.parameters);
    r.plane = fieldOr(json, "plane", r.plane);
    r.position = fieldOr(json, "position", r.position);
    r.mode = fieldOr(json, "mode", r.mode);
    r.target = optionalField<UUID>(json, "target");
    return r;
}

} // namespace TolvaCore
