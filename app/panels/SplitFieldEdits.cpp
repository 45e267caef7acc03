/*
 * Bounds the values from the split and placement controls and writes each into the open record
 * through changeSplit or changePlaceCopies. Number setters first turn away what is not finite,
 * then clamp or round within the limits below. Placement numbers go through withRow, which also
 * decides whether the result is a grid or a surface placement.
 */
#include "app/panels/SplitFieldEdits.h"

#include <algorithm>
#include <cmath>

#include "app/panels/FieldEditsInternal.h"
#include "app/features/SplitCommand.h"
#include "app/scripts/PlaceCopiesCommand.h"
#include "kernel/core/Basics.h"

namespace Quarvel {

using namespace TolvaCore;
using Placement = PlaceCopies::Placement;

namespace {

constexpr double maxClearance = 1;
constexpr double minWall = 1, maxWall = 10;
constexpr double maxCornerRound = 2;
// What each choice of the placement picker starts from.
constexpr double startSpacing = 40;
constexpr int startCount = 1;
constexpr int64_t maxGridCount = 2000;
constexpr double minGridSpacing = 0.1;
constexpr double minSurfaceSpacing = 0.5;

int gridCount(double value) {
    return int(TolvaKernel::boundedInt(value, 1, maxGridCount, TolvaKernel::RoundingRule::toNearestOrAwayFromZero));
}

// The row decides the kind of placement returned, whatever kind came in: a columns value on a
// surface placement gives a grid. Both candidates are prepared first, and only the one the row
// belongs to is changed and returned.
Placement withRow(const Placement& placement, PlacementRow row, double v) {
    auto grid = caseOrDefault<Placement::Grid>(placement);
    auto surface = caseOrDefault<Placement::Surface>(placement);
    switch (row) {
    case PlacementRow::columns: grid.columns = gridCount(v); return {grid};
    case PlacementRow::rows: grid.rows = gridCount(v); return {grid};
    case PlacementRow::spacingX: grid.spacing.x = std::max(v, minGridSpacing); return {grid};
    case PlacementRow::spacingY: grid.spacing.y = std::max(v, minGridSpacing); return {grid};
    case PlacementRow::surfaceSpacing: surface.spacing = std::max(v, minSurfaceSpacing); return {surface};
    case PlacementRow::edgeMargin: surface.inset = std::max(v, 0.0); return {surface};
    }
    return placement;
}

} // namespace

void setSplitValue(Editor& editor, SplitRow row, double value) {
    // NaN has to stop here, since its comparisons are all false and std::max and std::clamp would
    // pass it on unchanged.
    if (!std::isfinite(value)) return;
    changeSplit(editor, [&](Split& split) {
        switch (row) {
        // Only the number is written and the fit stays as it is; a typed 1.5 is stored as 1.
        case SplitRow::clearance: split.clearance = std::clamp(value, 0.0, maxClearance); break;
        // Locks closer than two of their sizes would run into each other.
        case SplitRow::every: split.placement = Split::Placement::spacing(std::max(value, 2 * split.size)); break;
        case SplitRow::minWall: split.minWall = std::clamp(value, minWall, maxWall); break;
        case SplitRow::cornerRound: split.cornerRound = std::clamp(value, 0.0, maxCornerRound); break;
        }
    });
}

void setSplitLock(Editor& editor, Split::Lock lock) {
    changeSplit(editor, [&](Split& split) { split.lock = lock; });
}

void setSplitFit(Editor& editor, std::optional<Fit> fit) {
    changeSplit(editor, [&](Split& split) { split.fit = fit; });
}

void setSplitGapAlongWholeCut(Editor& editor, bool on) {
    // The record holds the opposite of the switch, hence the negation.
    changeSplit(editor, [&](Split& split) { split.clearanceOnLocksOnly = !on; });
}

void setSplitPlacementCount(Editor& editor, bool count) {
    changeSplit(editor, [&](Split& split) {
        // Either choice replaces the placement whole, so a count or spacing typed earlier is not
        // carried over.
        split.placement = count ? Split::Placement::count(startCount) : Split::Placement::spacing(startSpacing);
    });
}

void setSplitTabSide(Editor& editor, Split::TabSide side) {
    changeSplit(editor, [&](Split& split) { split.tabSide = side; });
}

void setSplitExtendOpenEnds(Editor& editor, bool on) {
    changeSplit(editor, [&](Split& split) { split.extendOpenEnds = on; });
}

void setPlacementValue(Editor& editor, PlacementRow row, double value) {
    if (!std::isfinite(value)) return;
    // The edit works on the placement the record holds when it runs, so the other numbers of that
    // kind are kept.
    changePlaceCopies(editor, [&](PlaceCopies& copies) { copies.placement = withRow(copies.placement, row, value); });
}

void setPlacementFaces(Editor& editor, std::vector<int64_t> faces) {
    changePlaceCopies(editor, [&](PlaceCopies& copies) {
        auto surface = caseOrDefault<Placement::Surface>(copies.placement);
        // The faces are moved out of the parameter, so the edit can deliver them only once per
        // call.
        surface.faces = std::move(faces);
        copies.placement = {surface};
    });
}

} // namespace Quarvel
