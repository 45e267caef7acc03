#pragma once
// What kind of body a grid of heights becomes, and on which side a thickness lies.
#include "core/foundation/Json.h"

#include <array>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>

namespace TolvaCore {

/// Where a wall of a given thickness lies relative to its surface.
enum class ThicknessSide { below, above, both };

inline constexpr std::pair<ThicknessSide, std::string_view> thicknessSideWords[] = {
    {ThicknessSide::below, "below"}, {ThicknessSide::above, "above"}, {ThicknessSide::both, "both"}};
inline constexpr std::array<ThicknessSide, 3> allThicknessSides{ThicknessSide::below, ThicknessSide::above,
                                                                ThicknessSide::both};
inline std::string_view rawValue(ThicknessSide side) { return wordOf(side, thicknessSideWords); }
/// "Below", "Above", "Both sides".
std::string_view title(ThicknessSide side);
inline Json toJSON(ThicknessSide side) { return toWord(side, thicknessSideWords); }
inline ThicknessSide fromJSON(const Json& json, ThicknessSide*) {
    return fromWord<ThicknessSide>(json, thicknessSideWords);
}

/// A solid on a base, a wall of a thickness, a globe, the open surface, or the solid inside.
struct SurfaceBodyMode {
    struct Solid {
        double base = 2;
        friend bool operator==(const Solid&, const Solid&) = default;
    };
    struct Thickness {
        double thickness = 0;
        ThicknessSide side = ThicknessSide::below;
        friend bool operator==(const Thickness&, const Thickness&) = default;
    };
    struct Globe {
        double radius = 0;
        double wall = 0;
        friend bool operator==(const Globe&, const Globe&) = default;
    };
    struct Surface {
        friend bool operator==(const Surface&, const Surface&) = default;
    };
    struct Inside {
        friend bool operator==(const Inside&, const Inside&) = default;
    };

    std::variant<Solid, Thickness, Globe, Surface, Inside> value{Solid{2}};

    template <class T>
    bool is() const {
        return std::holds_alternative<T>(value);
    }
    template <class T>
    const T& get() const {
        return std::get<T>(value);
    }
    friend bool operator==(const SurfaceBodyMode&, const SurfaceBodyMode&) = default;
};

/// "Solid on base", "Thickness", "Globe", "Surface only", "Solid inside".
std::string_view title(const SurfaceBodyMode& mode);
Json toJSON(const SurfaceBodyMode& mode);
SurfaceBodyMode fromJSON(const Json& json, SurfaceBodyMode*);

} // namespace TolvaCore
