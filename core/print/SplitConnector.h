#pragma once
// Pins or magnets that join the pieces of a bed split across each cut.
#include "core/model/Fit.h"
#include "core/foundation/Json.h"
#include "kernel/core/Plane.h"
#include "kernel/core/Shape.h"

#include <array>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace TolvaCore {

/// What joins the pieces across a cut, with the hole size, depth, fit and count per cut face.
struct SplitConnector {
    enum class Kind { pin, magnet };

    Kind kind = Kind::pin;
    /// Diameter of the pin or magnet, mm; the hole is wider by the fit's gap.
    double diameter = 1.75;
    /// Hole depth in each of the two pieces, mm.
    double depth = 6;
    Fit fit = Fit::slide;
    /// Connectors per cut face; absent means automatic.
    std::optional<int> count;

    friend bool operator==(const SplitConnector&, const SplitConnector&) = default;

    /// A filament pin (1.75 × 6, slide) or a 6 × 2 magnet (press), automatic count.
    static SplitConnector make(Kind kind);

    /// The hole centres drilled across a cut, and whether some connectors were left out.
    struct Drilled {
        std::vector<TolvaKernel::Vec3> centres;
        bool leftOut = false;
    };
    /// Drills matching holes into the piece ahead of `plane` (on its normal's side) and the piece
    /// behind it, at points of the cut face that leave a wall around them. A pair that would break
    /// a piece or remove the wrong volume is left out; the pieces change only for accepted pairs.
    Drilled drillHoles(TolvaKernel::ShapeRef& ahead, TolvaKernel::ShapeRef& behind, const TolvaKernel::Plane& plane,
                       double clearance) const;

    /// A pin preset: its name, diameter and the hole depth in each piece, mm.
    struct Pin {
        std::string_view name;
        double d, depth;
    };
    /// Filament and dowel pins, smallest first.
    static const std::vector<Pin>& pins();
    /// The name of the pin preset (for a pin) or magnet (for a magnet) of exactly this size.
    std::optional<std::string_view> presetName() const;
    /// The depth drilled into each piece: magnets sit 0.1 mm below the cut face.
    double holeDepth() const;
};

inline constexpr std::pair<SplitConnector::Kind, std::string_view> splitConnectorKindWords[] = {
    {SplitConnector::Kind::pin, "pin"}, {SplitConnector::Kind::magnet, "magnet"}};
inline constexpr std::array<SplitConnector::Kind, 2> allSplitConnectorKinds{SplitConnector::Kind::pin,
                                                                            SplitConnector::Kind::magnet};

/// "Pins" or "Magnets".
std::string_view title(SplitConnector::Kind kind);
inline Json toJSON(SplitConnector::Kind kind) { return toWord(kind, splitConnectorKindWords); }
inline SplitConnector::Kind fromJSON(const Json& json, SplitConnector::Kind*) {
    return fromWord<SplitConnector::Kind>(json, splitConnectorKindWords);
}
Json toJSON(const SplitConnector& connector);
SplitConnector fromJSON(const Json& json, SplitConnector*);

} // namespace TolvaCore
