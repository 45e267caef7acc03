#include "app/commands/NumberText.h"

#include <algorithm>

#include "core/foundation/NumberFormat.h"

namespace Quarvel {

using Axis = TolvaCore::Revolve::Axis;

namespace {
// Decimals shown for any value.
constexpr int shownDecimals = 2;
// Characters of a name shown in full.
constexpr size_t shownNameLength = 24;
} // namespace

std::string formatNumber(double value) { return TolvaCore::formatNumber(value, shownDecimals); }

std::string axisTitle(const Axis& axis) {
    if (axis.is<Axis::World>()) {
        static const char* const letters[] = {"X", "Y", "Z"};
        return std::string(letters[std::clamp(axis.get<Axis::World>().axis, 0, 2)]) + " axis";
    }
    if (axis.is<Axis::Edge>()) return "Body edge";
    if (axis.is<Axis::SketchX>()) return "Sketch X axis";
    if (axis.is<Axis::SketchY>()) return "Sketch Y axis";
    return "Sketch line";
}

std::string shownName(const std::string& name) {
    // Characters are counted by their first bytes, so the cut never splits one.
    size_t characters = 0;
    for (size_t at = 0; at < name.size(); ++at) {
        if ((static_cast<unsigned char>(name[at]) & 0xC0) == 0x80) continue;
        if (++characters == shownNameLength) {
            size_t next = at + 1;
            while (next < name.size() && (static_cast<unsigned char>(name[next]) & 0xC0) == 0x80) ++next;
            if (next == name.size()) return name;
            return name.substr(0, at) + "\u2026";
        }
    }
    return name;
}

} // namespace Quarvel
