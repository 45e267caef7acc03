/*
 * Words numbers and revolve axes for display, using the core formatter with a fixed decimal count
 * for the former and the kind of axis for the latter.
 */
#include "app/commands/NumberText.h"

#include <algorithm>

#include "core/foundation/NumberFormat.h"

namespace Quarvel {

using Axis = TolvaCore::Revolve::Axis;

namespace {
// Decimals shown for any value.
constexpr int shownDecimals = 2;
} // namespace

std::string formatNumber(double value) { return TolvaCore::formatNumber(value, shownDecimals); }

std::string axisTitle(const Axis& axis) {
    if (axis.is<Axis::World>()) {
        static const char* const letters[] = {"X", "Y", "Z"};
        // Clamping keeps the index inside the three letters, so 5 reads "Z axis" and -1 reads "X
        // axis".
        return std::string(letters[std::clamp(axis.get<Axis::World>().axis, 0, 2)]) + " axis";
    }
    if (axis.is<Axis::Edge>()) return "Body edge";
    if (axis.is<Axis::SketchX>()) return "Sketch X axis";
    if (axis.is<Axis::SketchY>()) return "Sketch Y axis";
    return "Sketch line";
}

} // namespace Quarvel
