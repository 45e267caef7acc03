#pragma once
// The locks of a finished joint split, as the viewport shows them and lock edits refer to them.
#include <optional>
#include <string>
#include <vector>

#include "kernel/core/Plane.h"
#include "kernel/core/Vector.h"

namespace TolvaCore {

/// One lock of a joint split in 3D, cut or refused.
struct SplitLock {
    /// 1-based position in the split's lock list.
    int number = 0;
    /// Index into `SplitLayout::edges`.
    int edge = 0;
    /// The lock's centre along its edge as a fraction of the edge's length.
    double at = 0;
    /// Middle of the lock's base.
    TolvaKernel::Vec3 centre;
    /// Unit direction along the cut.
    TolvaKernel::Vec3 along;
    /// Unit direction from the cut line into the tab.
    TolvaKernel::Vec3 into;
    /// Tip of the tab.
    TolvaKernel::Vec3 head;
    /// Which side of the edge owns the tab.
    bool tabLeft = false;
    /// Why the lock was refused; absent for a lock that is cut.
    std::optional<std::string> problem;
    /// From one end of the base over the tab to the other.
    std::vector<TolvaKernel::Vec3> outline;

    bool valid() const { return !problem; }
    friend bool operator==(const SplitLock&, const SplitLock&) = default;
};

/// The cutting sketch's plane, the cut edges (after extension and division) and every lock tried.
/// Never stored; one per joint-split step in the regeneration result.
struct SplitLayout {
    TolvaKernel::Plane plane;
    std::vector<std::vector<TolvaKernel::Vec3>> edges;
    std::vector<SplitLock> locks;
    friend bool operator==(const SplitLayout&, const SplitLayout&) = default;
};

} // namespace TolvaCore
