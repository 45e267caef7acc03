#pragma once
// The screw thread record, thread sizes and standards, profile forms and the thread catalogue.
#include "core/model/Fit.h"
#include "core/foundation/Json.h"
#include "core/foundation/UUID.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace TolvaCore {

/// A printable screw thread cut into or onto a round face of a body.
struct ScrewThread {
    enum class Standard { metric, unc, unf, pipe, bottle, jar };
    /// The profile shape of a standard; not stored.
    enum class Form { iso, whitworth, bottle, glass };
    struct Entry;

    /// A thread size. An absent standard means metric; `make` never stores `metric`.
    struct Size {
        double diameter = 6;
        double pitch = 1;
        std::optional<Standard> standard;

        friend bool operator==(const Size&, const Size&) = default;

        static Size make(double diameter, double pitch, Standard standard);
        /// The standard, metric when absent.
        Standard kind() const;
        Form form() const;
        /// The minor diameter of the thread.
        double minor() const;
        /// "M6" for metric sizes, else the catalogue name or "Ø <diameter> <standard title>".
        std::string name() const;
        /// The catalogue entry of the same standard and diameter; null for metric sizes.
        const Entry* entry() const;
        /// The pitch of the nearest catalogue size of the same kind.
        double standardPitch() const;

        /// The 13 metric sizes M2 to M30.
        static const std::vector<Size>& metric();
        /// The sizes of one standard in catalogue order.
        static std::vector<Size> sizes(Standard standard);
        /// The catalogue size that best fits a measured round face: by major diameter for a
        /// rod, by minor diameter for a hole.
        static Size fitting(double diameter, bool inside, Standard standard);
    };

    /// One catalogue row; not stored in project files.
    struct Entry {
        std::string name;
        std::string code;
        Size size;
        std::string detail;
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    std::optional<UUID> body;
    std::optional<int64_t> face;
    Size size;
    double clearance = 0.2;
    std::optional<double> length;
    std::optional<Fit> fit;

    friend bool operator==(const ScrewThread&, const ScrewThread&) = default;

    /// A thread on this face: M6, clearance 0.2, whole face, no fit.
    static ScrewThread make(std::optional<UUID> body, std::optional<int64_t> face);
    /// The groove depth of the size's form plus half the clearance.
    double depth() const;
    /// A copy whose clearance is twice the fit's gap under the settings, when there is a fit.
    ScrewThread fitted(const FitSettings& settings) const;

    /// The catalogue by standard, built once.
    static const std::map<Standard, std::vector<Entry>>& entries();
};

inline constexpr std::pair<ScrewThread::Standard, std::string_view> threadStandardWords[] = {
    {ScrewThread::Standard::metric, "metric"}, {ScrewThread::Standard::unc, "unc"},
    {ScrewThread::Standard::unf, "unf"},       {ScrewThread::Standard::pipe, "pipe"},
    {ScrewThread::Standard::bottle, "bottle"}, {ScrewThread::Standard::jar, "jar"}};
inline constexpr std::array<ScrewThread::Standard, 6> allThreadStandards{
    ScrewThread::Standard::metric, ScrewThread::Standard::unc,    ScrewThread::Standard::unf,
    ScrewThread::Standard::pipe,   ScrewThread::Standard::bottle, ScrewThread::Standard::jar};

/// The stored word, which is also the script word.
inline std::string_view rawValue(ScrewThread::Standard standard) { return wordOf(standard, threadStandardWords); }
inline std::string_view word(ScrewThread::Standard standard) { return rawValue(standard); }
inline std::optional<ScrewThread::Standard> threadStandardFromRaw(std::string_view text) {
    return caseOfWord<ScrewThread::Standard>(text, threadStandardWords);
}
std::string_view title(ScrewThread::Standard standard);
ScrewThread::Form form(ScrewThread::Standard standard);

inline Json toJSON(ScrewThread::Standard standard) { return toWord(standard, threadStandardWords); }
inline ScrewThread::Standard fromJSON(const Json& json, ScrewThread::Standard*) {
    return fromWord<ScrewThread::Standard>(json, threadStandardWords);
}
Json toJSON(const ScrewThread::Size& size);
ScrewThread::Size fromJSON(const Json& json, ScrewThread::Size*);
Json toJSON(const ScrewThread& thread);
ScrewThread fromJSON(const Json& json, ScrewThread*);

/// Basic profile depth for pitch p.
double height(ScrewThread::Form form, double pitch);
/// Depth of the groove that is cut.
double groove(ScrewThread::Form form, double pitch);
/// Half angle of the profile, radians.
double flank(ScrewThread::Form form);
/// Width of the groove profile's flat for an internal (inside) or external thread.
double flat(ScrewThread::Form form, double pitch, bool inside);

} // namespace TolvaCore

template <>
struct std::hash<TolvaCore::ScrewThread::Size> {
    size_t operator()(const TolvaCore::ScrewThread::Size& size) const noexcept;
};
