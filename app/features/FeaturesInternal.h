#pragma once
// The one-field setters of the feature commands' panel rows, shared by the tools.
#include <cmath>
#include <limits>

#include "app/commands/CommandsInternal.h"
#include "kernel/core/Vector.h"

namespace Quarvel {

/// The range of one numeric row: a value at or below `lo` gives `lo`, above `hi` gives `hi`.
struct RowRange {
    double lo = -std::numeric_limits<double>::infinity();
    double hi = std::numeric_limits<double>::infinity();
    double operator()(double value) const { return value <= lo ? lo : value > hi ? hi : value; }
};

/// `value` to the nearest 1 / `stepsPerUnit`, halves away from zero.
inline double roundedTo(double value, double stepsPerUnit) { return std::round(value * stepsPerUnit) / stepsPerUnit; }

/// Positions placed on a plane keep to tenths of a millimetre.
inline constexpr double positionSteps = 10;
inline TolvaKernel::Vec2 roundedPosition(TolvaKernel::Vec2 p) {
    return {roundedTo(p.x, positionSteps), roundedTo(p.y, positionSteps)};
}

/// Stores a number into one field of the open draft's record, kept in `range`; a value that is
/// not finite changes nothing.
template <class Record>
void setDraftNumber(Editor& editor, double Record::*field, double value, RowRange range = {}) {
    if (!std::isfinite(value)) return;
    updateDraft<Record>(editor, [&](Record& record) { record.*field = range(value); });
}

/// Stores a choice, a flag or an emptied list into one field of the open draft's record.
template <class Record, class Value>
void setDraftField(Editor& editor, Value Record::*field, Value value) {
    updateDraft<Record>(editor, [&](Record& record) { record.*field = std::move(value); });
}

} // namespace Quarvel
