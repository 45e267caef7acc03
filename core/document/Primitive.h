#pragma once
// Record of the primitive step: a box, cylinder, sphere, torus or coil placed on a plane.
#include <optional>
#include <string_view>
#include <variant>

#include "core/model/PlaneRef.h"
#include "core/model/ResultMode.h"
#include "kernel/core/Vector.h"

namespace TolvaCore {

struct Primitive {
    /// The solid and its sizes (mm).
    struct Kind {
        struct Box {
            TolvaKernel::Vec3 size; // along the frame's x, y and normal
            friend bool operator==(const Box&, const Box&) = default;
        };
        struct Cylinder {
            double radius, height;
            friend bool operator==(const Cylinder&, const Cylinder&) = default;
        };
        struct Sphere {
            double radius;
            friend bool operator==(const Sphere&, const Sphere&) = default;
        };
        struct Torus {
            double major, minor;
            friend bool operator==(const Torus&, const Torus&) = default;
        };
        struct Coil {
            double radius, pitch, turns, section;
            friend bool operator==(const Coil&, const Coil&) = default;
        };

        std::variant<Box, Cylinder, Sphere, Torus, Coil> value;

        template <class T>
        bool is() const {
            return std::holds_alternative<T>(value);
        }
        template <class T>
        const T& get() const {
            return std::get<T>(value);
        }

        /// "Box", "Cylinder", "Sphere", "Torus", "Coil".
        std::string_view displayName() const;
        /// The icon's symbol name.
        std::string_view symbolName() const;

        friend bool operator==(const Kind&, const Kind&) = default;
    };

    Kind kind;
    PlaneRef plane;
    /// Where on the plane, in its own coordinates.
    TolvaKernel::Vec2 position;
    ResultMode mode = ResultMode::newBody;
    std::optional<UUID> target;
    friend bool operator==(const Primitive&, const Primitive&) = default;
};

Json toJSON(const Primitive::Kind& kind);
Primitive::Kind fromJSON(const Json& json, Primitive::Kind*);
Json toJSON(const Primitive& record);
Primitive fromJSON(const Json& json, Primitive*);

} // namespace TolvaCore
