#pragma once
// Record of the hole step: holes of one shape drilled at points of a plane or flat face, with
// the geometry the rebuild cuts them from.
#include <array>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "core/document/Fastener.h"
#include "core/model/Fit.h"
#include "core/model/PlaneRef.h"
#include "kernel/core/Segment.h"

namespace TolvaCore {

struct Hole {
    /// The shape of the hole's mouth.
    enum class Kind { simple, counterbore, countersink, nutTrap };
    static constexpr std::pair<Kind, std::string_view> kindWords[] = {{Kind::simple, "simple"},
                                                                      {Kind::counterbore, "counterbore"},
                                                                      {Kind::countersink, "countersink"},
                                                                      {Kind::nutTrap, "nutTrap"}};
    /// The outline of a hole lying on its side, so that it prints without support.
    enum class Roof { round, teardrop, flat };
    static constexpr std::pair<Roof, std::string_view> roofWords[] = {
        {Roof::round, "round"}, {Roof::teardrop, "teardrop"}, {Roof::flat, "flat"}};

    /// Round-roofed sideways holes at least this wide sag when printed.
    static constexpr double sagDiameter = 5.0;

    std::optional<PlaneRef> plane;
    /// Hole centres in the plane's own coordinates.
    std::vector<TolvaKernel::Vec2> points;
    Kind kind = Kind::simple;
    double diameter = 5;
    /// Bore depth from the plane; unused when `throughAll`.
    double depth = 10;
    bool throughAll = false;
    /// Included angle of the drill point; 179.9 or more gives a flat bottom.
    double tipAngle = 118;
    /// Counterbore or countersink mouth diameter; for a nut trap the nut's width across flats.
    double counterDiameter = 9;
    double counterDepth = 3;
    double sinkAngle = 90;
    std::optional<UUID> target;
    Roof roof = Roof::round;
    /// A sacrificial layer left over the bore under a counterbore or nut trap.
    std::optional<double> bridgeLayer;
    std::optional<Fit> fit;
    std::optional<Fastener> fastener;

    /// A hole at the given points with every other field at its default.
    static Hole make(std::optional<PlaneRef> plane, std::vector<TolvaKernel::Vec2> points);

    /// A copy grown for printing: both diameters by twice the fit's gap under the settings.
    Hole fitted(const FitSettings& settings) const;
    /// The unit direction across a sideways hole of this axis (a unit vector) that points up, or
    /// absent when the axis is closer than about 27° to vertical.
    static std::optional<TolvaKernel::Vec3> roofDirection(const TolvaKernel::Vec3& axis);
    /// The closed outline of one sideways hole of radius `radius`, centred on the axis with +y up.
    std::vector<TolvaKernel::Segment> roofLoop(double radius) const;
    /// The half cross-section (radial distance, depth into the body) to revolve about the axis;
    /// it starts 1 mm outside the surface.
    std::vector<TolvaKernel::Vec2> section(double boreDepth) const;

    friend bool operator==(const Hole&, const Hole&) = default;
};

/// "Simple", "Counterbore", "Countersink", "Nut trap".
std::string_view title(Hole::Kind kind);
/// "Round", "Teardrop", "Flat roof".
std::string_view title(Hole::Roof roof);

inline Json toJSON(Hole::Kind kind) { return toWord(kind, Hole::kindWords); }
inline Hole::Kind fromJSON(const Json& json, Hole::Kind*) { return fromWord<Hole::Kind>(json, Hole::kindWords); }
inline Json toJSON(Hole::Roof roof) { return toWord(roof, Hole::roofWords); }
inline Hole::Roof fromJSON(const Json& json, Hole::Roof*) { return fromWord<Hole::Roof>(json, Hole::roofWords); }
Json toJSON(const Hole& record);
Hole fromJSON(const Json& json, Hole*);

} // namespace TolvaCore
