#include "core/print/SplitConnector.h"

namespace TolvaCore {

namespace {
using Kind = SplitConnector::Kind;
} // namespace

SplitConnector SplitConnector::make(Kind kind) {
    if (kind == Kind::magnet) return {Kind::magnet, 6, 2, Fit::press, std::nullopt};
    return {Kind::pin, 1.75, 6, Fit::slide, std::nullopt};
}

std::string_view title(Kind kind) { return kind == Kind::pin ? "Pins" : "Magnets"; }

Json toJSON(const SplitConnector& connector) {
    Json json = Json::object();
    json["kind"] = toJSON(connector.kind);
    json["diameter"] = toJSON(connector.diameter);
    json["depth"] = toJSON(connector.depth);
    json["fit"] = toJSON(connector.fit);
    putOptional(json, "count", connector.count);
    return json;
}

SplitConnector fromJSON(const Json& json, SplitConnector*) {
    return {field<Kind>(json, "kind"), field<double>(json, "diameter"), field<double>(json, "depth"),
            field<Fit>(json, "fit"), optionalField<int>(json, "count")};
}

} // namespace TolvaCore
