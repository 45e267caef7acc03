#pragma once
// The number scanner and path-data reader of SVG drawings.
#include "core/sketch/Path2D.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace TolvaCore::PathData {

/// The path of an SVG "d" attribute; reading stops at the first damage and keeps what came
/// before, and once the path holds more than `most` lines and curves (a close counts as a line,
/// a move not; of moves in a row only the last is kept). Absent when the text yields no element
/// at all.
std::optional<Path2D> path(std::string_view text, std::size_t most = SIZE_MAX);

/// The numbers at the start of `text` (separated by white space or commas), up to the first
/// thing that is not a finite number.
std::vector<double> numbers(std::string_view text);

/// `text` read whole as one finite number (no surrounding space), or absent.
std::optional<double> number(std::string_view text);

} // namespace TolvaCore::PathData
