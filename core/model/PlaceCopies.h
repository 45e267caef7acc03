#pragma once
// The Place Copies step: copies of a smart object at points, on a grid or over faces.
#include "core/model/PlaneRef.h"
#include "core/model/ResultMode.h"
#include "core/foundation/Json.h"
#include "core/foundation/UUID.h"
#include "kernel/core/Vector.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace TolvaCore {

/// Copies of the smart object `object`, built with `values` and per-copy `bindings`.
struct PlaceCopies {
    /// Where the copies go.
    struct Placement {
        /// One copy at each point.
        struct Points {
            std::vector<TolvaKernel::Vec3> points;
            friend bool operator==(const Points&, const Points&) = default;
        };
        /// A grid on a plane: columns along its x direction, rows along its y direction.
        struct Grid {
            PlaneRef plane = PlaneRef::standard(StandardPlane::xy);
            int columns = 1;
            int rows = 1;
            TolvaKernel::Vec2 spacing;
            friend bool operator==(const Grid&, const Grid&) = default;
        };
        /// Spread over faces of a body, about `spacing` apart and `inset` from the borders.
        struct Surface {
            UUID body;
            std::vector<int64_t> faces;
            double spacing = 0;
            double inset = 0;
            friend bool operator==(const Surface&, const Surface&) = default;
        };

        std::variant<Points, Grid, Surface> value;

        template <class T>
        bool is() const {
            return std::holds_alternative<T>(value);
        }
        template <class T>
        const T& get() const {
            return std::get<T>(value);
        }
        friend bool operator==(const Placement&, const Placement&) = default;
    };

    /// A formula that drives one value line per copy.
    struct Binding {
        std::string value;
        std::string formula;
        friend bool operator==(const Binding&, const Binding&) = default;
    };

    UUID object;
    Placement placement;
    std::map<std::string, double> values;
    std::vector<Binding> bindings;
    /// Turn of every copy about its spot's normal, degrees.
    double turn = 0;
    ResultMode mode = ResultMode::newBody;
    std::optional<UUID> target;

    friend bool operator==(const PlaceCopies&, const PlaceCopies&) = default;

    /// Copies of the object at the placement, every other field at its default.
    static PlaceCopies make(UUID object, Placement placement);
};

Json toJSON(const PlaceCopies::Placement& placement);
PlaceCopies::Placement fromJSON(const Json& json, PlaceCopies::Placement*);
Json toJSON(const PlaceCopies::Binding& binding);
PlaceCopies::Binding fromJSON(const Json& json, PlaceCopies::Binding*);
Json toJSON(const PlaceCopies& record);
PlaceCopies fromJSON(const Json& json, PlaceCopies*);

} // namespace TolvaCore
