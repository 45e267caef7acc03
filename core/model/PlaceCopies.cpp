/*
 * Makes place-copies records and carries them, their placements and their bindings to and from
 * JSON. A placement is written under one of the keys points, grid or surface, and the reader uses
 * that key to choose the variant alternative, so both sides must keep the same keys and field
 * names.
 */
#include "core/model/PlaceCopies.h"

namespace TolvaCore {

using Placement = PlaceCopies::Placement;

PlaceCopies PlaceCopies::make(UUID object, Placement placement) {
    PlaceCopies record;
    record.object = object;
    // Taken by value and moved on, so a long list of points need not be copied again.
    record.placement = std::move(placement);
    return record;
}

Json toJSON(const Placement& placement) {
    if (const auto* p = std::get_if<Placement::Points>(&placement.value))
        return caseObject("points", {{"_0", toJSON(p->points)}});
    if (const auto* g = std::get_if<Placement::Grid>(&placement.value))
        return caseObject("grid", {{"plane", toJSON(g->plane)},
                                   {"columns", toJSON(g->columns)},
                                   {"rows", toJSON(g->rows)},
                                   {"spacing", toJSON(g->spacing)}});
    // Reached when the value is neither Points nor Grid. std::get throws on another alternative,
    // so a new kind of placement needs its own branch above.
    const auto& s = placement.get<Placement::Surface>();
    return caseObject("surface", {{"body", toJSON(s.body)},
                                  {"faces", toJSON(s.faces)},
                                  {"spacing", toJSON(s.spacing)},
                                  {"inset", toJSON(s.inset)}});
}

Placement fromJSON(const Json& json, Placement*) {
    const std::string key = caseKey(json, {"points", "grid", "surface"});
    const Json& payload = json[key];
    // The return type is spelled out because the branches return braced lists, from which a lambda
    // cannot deduce one.
    return inKey(key, [&]() -> Placement {
        if (key == "points") return {Placement::Points{field<std::vector<TolvaKernel::Vec3>>(payload, "_0")}};
        // Columns and rows are both ints filled by position, so swapping them would compile and
        // turn the grid's shape around.
        if (key == "grid")
            return {Placement::Grid{field<PlaneRef>(payload, "plane"), field<int>(payload, "columns"),
                                    field<int>(payload, "rows"), field<TolvaKernel::Vec2>(payload, "spacing")}};
        return {Placement::Surface{field<UUID>(payload, "body"), field<std::vector<int64_t>>(payload, "faces"),
                                   field<double>(payload, "spacing"), field<double>(payload, "inset")}};
    });
}

Json toJSON(const PlaceCopies::Binding& binding) {
    return {{"value", toJSON(binding.value)}, {"formula", toJSON(binding.formula)}};
}

PlaceCopies::Binding fromJSON(const Json& json, PlaceCopies::Binding*) {
    // Both members are strings filled in declaration order; reordering them in the struct would
    // silently swap value and formula.
    return {field<std::string>(json, "value"), field<std::string>(json, "formula")};
}

Json toJSON(const PlaceCopies& record) {
    Json json = Json::object();
    json["object"] = toJSON(record.object);
    json["placement"] = toJSON(record.placement);
    json["values"] = toJSON(record.values);
    json["bindings"] = toJSON(record.bindings);
    json["turn"] = toJSON(record.turn);
    json["mode"] = toJSON(record.mode);
    // The target goes through putOptional here and optionalField in the reader; change the two
    // together.
    putOptional(json, "target", record.target);
    return json;
}

PlaceCopies fromJSON(const Json& json, PlaceCopies*) {
    // Fields are assigned by name, so this reader, unlike the braced ones above, does not depend
    // on the order of the struct's members.
    PlaceCopies record;
    record.object = field<UUID>(json, "object");
    record.placement = field<Placement>(json, "placement");
    record.values = field<std::map<std::string, double>>(json, "values");
    record.bindings = field<std::vector<PlaceCopies::Binding>>(json, "bindings");
    record.turn = field<double>(json, "turn");
    record.mode = field<ResultMode>(json, "mode");
    record.target = optionalField<UUID>(json, "target");
    return record;
}

} // namespace TolvaCore
