#pragma once
// What a joint split reads of its step: the curves that cut, the locks that join the parts again
// and the hand changes to single locks. The split step's record carries these settings.
#include <optional>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/model/References.h"

namespace TolvaCore {

/// How a body is cut along sketch curves and joined again by printed locks.
struct JointSplitSettings {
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

    /// The sketch curves that cut; absent or without entities: every curve of the sketch.
    std::optional<CurveRef> curves;
    /// Curve ends that stop inside the body are extended to its edge.
    bool extendOpenEnds = true;
    Lock lock = Lock::jigsaw;
    /// Lock size, mm.
    double size = 10;
    /// Gap on each side of the cut when no fit is chosen, mm.
    double clearance = 0.15;
    bool clearanceOnLocksOnly = true;
    Placement placement = Placement::spacing(40);
    TabSide tabSide = TabSide::alternate;
    /// The least wall of material kept around a lock and between locks, mm.
    double minWall = 2;
    double cornerRound = 0.5;
    std::vector<LockOverride> overrides;
    /// How far the pieces are set apart for a preview; an editor working value, never stored.
    double apart = 0;

    friend bool operator==(const JointSplitSettings&, const JointSplitSettings&) = default;
};

} // namespace TolvaCore
