#pragma once
// The gear-system step: an input, outputs with wanted ratios, gear geometry and frame.
#include "core/model/Fit.h"
#include "core/model/PlaneRef.h"
#include "core/foundation/Json.h"
#include "core/foundation/UUID.h"
#include "core/gears/GearLayout.h"
#include "core/gears/GearRatio.h"
#include "kernel/core/Vector.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace TolvaCore {

/// One input shaft and the outputs it should drive, with the geometry the solver and the body
/// builder use; `layout` holds a user-edited layout, absent when it is solved afresh.
struct GearSystem {
    enum class Turn { clockwise, counter };
    enum class Direction { same, opposite };

    struct Input {
        TolvaKernel::Vec2 position;
        /// A fixed tooth count for the input gear; absent leaves it to the solver.
        std::optional<int> teeth;
        Turn turn = Turn::clockwise;
        friend bool operator==(const Input&, const Input&) = default;
    };
    struct Output {
        GearRatio ratio{1, 4};
        Direction direction = Direction::opposite;
        std::optional<TolvaKernel::Vec2> position;
        std::optional<int> layer;
        friend bool operator==(const Output&, const Output&) = default;
    };
    /// What the gears turn on.
    struct Axle {
        struct Pin {
            double diameter = 15;
            friend bool operator==(const Pin&, const Pin&) = default;
        };
        struct Hole {
            double diameter = 0;
            friend bool operator==(const Hole&, const Hole&) = default;
        };
        struct ScrewM3 {
            friend bool operator==(const ScrewM3&, const ScrewM3&) = default;
        };
        struct Filament175 {
            friend bool operator==(const Filament175&, const Filament175&) = default;
        };
        struct Filament285 {
            friend bool operator==(const Filament285&, const Filament285&) = default;
        };
        std::variant<Pin, Hole, ScrewM3, Filament175, Filament285> value{Pin{15}};
        template <class T>
        bool is() const {
            return std::holds_alternative<T>(value);
        }
        friend bool operator==(const Axle&, const Axle&) = default;
        /// Diameter of the pin, rod, screw or filament, mm.
        double rodDiameter() const;
        /// A printed pin, built with the base plate.
        bool isPin() const { return is<Pin>(); }
    };
    /// Bore shape of the input and output shafts.
    struct Bore {
        struct Round {
            friend bool operator==(const Round&, const Round&) = default;
        };
        struct DShaft {
            double flat = 0;
            friend bool operator==(const DShaft&, const DShaft&) = default;
        };
        struct Hex {
            friend bool operator==(const Hex&, const Hex&) = default;
        };
        std::variant<Round, DShaft, Hex> value;
        template <class T>
        bool is() const {
            return std::holds_alternative<T>(value);
        }
        friend bool operator==(const Bore&, const Bore&) = default;
    };
    /// Base plate under the gears, or none.
    struct Frame {
        struct None {
            friend bool operator==(const None&, const None&) = default;
        };
        struct Plate {
            double thickness = 3;
            double margin = 6;
            friend bool operator==(const Plate&, const Plate&) = default;
        };
        std::variant<None, Plate> value;
        template <class T>
        bool is() const {
            return std::holds_alternative<T>(value);
        }
        friend bool operator==(const Frame&, const Frame&) = default;
        bool isPlate() const { return is<Plate>(); }
    };

    std::string name = "Gear System";
    PlaneRef plane = PlaneRef::standard(StandardPlane::xy);
    double module = 2;
    /// Involute pressure angle, degrees.
    double pressureAngle = 20;
    /// Face width of every gear, mm.
    double width = 6;
    double layerGap = 0.6;
    int layers = 2;
    /// Tooth counts the solver may use, lower and upper bound.
    std::pair<int, int> teeth{12, 80};
    Input input;
    std::vector<Output> outputs{Output{}};
    Fit fit = Fit::loose;
    Axle axle{Axle::Pin{15}};
    Bore bore{Bore::Round{}};
    Frame frame{Frame::Plate{3, 6}};
    std::optional<GearLayout> layout;

    friend bool operator==(const GearSystem&, const GearSystem&) = default;

    /// Wall left between a bore and the root of the teeth, mm.
    static constexpr double boreWall = 2;
    /// Ranges editors clamp typed values to; the record itself keeps what it is given.
    static constexpr std::pair<int, int> layersRange{1, 6};
    static constexpr std::pair<double, double> moduleRange{0.5, 5.0};
    static constexpr std::pair<double, double> widthRange{2.0, 40.0};

    /// The fewest teeth whose root circle leaves room for the bore, its fit gap and wall; at least 4.
    int minimumTeeth() const;
    /// `teeth` with its lower bound raised to `minimumTeeth`; none when nothing is left.
    std::optional<std::pair<int, int>> usableTeeth() const;
    /// Rod radius plus the fit's nominal gap (the printer offset is the body builder's).
    double boreRadius() const;
    /// From one layer's bottom to the next.
    double layerPitch() const { return width + layerGap; }
    /// Height of layer `n` (1 is the lowest) above the plane; not checked.
    double layerBottom(int n) const { return layerPitch() * (n - 1); }
    /// The id of the n-th body (from 0) a gear-system step makes; never the step's own id.
    static UUID partID(int n, const UUID& feature) { return feature.part(n + 1); }
};

inline constexpr std::pair<GearSystem::Turn, std::string_view> gearTurnWords[] = {
    {GearSystem::Turn::clockwise, "clockwise"}, {GearSystem::Turn::counter, "counter"}};
inline constexpr std::pair<GearSystem::Direction, std::string_view> gearDirectionWords[] = {
    {GearSystem::Direction::same, "same"}, {GearSystem::Direction::opposite, "opposite"}};
inline constexpr std::array<GearSystem::Direction, 2> allGearDirections{GearSystem::Direction::same,
                                                                        GearSystem::Direction::opposite};

/// "Same way" or "Opposite".
std::string_view title(GearSystem::Direction direction);
/// "Printed pin", "Hole", "M3 screw", "1.75 mm filament", "2.85 mm filament".
std::string_view title(const GearSystem::Axle& axle);
/// "Round", "D", "Hex".
std::string_view title(const GearSystem::Bore& bore);

inline Json toJSON(GearSystem::Turn turn) { return toWord(turn, gearTurnWords); }
inline GearSystem::Turn fromJSON(const Json& json, GearSystem::Turn*) {
    return fromWord<GearSystem::Turn>(json, gearTurnWords);
}
inline Json toJSON(GearSystem::Direction direction) { return toWord(direction, gearDirectionWords); }
inline GearSystem::Direction fromJSON(const Json& json, GearSystem::Direction*) {
    return fromWord<GearSystem::Direction>(json, gearDirectionWords);
}
Json toJSON(const GearSystem::Input& input);
GearSystem::Input fromJSON(const Json& json, GearSystem::Input*);
Json toJSON(const GearSystem::Output& output);
GearSystem::Output fromJSON(const Json& json, GearSystem::Output*);
Json toJSON(const GearSystem::Axle& axle);
GearSystem::Axle fromJSON(const Json& json, GearSystem::Axle*);
Json toJSON(const GearSystem::Bore& bore);
GearSystem::Bore fromJSON(const Json& json, GearSystem::Bore*);
Json toJSON(const GearSystem::Frame& frame);
GearSystem::Frame fromJSON(const Json& json, GearSystem::Frame*);
Json toJSON(const GearSystem& system);
/// Every key may be missing and then takes its default; an empty object is the default record.
GearSystem fromJSON(const Json& json, GearSystem*);

} // namespace TolvaCore
