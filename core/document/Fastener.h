#pragma once
// Hardware that a hole is made for, with the fixed tables of metric screws, inserts and magnets.
#include "core/model/Fit.h"
#include "core/model/MagnetSizes.h"
#include "core/foundation/Json.h"

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace TolvaCore {

struct Hole;

/// A screw, nut, heat-set insert or magnet and its size name ("M3", "M3 × 5.7", "6 × 2").
struct Fastener {
    enum class Kind { screw, socketHead, selfTapping, insert, nut, magnet };

    /// One row of the metric table, millimetres.
    struct Metric {
        double d, head, headHeight, flats, nutHeight, pilot;
    };
    struct Insert {
        std::string_view name;
        double hole, length;
    };
    using Magnet = MagnetSize;

    Kind kind = Kind::screw;
    std::string size;

    friend bool operator==(const Fastener&, const Fastener&) = default;

    /// A fastener of this kind; an absent size becomes the kind's default size.
    static Fastener make(Kind kind, std::optional<std::string> size = std::nullopt);
    /// The kind's title, a space and the size.
    std::string title() const;
    /// Sizes the hole for this fastener: its kind, bore, counterbore or depth, and fit.
    void apply(Hole& hole) const;

    static const std::map<std::string, Metric, std::less<>>& metric();
    static const std::vector<Insert>& inserts();
    static const std::vector<Magnet>& magnets() { return magnetSizes(); }
};

inline constexpr std::pair<Fastener::Kind, std::string_view> fastenerKindWords[] = {
    {Fastener::Kind::screw, "screw"},
    {Fastener::Kind::socketHead, "socketHead"},
    {Fastener::Kind::selfTapping, "selfTapping"},
    {Fastener::Kind::insert, "insert"},
    {Fastener::Kind::nut, "nut"},
    {Fastener::Kind::magnet, "magnet"}};
inline constexpr std::array<Fastener::Kind, 6> allFastenerKinds{Fastener::Kind::screw,       Fastener::Kind::socketHead,
                                                                Fastener::Kind::selfTapping, Fastener::Kind::insert,
                                                                Fastener::Kind::nut,         Fastener::Kind::magnet};

/// The stored word.
inline std::string_view rawValue(Fastener::Kind kind) { return wordOf(kind, fastenerKindWords); }
inline std::optional<Fastener::Kind> fastenerKindFromRaw(std::string_view text) {
    return caseOfWord<Fastener::Kind>(text, fastenerKindWords);
}
/// The script word ("sockethead", "selftapping", ...).
std::string_view word(Fastener::Kind kind);
std::string_view title(Fastener::Kind kind);
/// The size names offered for this kind, in table order.
std::vector<std::string> sizes(Fastener::Kind kind);
std::string_view defaultSize(Fastener::Kind kind);

inline Json toJSON(Fastener::Kind kind) { return toWord(kind, fastenerKindWords); }
inline Fastener::Kind fromJSON(const Json& json, Fastener::Kind*) {
    return fromWord<Fastener::Kind>(json, fastenerKindWords);
}
Json toJSON(const Fastener& fastener);
Fastener fromJSON(const Json& json, Fastener*);

} // namespace TolvaCore

template <>
struct std::hash<TolvaCore::Fastener> {
    size_t operator()(const TolvaCore::Fastener& fastener) const noexcept;
};
