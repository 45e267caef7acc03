#pragma once
// What a body-making step does with the shape it builds.
#include <array>
#include <optional>
#include <string_view>
#include <utility>

#include "core/foundation/Json.h"

namespace TolvaCore {

/// New body, or a boolean with a target body (join = fuse, cut, intersect = common).
enum class ResultMode { newBody, join, cut, intersect };

/// Cases in picker order with their stored words.
inline constexpr std::pair<ResultMode, std::string_view> resultModeWords[] = {{ResultMode::newBody, "newBody"},
                                                                              {ResultMode::join, "join"},
                                                                              {ResultMode::cut, "cut"},
                                                                              {ResultMode::intersect, "intersect"}};

inline constexpr std::array<ResultMode, 4> allResultModes{ResultMode::newBody, ResultMode::join, ResultMode::cut,
                                                          ResultMode::intersect};

/// The stored word ("newBody", "join", "cut", "intersect").
inline std::string_view rawValue(ResultMode mode) { return wordOf(mode, resultModeWords); }
/// Exact, case-sensitive match of a stored word.
inline std::optional<ResultMode> resultModeFromRaw(std::string_view text) {
    return caseOfWord<ResultMode>(text, resultModeWords);
}
/// "New body", "Join", "Cut", "Intersect".
std::string_view title(ResultMode mode);

inline Json toJSON(ResultMode mode) { return toWord(mode, resultModeWords); }
inline ResultMode fromJSON(const Json& json, ResultMode*) { return fromWord<ResultMode>(json, resultModeWords); }

} // namespace TolvaCore
