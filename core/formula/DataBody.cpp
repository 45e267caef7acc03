/*
 * Gives a data-body record its display titles and its JSON form. The writer and the reader name
 * the same keys, one for each field, so a field added to the record has to go into both. Enum
 * values are stored as the raw words from the header, not as the titles here.
 */
#include "core/formula/DataBody.h"

namespace TolvaCore {

std::string_view title(DataBody::Kind kind) {
    switch (kind) {
    case DataBody::Kind::bars: return "Bars";
    case DataBody::Kind::surface: return "Surface";
    case DataBody::Kind::columns: return "Columns at x, y";
    }
    // Reached only with a value that is no enumerator; the title is then empty.
    return {};
}

std::string_view title(DataBody::Missing missing) {
    return missing == DataBody::Missing::skip ? "Leave out" : "Count as 0";
}

Json toJSON(const DataBody& r) {
    Json json = Json::object();
    json["name"] = toJSON(r.name);
    json["file"] = toJSON(r.file);
    json["kind"] = toJSON(r.kind);
    json["cell"] = toJSON(r.cell);
    json["gap"] = toJSON(r.gap);
    json["height"] = toJSON(r.height);
    json["base"] = toJSON(r.base);
    json["logScale"] = toJSON(r.logScale);
    json["missing"] = toJSON(r.missing);
    json["diameter"] = toJSON(r.diameter);
    json["plane"] = toJSON(r.plane);
    json["position"] = toJSON(r.position);
    json["mode"] = toJSON(r.mode);
    putOptional(json, "target", r.target);
    return json;
}

// The unnamed pointer is not read: its type picks this overload, since a return type alone cannot.
DataBody fromJSON(const Json& json, DataBody*) {
    DataBody r;
    r.name = field<std::string>(json, "name");
    r.file = field<std::string>(json, "file");
    r.kind = field<DataBody::Kind>(json, "kind");
    r.cell = field<double>(json, "cell");
    r.gap = field<double>(json, "gap");
    r.height = field<double>(json, "height");
    r.base = field<double>(json, "base");
    r.logScale = field<bool>(json, "logScale");
    r.missing = field<DataBody::Missing>(json, "missing");
    r.diameter = field<double>(json, "diameter");
    r.plane = field<PlaneRef>(json, "plane");
    r.position = field<TolvaKernel::Vec2>(json, "position");
    r.mode = field<ResultMode>(json, "mode");
    r.target = optionalField<UUID>(json, "target");
    return r;
}

} // namespace TolvaCore
