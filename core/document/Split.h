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
#include "core/model/PlaneRef.h"
#include "core/model/References.h"
#include "core/model/TwistLock.h"
#include "core/print/BedGrid.h"
#include "core/print/SplitConnector.h"

namespace TolvaCore {

struct Split {
    enum class Mode { plane, curves, wholeSketch, bed };
    static constexpr std::pair<Mode, std::string_view> modeWords[] = {
        {Mode::plane, "plane"}, {Mode::curves, "curves"}, {Mode::wholeSketch, "wholeSketch"}, {Mode::bed, "bed"}};
    enum class Lock { none, jigsaw, dovetail };
    static constexpr std::pair<Lock, std::string_view> lockWords[] = {
        {Lock::none, "none"}, {Lock::jigsaw, "jigsaw"}, {Lock::dovetail, "dovetail"}};
    enum class TabSide { alternate, left, right };
    static constexpr std::pair<TabSide, std::string_view> tabSideWords[] = {
        {TabSide::alternate, "alternate"}, {TabSide::left, "left"}, {TabSide::right, "right"}};

    /// How locks are spread along the cut: one every `spacing` mm, or `count` of them.
    struct Placement {
        struct Spacing {
            double distance;
            friend bool operator==(const Spacing&, const Spacing&) = default;
        };
        struct Count {
            int count;
            friend bool operator==(const Count&, const Count&) = default;
        };
        std::variant<Spacing, Count> value;
        static Placement spacing(double distance) { return {Spacing{distance}}; }
        static Placement count(int count) { return {Count{count}}; }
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

    /// A hand change to one lock, found by its cut edge and place along it.
    struct LockOverride {
        struct Change {
            struct Flip {
                friend bool operator==(const Flip&, const Flip&) = default;
            };
            struct Remove {
                friend bool operator==(const Remove&, const Remove&) = default;
            };
            struct Add {
                friend bool operator==(const Add&, const Add&) = default;
            };
            struct MoveTo {
                double to;
                friend bool operator==(const MoveTo&, const MoveTo&) = default;
            };
            std::variant<Flip, Remove, Add, MoveTo> value;
            static Change flip() { return {Flip{}}; }
            static Change remove() { return {Remove{}}; }
            static Change add() { return {Add{}}; }
            static Change move(double to) { return {MoveTo{to}}; }
            template <class T>
            bool is() const {
                return std::holds_alternative<T>(value);
            }
            template <class T>
            const T& get() const {
                return std::get<T>(value);
            }
            friend bool operator==(const Change&, const Change&) = default;
        };
        int edge = 0;
        double at = 0;
        Change change;
        friend bool operator==(const LockOverride&, const LockOverride&) = default;
    };

    /// The clearance presets offered for a split: (name, mm).
    static constexpr std::array<std::pair<std::string_view, double>, 3> clearancePresets{
        {{"Tight", 0.1}, {"Normal", 0.15}, {"Loose", 0.25}}};

    std::optional<UUID> body;
    std::optional<PlaneRef> plane;
    Mode mode = Mode::plane;
    std::optional<CurveRef> curves;
    /// Curve ends that stop inside the body are extended to its edge.
    bool extendOpenEnds = true;
    Lock lock = Lock::jigsaw;
    double size = 10;
    /// Gap between the pieces when no fit is chosen, mm.
    double clearance = 0.15;
    bool clearanceOnLocksOnly = true;
    Placement placement = Placement::spacing(40);
    TabSide tabSide = TabSide::alternate;
    double minWall = 2;
    double cornerRound = 0.5;
    std::vector<LockOverride> overrides;
    std::optional<TwistLock> twist;
    std::optional<Fit> fit;
    std::optional<BedGrid> bed;
    std::optional<SplitConnector> connector;
    /// How far a bed split sets its pieces apart; an editor working value, never stored.
    double apart = 0;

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
