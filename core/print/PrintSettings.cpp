/*
 * Builds print settings and moves them to and from JSON. Reading starts from make, so printer and
 * bridge already hold their defaults when the JSON is consulted, and those defaults stay for a key
 * it lacks; nozzle and layer have no such fallback.
 */
#include "core/print/PrintSettings.h"

namespace TolvaCore {

PrintSettings PrintSettings::make(double nozzle, double layer) {
    PrintSettings settings;
    settings.nozzle = nozzle;
    settings.layer = layer;
    return settings;
}

const std::array<double, 6>& PrintSettings::nozzles() {
    static constexpr std::array<double, 6> list{0.2, 0.25, 0.4, 0.6, 0.8, 1.0};
    return list;
}

Json toJSON(const PrintSettings& settings) {
    Json json = Json::object();
    json["nozzle"] = toJSON(settings.nozzle);
    json["layer"] = toJSON(settings.layer);
    json["printer"] = toJSON(settings.printer);
    json["bridge"] = toJSON(settings.bridge);
    return json;
}

// The pointer argument is never read; its type alone picks this overload.
PrintSettings fromJSON(const Json& json, PrintSettings*) {
    PrintSettings settings = PrintSettings::make(field<double>(json, "nozzle"), field<double>(json, "layer"));
    settings.printer = fieldOr<std::string>(json, "printer", settings.printer);
    settings.bridge = fieldOr<double>(json, "bridge", settings.bridge);
    return settings;
}

} // namespace TolvaCore
