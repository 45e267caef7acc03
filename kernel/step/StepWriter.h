#pragma once
// Writes solids as one STEP exchange file (ISO 10303-21, AP214, millimetres): one product per
// item with an optional colour, each solid a B-rep of planes and straight edges.
#include "kernel/core/Body.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace TolvaKernel::StepWriter {

/// One exported body: its product name and its colour (red, green, blue from 0 to 1), if any.
struct Item {
    Body body;
    std::string name;
    std::optional<Vec3f> color;
};

/// The whole file text for the items in order. Throws a `KernelError` of kind input when an
/// item holds no closed solid or a solid cannot be written; nothing is returned then.
std::string write(const std::vector<Item>& items);
/// The same text handed to `sink` piece by piece as it is made, so that a large file is never
/// held whole; the pieces run together are the text `write(items)` returns.
void write(const std::vector<Item>& items, const std::function<void(std::string_view)>& sink);

/// A real as the file writes it: "%.15G" in the C locale with a decimal point always present,
/// zero as `0.`.
std::string number(double value);
/// UTF-8 text as a quoted file string: quotes and backslashes doubled, every run of other
/// characters as one `\X2\` group of UTF-16 code units.
std::string string(std::string_view text);

} // namespace TolvaKernel::StepWriter
