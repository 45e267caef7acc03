/*
 * Supplies default connectors and pin presets, names a connector whose size matches a preset,
 * works out the drilled depth and converts connectors to and from JSON. The kind steers each of
 * these choices: pins are looked up in the table here, magnets in the shared magnet sizes.
 */
#include "core/print/SplitConnector.h"

#include "core/model/MagnetSizes.h"

namespace TolvaCore {

namespace {
using Kind = SplitConnector::Kind;
} // namespace

SplitConnector SplitConnector::make(Kind kind) {
    if (kind == Kind::magnet) return {Kind::magnet, 6, 2, Fit::press, std::nullopt};
    return {Kind::pin, 1.75, 6, Fit::slide, std::nullopt};
}

const std::vector<SplitConnector::Pin>& SplitConnector::pins() {
    // The first row has the size that make gives a pin, so a fresh pin reports this preset's name.
    static const std::vector<Pin> table{{"Filament 1.75 mm", 1.75, 6},
                                        {"Dowel 3 mm", 3, 8},
                                        {"Dowel 4 mm", 4, 10},
                                        {"Dowel 5 mm", 5, 12},
                                        {"Dowel 6 mm", 6, 15}};
    return table;
}

std::optional<std::string_view> SplitConnector::presetName() const {
    if (kind == Kind::magnet) {
        for (const auto& magnet : magnetSizes())
            if (magnet.d == diameter && magnet.t == depth) return magnet.name;
    } else {
        for (const auto& pin : pins())
            if (pin.d == diameter && pin.depth == depth) return pin.name;
    }
    return std::nullopt;
}

double SplitConnector::holeDepth() const {
    // A magnet sinks just below the cut face so the two faces still meet.
    constexpr double magnetSink = 0.1;
    // A magnet 2 mm thick gets a 2.1 mm hole; a 6 mm pin depth stays 6.
    return kind == Kind::magnet ? depth + magnetSink : depth;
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
