/*
 * Applies the edits to an open split draft. Writes to the split record pass through changeSplit,
 * which does nothing unless the open command holds a split, so the setters can be called at any
 * time. Hand changes to locks form an append-only list that is emptied together with the curves,
 * and an entry is addressed by its index. A lock drag therefore appends a move first and then
 * rewrites that same entry at each step.
 */
#include "app/features/SplitCommand.h"

#include <cmath>

#include "app/commands/CommandHooks.h"
#include "app/commands/CommandsInternal.h"
#include "app/editor/Editor.h"
#include "core/print/PrinterProfile.h"

namespace Quarvel {

using namespace TolvaCore;
using Field = Command::Field;

namespace {

// A dragged lock's place is kept to a thousandth of its edge.
constexpr double placeSteps = 1000;

// Reads the print settings at each call, so the grid follows the printer chosen at that moment.
BedGrid printerGrid(const Editor& editor) {
    return BedGrid::make(PrinterProfile::named(editor.printSettings()->printer));
}

// An override names its lock by edge and place, not by the lock's number.
Split::LockOverride overrideOf(const SplitLock& lock, Split::LockOverride::Change change) {
    return Split::LockOverride{lock.edge, lock.at, std::move(change)};
}

} // namespace

// Returns a copy, so a caller can keep the old state while the draft is changed under it.
std::optional<Split> draftSplit(const Editor& editor) {
    const auto& open = editor.command.get();
    const Split* split = open ? draftAs<Split>(*open) : nullptr;
    if (!split) return std::nullopt;
    return *split;
}

std::optional<SplitLock> selectedSplitLock(const Editor& editor) {
    const auto& open = editor.command.get();
    if (!open || !open->selectedLock) return std::nullopt;
    const auto preview = commandHooks().splitPreview(editor);
    if (!preview) return std::nullopt;
    // The selection is only a number, looked up in the current preview; a number no longer found
    // there gives none.
    for (const SplitLock& lock : preview->locks)
        if (lock.number == *open->selectedLock) return lock;
    return std::nullopt;
}

void changeSplit(Editor& editor, const std::function<void(Split&)>& change) {
    if (!draftSplit(editor)) return;
    updateDraft<Split>(editor, change);
}

void setSplitMode(Editor& editor, Split::Mode mode) {
    const auto printer = printerGrid(editor);
    changeSplit(editor, [&](Split& split) {
        split.mode = mode;
        switch (mode) {
        case Split::Mode::curves:
            // An empty list stands for the whole sketch, so the reference is dropped and curves
            // must be picked anew; a list with curves in it survives the switch.
            if (split.curves && split.curves->curves.empty()) split.curves = std::nullopt;
            break;
        case Split::Mode::wholeSketch:
            // The sketch stays chosen and only the list is emptied.
            if (split.curves) split.curves->curves.clear();
            break;
        case Split::Mode::bed:
            // Runs on the first switch to a bed split only. Coming back keeps an edited grid, and
            // a connector removed in the meantime is not put back.
            if (!split.bed) {
                split.bed = printer;
                if (!split.connector) split.connector = SplitConnector::make(SplitConnector::Kind::pin);
            }
            break;
        case Split::Mode::plane: break;
        }
    });
    // Read again after the edit. None here means that no split is open, which also makes the
    // dereference of the command below valid.
    const auto split = draftSplit(editor);
    if (!split) return;
    // A missing body comes first in every mode, and a bed split asks for nothing else. With a
    // body, plane mode waits for the plane and both curve modes for the path.
    const Field field = !split->body || mode == Split::Mode::bed ? Field::bodies
                        : mode == Split::Mode::plane             ? Field::plane
                                                                 : Field::path;
    editor.command.modify([&](std::optional<Command>& c) {
        c->activeField = field;
        c->selectedLock = std::nullopt;
    });
    if (mode == Split::Mode::bed) editor.showBed = true;
}

SplitConnector splitConnector(SplitConnector::Kind kind, const Split& current) {
    if (current.connector && current.connector->kind == kind) return *current.connector;
    return SplitConnector::make(kind);
}

void setSplitConnector(Editor& editor, std::optional<SplitConnector::Kind> kind) {
    changeSplit(editor, [&](Split& split) {
        if (!kind) {
            split.connector = std::nullopt;
            return;
        }
        // Choosing the same kind again keeps its edited sizes; another kind starts from its
        // defaults.
        split.connector = splitConnector(*kind, split);
        split.twist = std::nullopt;
    });
}

void changeSplitConnector(Editor& editor, const std::function<void(SplitConnector&)>& change) {
    changeSplit(editor, [&](Split& split) {
        if (split.connector) change(*split.connector);
    });
}

void changeSplitBed(Editor& editor, const std::function<void(BedGrid&)>& change) {
    const auto printer = printerGrid(editor);
    changeSplit(editor, [&](Split& split) {
        // The edit works on a complete grid, so changing one value of a draft without a grid also
        // stores the printer's other values.
        BedGrid grid = split.bed.value_or(printer);
        change(grid);
        split.bed = grid;
    });
}

void setSplitTwist(Editor& editor, bool on) {
    changeSplit(editor, [&](Split& split) {
        if (!on) {
            split.twist = std::nullopt;
            return;
        }
        if (!split.twist) split.twist = TwistLock{};
        split.connector = std::nullopt;
    });
}

void changeSplitTwist(Editor& editor, const std::function<void(TwistLock&)>& change) {
    changeSplit(editor, [&](Split& split) {
        if (split.twist) change(*split.twist);
    });
}

void clearSplitCurves(Editor& editor) {
    changeSplit(editor, [](Split& split) {
        split.curves = std::nullopt;
        // Overrides are places along the edges of these curves and mean nothing without them.
        split.overrides.clear();
    });
}

void addSplitLockOverride(Editor& editor, const SplitLock& lock, bool remove) {
    const auto change = remove ? Split::LockOverride::Change::remove() : Split::LockOverride::Change::flip();
    changeSplit(editor, [&](Split& split) { split.overrides.push_back(overrideOf(lock, change)); });
}

// `at` is a fraction of the edge's length, as splitCutHit returns it.
void addSplitLock(Editor& editor, int edge, double at) {
    changeSplit(editor, [&](Split& split) {
        split.overrides.push_back(Split::LockOverride{edge, at, Split::LockOverride::Change::add()});
    });
}

// `lock.at` is both the name of the lock and the first target, so the entry moves nothing until
// moveSplitLockOverride rewrites the target.
void beginSplitLockMove(Editor& editor, const SplitLock& lock) {
    changeSplit(editor, [&](Split& split) {
        split.overrides.push_back(overrideOf(lock, Split::LockOverride::Change::move(lock.at)));
    });
}

void moveSplitLockOverride(Editor& editor, int index, double to) {
    const auto split = draftSplit(editor);
    if (!split || index < 0 || size_t(index) >= split->overrides.size() || !std::isfinite(to)) return;
    // For example 0.33351 becomes 333.51, rounds to 334 and is stored as 0.334.
    const double rounded = std::round(to * placeSteps) / placeSteps;
    changeSplit(editor,
                [&](Split& s) { s.overrides[size_t(index)].change = Split::LockOverride::Change::move(rounded); });
}

} // namespace Quarvel
