/*
 * Holds the per-kind tables of a function body and its JSON form. The kind decides which names,
 * variables, ranges and body modes apply, and a record's formulas and ranges follow those names by
 * position. Both make and the JSON reader take the front of bodyModes(kind) when no body mode is
 * given, so the order of that list sets the default. The writer and the reader must agree on their
 * key strings, because those keys are all that ties a stored value to its member.
 */
#include "core/formula/FunctionBody.h"

namespace TolvaCore {

using Kind = FunctionBody::Kind;
using Mode = SurfaceBodyMode;

std::string_view title(Kind kind) {
    switch (kind) {
    case Kind::graph: return "z = f(x, y)";
    case Kind::parametric: return "Parametric";
    case Kind::implicit: return "F(x, y, z) = 0";
    }
    return {};
}

// Graph formulas may also read r, as the Sombrero and Damped Wave presets do, although rangeNames
// gives r no range of its own.
std::vector<std::string_view> variables(Kind kind) {
    switch (kind) {
    case Kind::graph: return {"x", "y", "r"};
    case Kind::parametric: return {"u", "v"};
    case Kind::implicit: return {"x", "y", "z"};
    }
    return {};
}

std::vector<std::string_view> formulaNames(Kind kind) {
    switch (kind) {
    case Kind::graph: return {"z"};
    case Kind::parametric: return {"x", "y", "z"};
    case Kind::implicit: return {"F"};
    }
    return {};
}

// A graph has no range for z because its formula computes it. An implicit formula reads z as an
// input, so it needs a range on all three axes.
std::vector<std::string_view> rangeNames(Kind kind) {
    switch (kind) {
    case Kind::graph: return {"x", "y"};
    case Kind::parametric: return {"u", "v"};
    case Kind::implicit: return {"x", "y", "z"};
    }
    return {};
}

std::vector<SurfaceBodyMode> bodyModes(Kind kind) {
    switch (kind) {
    case Kind::graph: return {{Mode::Solid{2}}, {Mode::Thickness{1.6, ThicknessSide::below}}, {Mode::Surface{}}};
    case Kind::parametric: return {{Mode::Inside{}}, {Mode::Thickness{1.6, ThicknessSide::both}}, {Mode::Surface{}}};
    case Kind::implicit: return {{Mode::Inside{}}, {Mode::Thickness{1.2, ThicknessSide::both}}};
    }
    // Reached only by a value outside the three enumerators. Callers take front() of the result,
    // so each kind's list must keep at least one entry.
    return {};
}

FunctionBody FunctionBody::make(std::string name, Kind kind, std::vector<std::string> formulas,
                                std::vector<TolvaKernel::Vec2> ranges, std::vector<Parameter> parameters, bool logScale,
                                int resolution, std::optional<SurfaceBodyMode> body) {
    // Members that are not parameters here keep the struct's defaults, such as width 80, height 20
    // and the xy plane; a caller who wants others sets them on the returned record.
    FunctionBody record;
    record.name = std::move(name);
    record.kind = kind;
    record.formulas = std::move(formulas);
    record.ranges = std::move(ranges);
    record.parameters = std::move(parameters);
    record.logScale = logScale;
    record.resolution = resolution;
    // The temporary list lives until the end of the statement, long enough for its first mode to
    // be copied. A graph made without a body becomes Solid{2}, an implicit one Inside.
    record.body = body ? *body : bodyModes(kind).front();
    return record;
}

Json toJSON(const FunctionBody::Parameter& p) {
    return {{"name", toJSON(p.name)}, {"value", toJSON(p.value)}, {"min", toJSON(p.min)}, {"max", toJSON(p.max)}};
}

// The unnamed pointer is never read: it only picks the overload, since C++ cannot overload on the
// return type alone. The braces fill the members in declaration order, so reordering Parameter
// would swap values silently.
FunctionBody::Parameter fromJSON(const Json& json, FunctionBody::Parameter*) {
    return {field<std::string>(json, "name"), field<double>(json, "value"), field<double>(json, "min"),
            field<double>(json, "max")};
}

Json toJSON(const FunctionBody& r) {
    Json json = Json::object();
    json["name"] = toJSON(r.name);
    json["kind"] = toJSON(r.kind);
    json["formulas"] = toJSON(r.formulas);
    json["ranges"] = toJSON(r.ranges);
    json["parameters"] = toJSON(r.parameters);
    json["logScale"] = toJSON(r.logScale);
    json["width"] = toJSON(r.width);
    json["height"] = toJSON(r.height);
    json["resolution"] = toJSON(r.resolution);
    json["body"] = toJSON(r.body);
    json["plane"] = toJSON(r.plane);
    json["position"] = toJSON(r.position);
    json["clipToFace"] = toJSON(r.clipToFace);
    json["mode"] = toJSON(r.mode);
    putOptional(json, "target", r.target);
    return json;
}

FunctionBody fromJSON(const Json& json, FunctionBody*) {
    FunctionBody r;
    r.name = field<std::string>(json, "name");
    r.kind = field<Kind>(json, "kind");
    r.formulas = field<std::vector<std::string>>(json, "formulas");
    r.ranges = field<std::vector<TolvaKernel::Vec2>>(json, "ranges");
    // Each fallback is the member's present value, still the struct's default at this point, so a
    // record without a resolution gets 80.
    r.parameters = fieldOr(json, "parameters", r.parameters);
    r.logScale = fieldOr(json, "logScale", r.logScale);
    r.width = fieldOr(json, "width", r.width);
    r.height = fieldOr(json, "height", r.height);
    r.resolution = fieldOr(json, "resolution", r.resolution);
    // The fallback depends on the kind, so the kind must be read before this line.
    r.body = fieldOr(json, "body", bodyModes(r.kind).front());
    r.plane = fieldOr(json, "plane", r.plane);
    r.position = fieldOr(json, "position", r.position);
    r.clipToFace = fieldOr(json, "clipToFace", r.clipToFace);
    r.mode = fieldOr(json, "mode", r.mode);
    r.target = optionalField<UUID>(json, "target");
    return r;
}

} // namespace TolvaCore
