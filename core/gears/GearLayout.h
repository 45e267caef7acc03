#pragma once
// A solved gear train: shafts, the gears on them and which gear meshes with which.
#include "core/foundation/Json.h"
#include "kernel/core/Vector.h"

#include <optional>
#include <utility>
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

    /// How a gear turns relative to the input gear (not stored).
    struct Motion {
        /// The gear's speed over the input's.
        double ratio = 1;
        /// +1 turns the same way as the input, -1 the other way.
        int sense = 1;
        /// Tooth contacts between the input gear and this gear on the path that reached it.
        int meshes = 0;
        friend bool operator==(const Motion&, const Motion&) = default;
    };

    std::vector<Shaft> shafts;
    std::vector<Gear> gears;
    std::vector<Mesh> meshes;

    friend bool operator==(const GearLayout&, const GearLayout&) = default;

    /// Indices of the gears on a shaft, in list order.
    std::vector<int> gearsOn(int shaft) const;
    /// Lowest and highest layer of a shaft's gears; none without gears.
    std::optional<std::pair<int, int>> layerSpan(int shaft) const;
    /// The first gear of the first input shaft; none when there is no input shaft or it has no gear.
    std::optional<int> inputGear() const;
    /// Per gear, its motion reached from the input gear through shafts and meshes (either way).
    std::vector<std::optional<Motion>> motion() const;
    /// Per output number below `count`, the motion of the first gear on the first shaft listing it.
    std::vector<std::optional<Motion>> outputMotions(int count) const;
    /// The driver of the first mesh that drives a gear.
    std::optional<int> driver(int gear) const;
    /// The first gear of a shaft that is driven from a gear on another shaft.
    std::optional<int> entryGear(int shaft) const;
    /// The shaft and every shaft it drives, directly or through others, without repeats.
    std::vector<int> downstream(int shaft) const;
    /// Whether a gear is in the list and stands on a shaft of the list; stored layouts are edited
    /// by users, and the queries skip what names nothing.
    bool isValid(int gear) const;
    /// Whether both gears of a mesh are valid.
    bool isValid(const Mesh& mesh) const;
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
