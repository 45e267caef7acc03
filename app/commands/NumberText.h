#pragma once
// How values, axis choices and names read in the user interface: one number format for every
// panel, label and message, one name per axis, and long names cut short.
#include <string>

#include "core/document/Revolve.h"

namespace Quarvel {

/// A value as the user reads it: at most two decimals, trailing zeros dropped, no grouping, the
/// user's decimal mark. The caller appends the unit.
std::string formatNumber(double value);
/// "X axis", "Sketch line", "Body edge" and so on; a world axis past Z counts as Z, before X as X.
std::string axisTitle(const TolvaCore::Revolve::Axis& axis);
/// A name as a panel shows it: past 24 characters, its first 23 and "…", as the panels are narrow. Laying out a name of
/// megabytes would stall the window; the name itself stays whole.
std::string shownName(const std::string& name);

} // namespace Quarvel
