#pragma once
// The split tool's draft as the editor changes it: the mode switch with what each mode needs,
// connectors, twist lock and bed grid, and the hand changes to single locks that the builder
// reads back. Every change rebuilds the draft; without an open split nothing changes.
#include <functional>
#include <optional>

#include "core/document/Split.h"
#include "core/print/SplitLayout.h"

namespace Quarvel {

class Editor;

/// The record of the open split draft, or none.
std::optional<TolvaCore::Split> draftSplit(const Editor& editor);
/// The lock of the preview whose number the command has selected, or none.
std::optional<TolvaCore::SplitLock> selectedSplitLock(const Editor& editor);

void changeSplit(Editor& editor, const std::function<void(TolvaCore::Split&)>& change);
/// Also sets the field the next click fills, drops the lock selection and, for a bed split,
/// shows the bed.
void setSplitMode(Editor& editor, TolvaCore::Split::Mode mode);
/// The split's own connector when it is of that kind, else the kind's defaults.
TolvaCore::SplitConnector splitConnector(TolvaCore::SplitConnector::Kind kind, const TolvaCore::Split& current);
/// A kind replaces a twist lock; none removes the connector only.
void setSplitConnector(Editor& editor, std::optional<TolvaCore::SplitConnector::Kind> kind);
/// Only a split that has a connector.
void changeSplitConnector(Editor& editor, const std::function<void(TolvaCore::SplitConnector&)>& change);
/// A split without a grid starts from the printer's.
void changeSplitBed(Editor& editor, const std::function<void(TolvaCore::BedGrid&)>& change);
/// On keeps an existing twist lock and removes the connector.
void setSplitTwist(Editor& editor, bool on);
/// Only a split that has a twist lock.
void changeSplitTwist(Editor& editor, const std::function<void(TolvaCore::TwistLock&)>& change);
/// Forgets the curves and every hand change made along them.
void clearSplitCurves(Editor& editor);

// Hand changes to single locks, appended in the order made.
void addSplitLockOverride(Editor& editor, const TolvaCore::SplitLock& lock, bool remove);
void addSplitLock(Editor& editor, int edge, double at);
/// A move of the lock to its own place, which a drag then rewrites.
void beginSplitLockMove(Editor& editor, const TolvaCore::SplitLock& lock);
/// Moves the target of one override to `to` rounded to a thousandth; an index past the list or
/// a place that is not a number changes nothing.
void moveSplitLockOverride(Editor& editor, int index, double to);

} // namespace Quarvel
