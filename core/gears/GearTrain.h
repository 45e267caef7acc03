#pragma once
// Gear trains: the solver that finds the fewest gears for every output, their assembly into a
// layout, and the edits and checks of a layout the user moves about.
#include "core/gears/GearLayout.h"
#include "core/gears/GearSystem.h"

#include <array>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace TolvaCore::GearTrain {

/// Free gap kept between parts that must not touch, mm.
inline constexpr double clearance = 1;

/// Why no layout could be made; the message is a sentence for the user.
struct Failure : std::runtime_error {
    explicit Failure(const std::string& message) : std::runtime_error(message) {}
    std::string message() const { return what(); }
    friend bool operator==(const Failure& a, const Failure& b) { return a.message() == b.message(); }
};

/// One step of a train on one layer.
struct Stage {
    int driver = 0;
    int driven = 0;
    /// Idlers between driver and driven, in meshing order.
    std::vector<int> idlers;
    int layer = 1;
    friend bool operator==(const Stage&, const Stage&) = default;
};

/// A chain of (driver teeth, driven teeth) per stage; the first driver is the input gear.
using Chain = std::vector<std::pair<int, int>>;

/// The state of one solve: the tooth range and the trains already searched.
struct Search {
    /// The best train for one output and one input gear.
    struct Found {
        int stages = 0;
        /// Teeth of every driver and driven gear, the input gear included.
        int teeth = 0;
        Chain chain;
        friend bool operator==(const Found&, const Found&) = default;
    };

    std::pair<int, int> range;
    std::map<std::array<int, 4>, std::map<int, Found>> memo;

    /// Per input-gear tooth count, the best train for the ratio num:den within `maxStages`.
    const std::map<int, Found>& solutions(int num, int den, int maxStages, std::optional<int> inputTeeth);
};

/// The fewest-gear layout for a system, or a `Failure`. Deterministic.
GearLayout solve(const GearSystem& system);
/// Places the input gear of `inputTeeth` and one chain per output; `system.teeth` is the effective range.
GearLayout assemble(const GearSystem& system, int inputTeeth, const std::vector<Chain>& chains);
/// Every gear reached from the input gear turned so that its teeth fall into its driver's gaps.
GearLayout phased(const GearLayout& layout);

// Edits of a layout; none fails: an argument that names nothing leaves the layout as it is.
GearLayout rephased(const GearLayout& layout);
/// Every shaft moved so that the input shaft stands at `position`.
GearLayout moved(const GearLayout& layout, TolvaKernel::Vec2 position);
/// The shaft and all it drives swung about its driving shaft to `angle` degrees, then phased.
GearLayout turned(const GearLayout& layout, int shaft, double angle);
/// Every driven shaft pushed along its direction to the exact centre distance, then phased.
GearLayout respaced(const GearLayout& layout, const GearSystem& system);
/// An idler of `teeth` inserted into a mesh, then respaced.
GearLayout addingIdler(const GearLayout& layout, GearLayout::Mesh mesh, int teeth, const GearSystem& system);
/// The layout without an idler, then respaced; none when the gear is not a removable idler.
std::optional<GearLayout> removingIdler(const GearLayout& layout, int gear, const GearSystem& system);
/// What would not work when printed, as sentences; empty when nothing.
std::vector<std::string> problems(const GearLayout& layout, const GearSystem& system);

/// A length or module as gear messages write it: no decimals when whole, else one.
std::string formatLength(double value);

} // namespace TolvaCore::GearTrain
