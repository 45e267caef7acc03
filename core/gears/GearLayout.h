#pragma once
// A solved gear train: shafts, the gears on them and which gear meshes with which.
#include "core/foundation/Json.h"
#include "kernel/core/Vector.h"

#include <vector>

namespace TolvaCore {

/// Shafts, gears and meshes; indices refer to positions in these lists.
struct GearLayout {
    struct Shaft {
        /// Centre in the gear-system plane's coordinates, mm.
        TolvaKernel::Vec2 position;
        bool isInput = false;
        /// Numbers of the outputs this shaft delivers.
        std::vector<int> outputs;
        friend bool operator==(const Shaft&, const Shaft&) = default;
    };
    struct Gear {
        int shaft = 0;
        /// 1 is the lowest layer.
        int layer = 1;
        int teeth = 0;
        /// Rotation of the tooth outline about the shaft, degrees counter-clockwise.
        double phase = 0;
        bool idler = false;
        friend bool operator==(const Gear&, const Gear&) = default;
    };
    /// A tooth contact between two gears.
    struct Mesh {
        int driver = 0;
        int driven = 0;
        friend bool operator==(const Mesh&, const Mesh&) = default;
    };

    std::vector<Shaft> shafts;
    std::vector<Gear> gears;
    std::vector<Mesh> meshes;

    friend bool operator==(const GearLayout&, const GearLayout&) = default;
};

Json toJSON(const GearLayout::Shaft& shaft);
GearLayout::Shaft fromJSON(const Json& json, GearLayout::Shaft*);
Json toJSON(const GearLayout::Gear& gear);
GearLayout::Gear fromJSON(const Json& json, GearLayout::Gear*);
Json toJSON(const GearLayout::Mesh& mesh);
GearLayout::Mesh fromJSON(const Json& json, GearLayout::Mesh*);
Json toJSON(const GearLayout& layout);
GearLayout fromJSON(const Json& json, GearLayout*);

} // namespace TolvaCore

template <>
struct std::hash<TolvaCore::GearLayout::Mesh> {
    size_t operator()(const TolvaCore::GearLayout::Mesh& mesh) const noexcept;
};
