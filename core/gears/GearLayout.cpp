/*
 * Stores gear layouts as JSON and answers questions about the train. The queries scan plain lists
 * and follow two kinds of link: gears on one shaft, which turn together, and meshes between gears.
 * motion() spreads from the input gear over both, while downstream() follows driving meshes from
 * shaft to shaft. isValid() guards the mesh lookups, because stored indices may name nothing.
 */
#include "core/gears/GearLayout.h"

#include "core/model/References.h"

#include <algorithm>

namespace TolvaCore {

Json toJSON(const GearLayout::Shaft& shaft) {
    return {
        {"position", toJSON(shaft.position)}, {"isInput", toJSON(shaft.isInput)}, {"outputs", toJSON(shaft.outputs)}};
}

// The braces fill the struct in declaration order, so the fields here must keep the order of the
// header. The unnamed pointer only picks the overload by type.
GearLayout::Shaft fromJSON(const Json& json, GearLayout::Shaft*) {
    return {field<TolvaKernel::Vec2>(json, "position"), field<bool>(json, "isInput"),
            field<std::vector<int>>(json, "outputs")};
}

Json toJSON(const GearLayout::Gear& gear) {
    return {{"shaft", toJSON(gear.shaft)},
            {"layer", toJSON(gear.layer)},
            {"teeth", toJSON(gear.teeth)},
            {"phase", toJSON(gear.phase)},
            {"idler", toJSON(gear.idler)}};
}

GearLayout::Gear fromJSON(const Json& json, GearLayout::Gear*) {
    return {field<int>(json, "shaft"), field<int>(json, "layer"), field<int>(json, "teeth"),
            field<double>(json, "phase"), field<bool>(json, "idler")};
}

Json toJSON(const GearLayout::Mesh& mesh) { return {{"driver", toJSON(mesh.driver)}, {"driven", toJSON(mesh.driven)}}; }

GearLayout::Mesh fromJSON(const Json& json, GearLayout::Mesh*) {
    return {field<int>(json, "driver"), field<int>(json, "driven")};
}

Json toJSON(const GearLayout& layout) {
    return {{"shafts", toJSON(layout.shafts)}, {"gears", toJSON(layout.gears)}, {"meshes", toJSON(layout.meshes)}};
}

// Indices are taken as they stand; isValid tests them when meshes are followed.
GearLayout fromJSON(const Json& json, GearLayout*) {
    return {field<std::vector<GearLayout::Shaft>>(json, "shafts"), field<std::vector<GearLayout::Gear>>(json, "gears"),
            field<std::vector<GearLayout::Mesh>>(json, "meshes")};
}

} // namespace TolvaCore

// Stands outside TolvaCore because a member of a std specialisation must be defined in a namespace
// that encloses std. Both fields go in, to agree with operator==.
size_t std::hash<TolvaCore::GearLayout::Mesh>::operator()(const TolvaCore::GearLayout::Mesh& mesh) const noexcept {
    size_t seed = std::hash<int>{}(mesh.driver);
    TolvaCore::hashCombine(seed, std::hash<int>{}(mesh.driven));
    return seed;
}

namespace TolvaCore {

bool GearLayout::isValid(int gear) const {
    return gear >= 0 && gear < int(gears.size()) && gears[size_t(gear)].shaft >= 0 &&
           gears[size_t(gear)].shaft < int(shafts.size());
}

bool GearLayout::isValid(const Mesh& mesh) const { return isValid(mesh.driver) && isValid(mesh.driven); }

std::vector<int> GearLayout::gearsOn(int shaft) const {
    std::vector<int> found;
    for (int g = 0; g < int(gears.size()); ++g)
        if (gears[size_t(g)].shaft == shaft) found.push_back(g);
    return found;
}

std::optional<std::pair<int, int>> GearLayout::layerSpan(int shaft) const {
    std::optional<std::pair<int, int>> span;
    for (const Gear& gear : gears) {
        if (gear.shaft != shaft) continue;
        // The first gear opens the span at its own layer; a start at 0 would give a false minimum.
        if (!span) span = std::pair{gear.layer, gear.layer};
        span->first = std::min(span->first, gear.layer);
        span->second = std::max(span->second, gear.layer);
    }
    return span;
}

std::optional<int> GearLayout::inputGear() const {
    for (int s = 0; s < int(shafts.size()); ++s) {
        if (!shafts[size_t(s)].isInput) continue;
        const std::vector<int> on = gearsOn(s);
        // An input shaft without gears ends the search, even if a later input shaft has some.
        if (on.empty()) return std::nullopt;
        return on.front();
    }
    return std::nullopt;
}

// Breadth-first walk in which a gear keeps the motion that reaches it first, so loops end. If 20
// teeth drive 40, the ratio is 0.5 and the sense -1; a 10-tooth gear on that second shaft copies
// this and drives 30 teeth at 0.5 * 10 / 30 = 0.167, sense +1, after two meshes.
std::vector<std::optional<GearLayout::Motion>> GearLayout::motion() const {
    std::vector<std::optional<Motion>> motions(gears.size());
    const auto input = inputGear();
    if (!input) return motions;
    motions[size_t(*input)] = Motion{1, 1, 0};
    std::vector<int> queue{*input};
    const auto reach = [&](int from, int to) {
        if (motions[size_t(to)]) return;
        const Motion& m = *motions[size_t(from)];
        motions[size_t(to)] =
            Motion{m.ratio * gears[size_t(from)].teeth / gears[size_t(to)].teeth, -m.sense, m.meshes + 1};
        queue.push_back(to);
    };
    for (size_t next = 0; next < queue.size(); ++next) {
        const int g = queue[next];
        for (int other : gearsOn(gears[size_t(g)].shaft)) {
            if (motions[size_t(other)]) continue;
            motions[size_t(other)] = motions[size_t(g)];
            queue.push_back(other);
        }
        for (const Mesh& mesh : meshes)
            if (isValid(mesh) && mesh.driver == g) reach(g, mesh.driven);
        // A driver not yet reached is turned by its driven gear, so gears ahead of the input in
        // the mesh order get a motion too.
        for (const Mesh& mesh : meshes)
            if (isValid(mesh) && mesh.driven == g) reach(g, mesh.driver);
    }
    return motions;
}

std::vector<std::optional<GearLayout::Motion>> GearLayout::outputMotions(int count) const {
    const auto motions = motion();
    std::vector<std::optional<Motion>> result;
    for (int o = 0; o < count; ++o) {
        std::optional<Motion> found;
        for (int s = 0; s < int(shafts.size()); ++s) {
            const auto& outputs = shafts[size_t(s)].outputs;
            if (std::find(outputs.begin(), outputs.end(), o) == outputs.end()) continue;
            const std::vector<int> on = gearsOn(s);
            if (!on.empty()) found = motions[size_t(on.front())];
            // The first shaft listing the output decides, even when it has no gear and the entry
            // stays empty.
            break;
        }
        result.push_back(found);
    }
    return result;
}

std::optional<int> GearLayout::driver(int gear) const {
    for (const Mesh& mesh : meshes)
        if (isValid(mesh) && mesh.driven == gear) return mesh.driver;
    return std::nullopt;
}

std::optional<int> GearLayout::entryGear(int shaft) const {
    for (int g : gearsOn(shaft)) {
        const auto d = driver(g);
        // A gear driven from its own shaft does not show where the shaft's drive comes from.
        if (!d || gears[size_t(*d)].shaft == shaft) continue;
        return g;
    }
    return std::nullopt;
}

// The list is result and queue at once, and the repeat test ends loops. A shaft index outside the
// layout comes back alone.
std::vector<int> GearLayout::downstream(int shaft) const {
    std::vector<int> list{shaft};
    for (size_t next = 0; next < list.size(); ++next) {
        for (const Mesh& mesh : meshes) {
            if (!isValid(mesh) || gears[size_t(mesh.driver)].shaft != list[next]) continue;
            const int to = gears[size_t(mesh.driven)].shaft;
            if (std::find(list.begin(), list.end(), to) == list.end()) list.push_back(to);
        }
    }
    return list;
}

} // namespace TolvaCore
