#pragma once
// Record of the split step: a body cut into pieces along a plane, sketch curves, a whole sketch,
// or a grid of bed-sized pieces, with the locks or connectors that hold the pieces together.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/model/Fit.h"
#include "core/model/JointSplitSettings.h"
#include "core/model/PlaneRef.h"
#include "core/model/References.h"
#include "core/model/TwistLock.h"
#include "core/print/BedGrid.h"
#include "core/print/SplitConnector.h"

namespace TolvaCore {

struct Split : JointSplitSettings {
    enum class Mode { plane, curves, wholeSketch, bed };
    static constexpr std::pair<Mode, std::string_view> modeWords[] = {
        {Mode::plane, "plane"}, {Mode::curves, "curves"}, {Mode::wholeSketch, "wholeSketch"}, {Mode::bed, "bed"}};

    /// The clearance presets offered for a split: (name, mm).
    static constexpr std::array<std::pair<std::string_view, double>, 3> clearancePresets{
        {{"Tight", 0.1}, {"Normal", 0.15}, {"Loose", 0.25}}};

    std::optional<UUID> body;
    std::optional<PlaneRef> plane;
    Mode mode = Mode::plane;
    std::optional<TwistLock> twist;
    std::optional<Fit> fit;
    std::optional<BedGrid> bed;
    std::optional<SplitConnector> connector;

    static Split make(std::optional<UUID> body, std::optional<PlaneRef> plane);

    /// The gap at each face of the cut: half of the fit's gap under the settings, else `clearance`.
    double clearanceFor(const FitSettings& settings) const;
    /// The body id of piece `n`: the body's own for 0, the step's for 1, else the step's id with
    /// bytes 13 to 15 changed by n. Throws DocumentError for n outside 0...65,535, where ids would
    /// repeat.
    static UUID partID(int n, const UUID& feature, const UUID& body);

    friend bool operator==(const Split&, const Split&) = default;
};

/// Titles: "Plane", "Sketch curve", "Whole sketch", "Bed"; "None", "Jigsaw", "Dovetail";
/// "Alternate", "Left", "Right".
std::string_view title(Split::Mode mode);
std::string_view title(Split::Lock lock);
std::string_view title(Split::TabSide side);

inline Json toJSON(Split::Mode v) { return toWord(v, Split::modeWords); }
inline Split::Mode fromJSON(const Json& j, Split::Mode*) { return fromWord<Split::Mode>(j, Split::modeWords); }
inline Json toJSON(Split::Lock v) { return toWord(v, Split::lockWords); }
inline Split::Lock fromJSON(const Json& j, Split::Lock*) { return fromWord<Split::Lock>(j, Split::lockWords); }
inline Json toJSON(Split::TabSide v) { return toWord(v, Split::tabSideWords); }
inline Split::TabSide fromJSON(const Json& j, Split::TabSide*) {
    return fromWord<Split::TabSide>(j, Split::tabSideWords);
}
Json toJSON(const Split::Placement& placement);
Split::Placement fromJSON(const Json& json, Split::Placement*);
Json toJSON(const Split::LockOverride::Change& change);
Split::LockOverride::Change fromJSON(const Json& json, Split::LockOverride::Change*);
Json toJSON(const Split::LockOverride& lockOverride);
Split::LockOverride fromJSON(const Json& json, Split::LockOverride*);
Json toJSON(const Split& record);
Split fromJSON(const Json& json, Split*);

} // namespace TolvaCore
