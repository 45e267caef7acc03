/*
 * Names the body modes and sides for display and carries a mode to and from JSON as an object
 * whose key is the case and whose value holds its fields. `toJSON` and `fromJSON` must use the
 * same keys, or saved modes no longer read back.
 */
#include "core/surface/SurfaceBodyMode.h"

namespace TolvaCore {

using Mode = SurfaceBodyMode;

std::string_view title(ThicknessSide side) {
    switch (side) {
    case ThicknessSide::below: return "Below";
    case ThicknessSide::above: return "Above";
    case ThicknessSide::both: return "Both sides";
    }
    return {};
}

std::string_view title(const SurfaceBodyMode& mode) {
    // Looked up by the variant's index, so the order must follow its alternatives; a new
    // alternative without a title would read past the end.
    constexpr std::string_view titles[] = {"Solid on base", "Thickness", "Globe", "Surface only", "Solid inside"};
    return titles[mode.value.index()];
}

Json toJSON(const SurfaceBodyMode& mode) {
    if (const auto* m = std::get_if<Mode::Solid>(&mode.value)) return caseObject("solid", {{"base", toJSON(m->base)}});
    if (const auto* m = std::get_if<Mode::Thickness>(&mode.value))
        return caseObject("thickness", {{"_0", toJSON(m->thickness)}, {"side", toJSON(m->side)}});
    if (const auto* m = std::get_if<Mode::Globe>(&mode.value))
        return caseObject("globe", {{"radius", toJSON(m->radius)}, {"wall", toJSON(m->wall)}});
    // Only the two cases without fields are left here.
    return caseObject(mode.is<Mode::Surface>() ? "surface" : "inside");
}

// The unnamed pointer is never read; its type alone selects this overload.
SurfaceBodyMode fromJSON(const Json& json, SurfaceBodyMode*) {
    const std::string key = caseKey(json, {"solid", "thickness", "globe", "surface", "inside"});
    const Json& payload = json[key];
    return inKey(key, [&]() -> SurfaceBodyMode {
        expectObject(payload);
        if (key == "solid") return {Mode::Solid{field<double>(payload, "base")}};
        if (key == "thickness")
            return {Mode::Thickness{field<double>(payload, "_0"), field<ThicknessSide>(payload, "side")}};
        if (key == "globe") return {Mode::Globe{field<double>(payload, "radius"), field<double>(payload, "wall")}};
        if (key == "surface") return {Mode::Surface{}};
        return {Mode::Inside{}};
    });
}

} // namespace TolvaCore
