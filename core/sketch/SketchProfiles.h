#pragma once
// The closed profiles found among the entities of a sketch.
#include "kernel/core/Segment.h"

#include <vector>

namespace TolvaCore {

/// What `Sketch::profiles` finds: the closed loops (first those entities form by themselves, in
/// entity order, then those chained from open curves end to end), the open curves left over, and
/// the points where more than two curve ends meet, so a caller can say why a sketch has no
/// profile. Loops are neither re-oriented nor nested here.
struct SketchProfiles {
    std::vector<std::vector<TolvaKernel::Segment>> loops;
    int openCurves = 0;
    int branchPoints = 0;
};

} // namespace TolvaCore
