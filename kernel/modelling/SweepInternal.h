#pragma once
// Pieces shared by the path sweep and the helical sweep.
#include "kernel/core/Body.h"

#include <vector>

namespace TolvaKernel {

/// The points of every loop of every profile in 3D, in profile then loop order, with where each
/// profile and each loop starts in the list.
struct ProfilePoints {
    std::vector<Vec3> points;
    std::vector<std::size_t> profileStart;
    std::vector<std::vector<std::size_t>> loopStart;
};
ProfilePoints gatherProfilePoints(const std::vector<Profile>& profiles);

/// Fills profile `p` and appends its start cap (on ring 0, in the profile's plane) and end cap (on
/// `lastRing`, in `endPlane`); `forward` tells which way the profile travels.
void addCaps(Body& body, const Profile& profile, std::size_t profileStart, std::size_t ringSize, std::size_t lastRing,
             const Plane& endPlane, bool forward);

} // namespace TolvaKernel
