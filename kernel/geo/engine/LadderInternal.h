#pragma once
// Which rung of booleanMeshes' ladder gave each result, and how much of the results the checks
// looked at: counted for the stress runs, benchmarks and tests, which read how often one boolean
// needed more than its first run and whether a small cut was checked where it cut only; and the
// ladder cut short for callers that resolve operands passing through themselves.
#include "kernel/geo/engine/MeshBoolean.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace TolvaKernel::geo {

/// The rungs, in the order the ladder tries them: the first run (an exact one, watching near
/// ties), near runs, then the other exact runs; a near run confirmed is one that an exact run
/// agreed with. The exact runs count plainly or linearly, with the first operand or the second
/// moving. The turned framings count whole, whichever of their runs gave the result.
enum class Rung {
    first,
    near,
    nearConfirmed,
    nearSwapped,
    exact,
    exactSwapped,
    linear,
    linearSwapped,
    layersResolved,
    tinyTurn,
    smallTurn,
    largeTurn,
    otherTurn,
    degraded,
    failed,
    count
};

inline constexpr std::array<std::string_view, size_t(Rung::count)> rungNames{
    "first run",         "near run",   "near run confirmed", "near run swapped", "exact run",
    "exact run swapped", "linear run", "linear swapped",     "layers resolved",  "tiny turn",
    "small turn",        "large turn", "other large turn",   "first, degraded",  "failed"};

using RungCounts = std::array<uint64_t, size_t(Rung::count)>;

/// The booleans counted per rung since the process started.
RungCounts rungCounts();

/// The points whose edges the checks that a run is closed looked at since the process started.
uint64_t closedChecksPoints();

/// Why a boolean's first run was not handed out: the check that refused it, in the order they
/// are made.
enum class FirstRunFault { threw, impossibleVolume, open, volumeChanged, mended, layers, crossings, sheets, count };

inline constexpr std::array<std::string_view, size_t(FirstRunFault::count)> firstRunFaultNames{
    "threw", "impossible volume", "open", "volume changed", "mended", "layers", "crossings", "sheets"};

/// Told of each boolean whose first run was refused: the operands as that run got them (welded),
/// the kind and the fault. The stress runs write them out, to find what the first run lacks.
using FirstRunWatcher = std::function<void(const TaggedMesh& a, const TaggedMesh& b, BooleanKind, FirstRunFault)>;

/// Sets the watcher (empty: none); it may be called from several threads at once.
void watchFirstRuns(FirstRunWatcher watcher);

/// booleanMeshes for a caller that makes operands passing through themselves their solids first:
/// none where its first run met a place an operand winds twice (TaggedMesh::woundTwice) and was
/// not sound, instead of the rest of the ladder.
std::optional<TaggedMesh> booleanUnlessWoundTwice(const TaggedMesh& a, const TaggedMesh& b, BooleanKind kind,
                                                  const Cancellation* cancel = nullptr);

} // namespace TolvaKernel::geo
