#pragma once
// Where a sketch, primitive, hole, mirror, split or generated body sits.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>

#include "core/foundation/Json.h"
#include "core/foundation/UUID.h"
#include "kernel/core/Plane.h"

namespace TolvaCore {

/// The three planes through the origin.
enum class StandardPlane { xy, xz, yz };

inline constexpr std::pair<StandardPlane, std::string_view> standardPlaneWords[] = {
    {StandardPlane::xy, "xy"}, {StandardPlane::xz, "xz"}, {StandardPlane::yz, "yz"}};
inline constexpr std::array<StandardPlane, 3> allStandardPlanes{StandardPlane::xy, StandardPlane::xz,
                                                                StandardPlane::yz};

inline std::string_view rawValue(StandardPlane plane) { return wordOf(plane, standardPlaneWords); }
inline std::optional<StandardPlane> standardPlaneFromRaw(std::string_view text) {
    return caseOfWord<StandardPlane>(text, standardPlaneWords);
}
/// "XY", "XZ", "YZ".
std::string_view title(StandardPlane plane);
/// The kernel plane: `Plane::xy()`, `Plane::xz()` or `Plane::yz()`.
const TolvaKernel::Plane& plane(StandardPlane plane);

/// A standard plane or a flat face of a body, moved along its normal by an offset. Resolved
/// against the bodies of each rebuild.
struct PlaneRef {
    struct Standard {
        StandardPlane plane;
        double offset;
        friend bool operator==(const Standard&, const Standard&) = default;
    };
    struct Face {
        UUID body;
        int face;
        double offset;
        friend bool operator==(const Face&, const Face&) = default;
    };

    std::variant<Standard, Face> value;

    static PlaneRef standard(StandardPlane plane, double offset = 0) { return {Standard{plane, offset}}; }
    static PlaneRef face(UUID body, int face, double offset = 0) { return {Face{body, face, offset}}; }

    template <class T>
    bool is() const {
        return std::holds_alternative<T>(value);
    }
    template <class T>
    const T& get() const {
        return std::get<T>(value);
    }
    /// The offset of either case.
    double offset() const;

    friend bool operator==(const PlaneRef&, const PlaneRef&) = default;
};

inline Json toJSON(StandardPlane plane) { return toWord(plane, standardPlaneWords); }
inline StandardPlane fromJSON(const Json& json, StandardPlane*) {
    return fromWord<StandardPlane>(json, standardPlaneWords);
}
Json toJSON(const PlaneRef& ref);
PlaneRef fromJSON(const Json& json, PlaneRef*);

} // namespace TolvaCore
