/*
 * Derives the gear limits that follow from the axle and converts the gear-system record to and
 * from JSON. The rod diameter and fit gap set the bore, the bore sets the fewest teeth, and
 * usableTeeth narrows the range the solver works in. Records are written member by member, while
 * each variant becomes an object named after its case. Reading a whole system starts from the
 * default record and replaces the keys that are present, leaving most range checks to the solver.
 */
#include "core/gears/GearSystem.h"

#include "kernel/core/Basics.h"

#include <algorithm>

namespace TolvaCore {

using Axle = GearSystem::Axle;
using Bore = GearSystem::Bore;
using Frame = GearSystem::Frame;

// Pins and holes carry their own diameter; the screw and the two filaments have fixed ones, with
// the thicker filament as the fall-through.
double Axle::rodDiameter() const {
    if (const auto* pin = std::get_if<Axle::Pin>(&value)) return pin->diameter;
    if (const auto* hole = std::get_if<Axle::Hole>(&value)) return hole->diameter;
    if (is<Axle::ScrewM3>()) return 3.0;
    return is<Axle::Filament175>() ? 1.75 : 2.85;
}

int GearSystem::minimumTeeth() const {
    constexpr int fewestTeeth = 4, mostTeeth = 1 << 20;
    // The root circle lies 1.25 modules inside the pitch radius of module * teeth / 2; solving for
    // the teeth gives this formula. A 15 mm pin at module 2 needs 2 * (7.5 + 2 + 2.5) / 2 = 12
    // teeth before the fit gap, and any gap up to 1 mm rounds that up to 13.
    const double needed = 2 * (axle.rodDiameter() / 2 + gap(fit) + boreWall + 1.25 * module) / module;
    return int(TolvaKernel::boundedInt(needed, fewestTeeth, mostTeeth, TolvaKernel::RoundingRule::up));
}

std::optional<std::pair<int, int>> GearSystem::usableTeeth() const {
    // Only the lower bound moves: 12 to 80 with a minimum of 13 becomes 13 to 80, and 8 to 12
    // leaves nothing.
    const int lower = std::max(teeth.first, minimumTeeth());
    if (lower > teeth.second) return std::nullopt;
    return std::pair{lower, teeth.second};
}

// The same rod and gap terms appear in minimumTeeth; if one changes alone, the wall around the
// bore is no longer the one allowed for.
double GearSystem::boreRadius() const { return axle.rodDiameter() / 2 + gap(fit); }

std::string_view title(GearSystem::Direction direction) {
    return direction == GearSystem::Direction::same ? "Same way" : "Opposite";
}

std::string_view title(const Axle& axle) {
    // Indexed by the variant's active alternative, so the order must match the type list in Axle.
    // The returned view points at a string literal and outlives the call.
    constexpr std::string_view titles[] = {"Printed pin", "Hole", "M3 screw", "1.75 mm filament", "2.85 mm filament"};
    return titles[axle.value.index()];
}

std::string_view title(const Bore& bore) {
    // Same order as the alternatives of Bore.
    constexpr std::string_view titles[] = {"Round", "D", "Hex"};
    return titles[bore.value.index()];
}

Json toJSON(const GearSystem::Input& input) {
    Json json = Json::object();
    json["position"] = toJSON(input.position);
    putOptional(json, "teeth", input.teeth);
    json["turn"] = toJSON(input.turn);
    return json;
}

GearSystem::Input fromJSON(const Json& json, GearSystem::Input*) {
    // Values are matched to members by position, so this list must follow the declaration order of
    // Input.
    return {field<TolvaKernel::Vec2>(json, "position"), optionalField<int>(json, "teeth"),
            field<GearSystem::Turn>(json, "turn")};
}

Json toJSON(const GearSystem::Output& output) {
    Json json = Json::object();
    json["ratio"] = toJSON(output.ratio);
    json["direction"] = toJSON(output.direction);
    putOptional(json, "position", output.position);
    putOptional(json, "layer", output.layer);
    return json;
}

GearSystem::Output fromJSON(const Json& json, GearSystem::Output*) {
    return {field<GearRatio>(json, "ratio"), field<GearSystem::Direction>(json, "direction"),
            optionalField<TolvaKernel::Vec2>(json, "position"), optionalField<int>(json, "layer")};
}

// The case names are the stored format and must match the list in the reader below; renaming one
// makes saved systems unreadable.
Json toJSON(const Axle& axle) {
    if (const auto* a = std::get_if<Axle::Pin>(&axle.value))
        return caseObject("pin", {{"diameter", toJSON(a->diameter)}});
    if (const auto* a = std::get_if<Axle::Hole>(&axle.value))
        return caseObject("hole", {{"diameter", toJSON(a->diameter)}});
    if (axle.is<Axle::ScrewM3>()) return caseObject("screwM3");
    return caseObject(axle.is<Axle::Filament175>() ? "filament175" : "filament285");
}

Axle fromJSON(const Json& json, Axle*) {
    const std::string key = caseKey(json, {"pin", "hole", "screwM3", "filament175", "filament285"});
    const Json& payload = json[key];
    // The lambda runs under the case's key, and its explicit return type lets each alternative
    // convert to Axle.
    return inKey(key, [&]() -> Axle {
        expectObject(payload);
        if (key == "pin") return {Axle::Pin{field<double>(payload, "diameter")}};
        if (key == "hole") return {Axle::Hole{field<double>(payload, "diameter")}};
        if (key == "screwM3") return {Axle::ScrewM3{}};
        if (key == "filament175") return {Axle::Filament175{}};
        // The last case is the one left untested, so a key added to the list above needs its own
        // branch before this line.
        return {Axle::Filament285{}};
    });
}

Json toJSON(const Bore& bore) {
    if (const auto* b = std::get_if<Bore::DShaft>(&bore.value))
        return caseObject("dShaft", {{"flat", toJSON(b->flat)}});
    return caseObject(bore.is<Bore::Round>() ? "round" : "hex");
}

Bore fromJSON(const Json& json, Bore*) {
    const std::string key = caseKey(json, {"round", "dShaft", "hex"});
    const Json& payload = json[key];
    return inKey(key, [&]() -> Bore {
        expectObject(payload);
        if (key == "dShaft") return {Bore::DShaft{field<double>(payload, "flat")}};
        if (key == "round") return {Bore::Round{}};
        // Hex is the untested remainder here, as it is in the writer.
        return {Bore::Hex{}};
    });
}

Json toJSON(const Frame& frame) {
    if (const auto* p = std::get_if<Frame::Plate>(&frame.value))
        return caseObject("plate", {{"thickness", toJSON(p->thickness)}, {"margin", toJSON(p->margin)}});
    // A default-constructed Frame is also "none", although a default GearSystem has a plate.
    return caseObject("none");
}

Frame fromJSON(const Json& json, Frame*) {
    const std::string key = caseKey(json, {"none", "plate"});
    const Json& payload = json[key];
    return inKey(key, [&]() -> Frame {
        expectObject(payload);
        if (key == "plate")
            return {Frame::Plate{field<double>(payload, "thickness"), field<double>(payload, "margin")}};
        return {Frame::None{}};
    });
}

Json toJSON(const GearSystem& system) {
    Json json = Json::object();
    json["name"] = toJSON(system.name);
    json["plane"] = toJSON(system.plane);
    json["module"] = toJSON(system.module);
    json["pressureAngle"] = toJSON(system.pressureAngle);
    json["width"] = toJSON(system.width);
    json["layerGap"] = toJSON(system.layerGap);
    json["layers"] = toJSON(system.layers);
    json["teeth"] = toJSON(system.teeth);
    json["input"] = toJSON(system.input);
    json["outputs"] = toJSON(system.outputs);
    json["fit"] = toJSON(system.fit);
    json["axle"] = toJSON(system.axle);
    json["bore"] = toJSON(system.bore);
    json["frame"] = toJSON(system.frame);
    // The layout is the one member of the system that may be absent; the others are written even
    // when they equal their defaults.
    putOptional(json, "layout", system.layout);
    return json;
}

GearSystem fromJSON(const Json& json, GearSystem*) {
    // Supplies the fallback for each key below, so a default changed in the struct also changes
    // how records lacking that key are read.
    GearSystem s;
    s.name = fieldOr(json, "name", s.name);
    s.plane = fieldOr(json, "plane", s.plane);
    s.module = fieldOr(json, "module", s.module);
    s.pressureAngle = fieldOr(json, "pressureAngle", s.pressureAngle);
    s.width = fieldOr(json, "width", s.width);
    s.layerGap = fieldOr(json, "layerGap", s.layerGap);
    s.layers = fieldOr(json, "layers", s.layers);
    s.teeth = fieldOr(json, "teeth", s.teeth);
    // Equal bounds pass, allowing a single tooth count. The limits of 4 and 400 are not tested
    // here but when the system is solved.
    if (s.teeth.first > s.teeth.second) throw JsonError::atKey("teeth", "The lowest tooth count is above the highest.");
    s.input = fieldOr(json, "input", s.input);
    s.outputs = fieldOr(json, "outputs", s.outputs);
    s.fit = fieldOr(json, "fit", s.fit);
    s.axle = fieldOr(json, "axle", s.axle);
    s.bore = fieldOr(json, "bore", s.bore);
    s.frame = fieldOr(json, "frame", s.frame);
    // No fallback: without a stored layout the member stays empty.
    s.layout = optionalField<GearLayout>(json, "layout");
    return s;
}

} // namespace TolvaCore
