#pragma once
// Fit classes for printed parts that go together, and the project's printer offset.
#include "core/foundation/Json.h"

#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace TolvaCore {

/// A fit class: the play wanted between two printed parts.
enum class Fit { exact, press, tight, slide, loose, printInPlace };

/// Cases in picker order with the words stored in project files.
inline constexpr std::pair<Fit, std::string_view> fitWords[] = {
    {Fit::exact, "exact"}, {Fit::press, "press"}, {Fit::tight, "tight"},
    {Fit::slide, "slide"}, {Fit::loose, "loose"}, {Fit::printInPlace, "printInPlace"}};
inline constexpr std::array<Fit, 6> allFits{Fit::exact, Fit::press, Fit::tight,
                                            Fit::slide, Fit::loose, Fit::printInPlace};

/// The stored word ("printInPlace" for print-in-place).
inline std::string_view rawValue(Fit fit) { return wordOf(fit, fitWords); }
/// Exact, case-sensitive match of a stored word.
inline std::optional<Fit> fitFromRaw(std::string_view text) { return caseOfWord<Fit>(text, fitWords); }
/// The word of the script language ("inplace" for print-in-place).
std::string_view word(Fit fit);
/// The fit whose script word matches, ignoring letter case.
std::optional<Fit> fitFromWord(std::string_view text);
std::string_view title(Fit fit);
/// A one-line hint shown next to the title.
std::string_view hint(Fit fit);
/// The nominal gap in millimetres, before the printer offset.
double gap(Fit fit);

inline Json toJSON(Fit fit) { return toWord(fit, fitWords); }
inline Fit fromJSON(const Json& json, Fit*) { return fromWord<Fit>(json, fitWords); }

/// The project's printer-specific offset, added to every fit's nominal gap.
struct FitSettings {
    double offset = 0;

    friend bool operator==(const FitSettings&, const FitSettings&) = default;

    /// The gap to build with for a fit: nominal gap plus offset, never below 0.
    double gap(Fit fit) const;
    /// The offset under which a slide fit comes out at the measured gap, to the thousandth.
    static double offsetSlidingAt(double measuredGap);
    /// The number that stands for these settings in scripts: the slide gap, or 0.
    double scriptValue() const;
};

Json toJSON(const FitSettings& settings);
FitSettings fromJSON(const Json& json, FitSettings*);

} // namespace TolvaCore
