#pragma once
// The split tool's answers to the pointer and keys in a split along curves: picking the curves
// to cut along, selecting, flipping, adding and sliding locks, and removing the selected one.
// Locks and cut edges are hit in the view against the preview of the last regeneration.
#include <optional>
#include <utility>
#include <vector>

#include "core/document/Split.h"
#include "core/foundation/UUID.h"
#include "core/print/SplitLayout.h"
#include "kernel/core/Vector.h"

namespace Quarvel {

class Editor;

/// A lock under the pointer: by its head, or by its centre.
struct SplitLockHit {
    TolvaCore::SplitLock lock;
    bool head = false;
};

/// Heads within 12 view points and centres within 10, the nearest winning, the earlier on a tie.
std::optional<SplitLockHit> splitLockHit(const Editor& editor, TolvaKernel::Vec2 at);
/// The place (edge index, fraction of its length) nearest the pointer: on any edge within 8 view
/// points when `anyEdge`, else on edge `edge` at any distance.
std::optional<std::pair<int, double>> splitCutHit(const Editor& editor, int edge, bool anyEdge, TolvaKernel::Vec2 at);
/// A click in a split along curves while its path is picked; false leaves the click to the
/// ordinary picking.
bool pickForSplit(Editor& editor, bool extend, TolvaKernel::Vec2 at);
/// Applies a click on a sketch curve to the split's curves; a changed curve list drops the hand
/// changes made along the old one.
void pickSplitCurve(const Editor& editor, TolvaCore::Split& split, const TolvaCore::UUID& sketch,
                    const TolvaCore::UUID& entity, bool extend, const TolvaCore::Split& before);
/// The open curves of the sketch joined end to end with `entity`, in the order they join.
std::vector<TolvaCore::UUID> splitCurveChain(const Editor& editor, const TolvaCore::UUID& entity,
                                             const TolvaCore::UUID& sketch);
/// A press on a lock's centre selects it and starts dragging it; its move is recorded on the
/// first drag step, so that a plain click changes nothing.
bool beginSplitDrag(Editor& editor, TolvaKernel::Vec2 at);
/// One drag step of the lock drag to a place on its edge.
void dragSplitLock(Editor& editor, int override, std::pair<int, double> place);
/// Delete: removes the selected lock; false when no lock is selected.
bool removeSelectedSplitLock(Editor& editor);

} // namespace Quarvel
