/*
 * Holds the built-in printer table, looks printers up by id, and gives a profile its JSON form and
 * its hash. Lookups hand out references into one static table, so they stay valid while the
 * program runs.
 */
#include "core/print/PrinterProfile.h"

#include "core/model/References.h"

namespace TolvaCore {

const std::vector<PrinterProfile>& PrinterProfile::all() {
    // Rows stop at the build height, so nozzle and layer take the member defaults, 0.4 and 0.2.
    // Row order matters: the first row is the fallback printer.
    static const std::vector<PrinterProfile> table{
        {"bambu-x1", "Bambu Lab X1 / P1 / P2S", {256, 256}, 256},
        {"bambu-a1", "Bambu Lab A1", {256, 256}, 256},
        {"bambu-a1-mini", "Bambu Lab A1 mini", {180, 180}, 180},
        {"bambu-h2d", "Bambu Lab H2D", {350, 320}, 325},
        {"prusa-mk4", "Prusa MK4", {250, 210}, 220},
        {"prusa-core-one", "Prusa Core One", {250, 220}, 270},
        {"prusa-mini", "Prusa MINI", {180, 180}, 180},
        {"creality-k1", "Creality K1", {220, 220}, 250},
        {"creality-ender3-v3", "Creality Ender-3 V3", {220, 220}, 250},
        {"elegoo-neptune4", "Elegoo Neptune 4", {225, 225}, 265},
    };
    return table;
}

const PrinterProfile& PrinterProfile::named(std::string_view id) {
    for (const PrinterProfile& profile : all())
        if (profile.id == id) return profile;
    // The table is a non-empty literal, so front() exists.
    return all().front();
}

Json toJSON(const PrinterProfile& profile) {
    Json json = Json::object();
    json["id"] = toJSON(profile.id);
    json["name"] = toJSON(profile.name);
    json["bed"] = toJSON(profile.bed);
    json["height"] = toJSON(profile.height);
    json["nozzle"] = toJSON(profile.nozzle);
    json["layer"] = toJSON(profile.layer);
    return json;
}

PrinterProfile fromJSON(const Json& json, PrinterProfile*) {
    // The braces fill members by position, so this order must follow the declaration order in the
    // struct.
    return {field<std::string>(json, "id"), field<std::string>(json, "name"), field<TolvaKernel::Vec2>(json, "bed"),
            field<double>(json, "height"),  field<double>(json, "nozzle"),    field<double>(json, "layer")};
}

} // namespace TolvaCore

size_t std::hash<TolvaCore::PrinterProfile>::operator()(const TolvaCore::PrinterProfile& profile) const noexcept {
    // 0 and -0 are equal, so they must hash alike.
    const auto number = [](double value) { return std::hash<double>{}(value == 0 ? 0.0 : value); };
    // Covers the same fields that equality compares; a field hashed but not compared would let
    // equal profiles hash differently.
    size_t seed = std::hash<std::string>{}(profile.id);
    TolvaCore::hashCombine(seed, std::hash<std::string>{}(profile.name));
    for (double value : {profile.bed.x, profile.bed.y, profile.height, profile.nozzle, profile.layer})
        TolvaCore::hashCombine(seed, number(value));
    return seed;
}
