#pragma once
// The data-body step: bars, a surface or columns from a data table kept in the project.
#include "core/model/PlaneRef.h"
#include "core/model/ResultMode.h"
#include "core/foundation/Json.h"
#include "core/foundation/UUID.h"
#include "kernel/core/Vector.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace TolvaCore {

/// A body from the table in attachment `file`, standing on `plane` at `position`.
struct DataBody {
    enum class Kind { bars, surface, columns };
    /// What an absent cell means.
    enum class Missing { skip, zero };

    std::string name;
    /// The project attachment that holds the table.
    std::string file;
    Kind kind = Kind::bars;
    /// Pitch of one cell, mm.
    double cell = 5;
    double gap = 0.5;
    double height = 30;
    double base = 2;
    bool logScale = false;
    Missing missing = Missing::skip;
    /// Column diameter, mm.
    double diameter = 3;
    PlaneRef plane = PlaneRef::standard(StandardPlane::xy);
    TolvaKernel::Vec2 position;
    ResultMode mode = ResultMode::newBody;
    std::optional<UUID> target;

    friend bool operator==(const DataBody&, const DataBody&) = default;
};

inline constexpr std::pair<DataBody::Kind, std::string_view> dataBodyKindWords[] = {
    {DataBody::Kind::bars, "bars"}, {DataBody::Kind::surface, "surface"}, {DataBody::Kind::columns, "columns"}};
inline constexpr std::array<DataBody::Kind, 3> allDataBodyKinds{DataBody::Kind::bars, DataBody::Kind::surface,
                                                                DataBody::Kind::columns};
inline constexpr std::pair<DataBody::Missing, std::string_view> dataMissingWords[] = {
    {DataBody::Missing::skip, "skip"}, {DataBody::Missing::zero, "zero"}};
inline constexpr std::array<DataBody::Missing, 2> allDataMissings{DataBody::Missing::skip, DataBody::Missing::zero};

inline std::string_view rawValue(DataBody::Kind kind) { return wordOf(kind, dataBodyKindWords); }
inline std::optional<DataBody::Kind> dataBodyKindFromRaw(std::string_view text) {
    return caseOfWord<DataBody::Kind>(text, dataBodyKindWords);
}
inline std::string_view rawValue(DataBody::Missing missing) { return wordOf(missing, dataMissingWords); }
inline std::optional<DataBody::Missing> dataMissingFromRaw(std::string_view text) {
    return caseOfWord<DataBody::Missing>(text, dataMissingWords);
}
/// "Bars", "Surface", "Columns at x, y".
std::string_view title(DataBody::Kind kind);
/// "Leave out", "Count as 0".
std::string_view title(DataBody::Missing missing);

inline Json toJSON(DataBody::Kind kind) { return toWord(kind, dataBodyKindWords); }
inline DataBody::Kind fromJSON(const Json& json, DataBody::Kind*) {
    return fromWord<DataBody::Kind>(json, dataBodyKindWords);
}
inline Json toJSON(DataBody::Missing missing) { return toWord(missing, dataMissingWords); }
inline DataBody::Missing fromJSON(const Json& json, DataBody::Missing*) {
    return fromWord<DataBody::Missing>(json, dataMissingWords);
}
Json toJSON(const DataBody& record);
/// Every key but "target" is required.
DataBody fromJSON(const Json& json, DataBody*);

} // namespace TolvaCore
