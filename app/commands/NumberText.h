#pragma once
// How values and axis choices read in the user interface: one number format for every panel,
// label and message, and one name per axis.
#include <string>

#include "core/document/Revolve.h"

namespace Quarvel {

/// A value as the user reads it: at most two decimals, trailing zeros dropped, no grouping, the
/// user's decimal mark. The caller appends the unit.
std::string formatNumber(double value);
/// "X axis", "Sketch line", "Body edge" and so on; a world axis past Z counts as Z, before X as X.
std::string axisTitle(const TolvaCore::Revolve::Axis& axis);

} // namespace Quarvel
