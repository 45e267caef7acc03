/*
 * Keeps the texts and nominal gap of each fit in one table, which the free functions read through
 * `row`. `FitSettings` adds the printer offset to that gap, or works the offset out from a
 * measured one.
 */
#include "core/model/Fit.h"

#include <cctype>
#include <cmath>
#include <string>

namespace TolvaCore {

namespace {

struct FitRow {
    std::string_view word, title, hint;
    double gap;
};

constexpr FitRow fitRows[] = {
    {"exact", "Exact", "Comes out at the size typed", 0.0},
    {"press", "Press", "Pressed in, stays: pins, magnets", 0.1},
    {"tight", "Tight", "Goes in with a push and holds", 0.15},
    {"slide", "Slide", "Slides and turns by hand", 0.2},
    {"loose", "Loose", "Drops in, a little play", 0.3},
    {"inplace", "Print-in-place", "Printed together, still moves", 0.4},
};

// The enum value is the index, so `fitRows` must keep the order of `Fit`.
const FitRow& row(Fit fit) { return fitRows[static_cast<size_t>(fit)]; }

} // namespace

std::string_view word(Fit fit) { return row(fit).word; }
std::string_view title(Fit fit) { return row(fit).title; }
std::string_view hint(Fit fit) { return row(fit).hint; }
double gap(Fit fit) { return row(fit).gap; }

std::optional<Fit> fitFromWord(std::string_view text) {
    std::string lower(text);
    // `tolower` is undefined for negative values, hence the cast to `unsigned char`.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (Fit fit : allFits)
        if (word(fit) == lower) return fit;
    return std::nullopt;
}

double FitSettings::gap(Fit fit) const {
    // The qualified name is needed because the member `gap` hides the free function. An offset of
    // -0.15 on press (0.1) gives 0.
    const double value = offset + TolvaCore::gap(fit);
    return value <= 0 ? 0 : value;
}

double FitSettings::offsetSlidingAt(double measuredGap) {
    // Inverse of `gap` for the slide fit: a measured 0.2746 less 0.2 leaves 0.0746, rounded to
    // 0.075.
    return std::round((measuredGap - TolvaCore::gap(Fit::slide)) * 1000) / 1000;
}

double FitSettings::scriptValue() const { return gap(Fit::slide); }

Json toJSON(const FitSettings& settings) {
    Json json = Json::object();
    json["offset"] = toJSON(settings.offset);
    return json;
}

FitSettings fromJSON(const Json& json, FitSettings*) { return {field<double>(json, "offset")}; }

} // namespace TolvaCore
