#pragma once
// The directions in which the boolean's symbolic perturbation moves the points of the operand
// that moves.
#include "kernel/core/HugePagesInternal.h"
#include "kernel/geo/engine/MeshBoolean.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

namespace TolvaKernel::geo {

/// The motion of each point of the moving operand's region: its angle-weighted pseudo-normal,
/// turned where that points against one of its faces, shared by every point at its place, on a
/// coarse grid. They are worked out, all at once, when a decision first asks for one, on the
/// thread that asks (the others that ask meanwhile wait): only ties ask, a union of two spheres
/// meets none, and the angles at all their corners took a tenth of its time on one core.
class Motion {
public:
    /// `region`: the points of `whole` the boolean looks at; `outside`: which of them lie outside
    /// the other operand's box; `slot`: each point of `whole`'s place in `region`, or UINT32_MAX.
    /// `region` and `outside` are read while the motion is asked for.
    Motion(const TaggedMesh& whole, const std::vector<uint32_t>& region, const std::vector<bool>& outside,
           std::vector<uint32_t> slot);
    /// The direction region point v moves in. Inline: the decisions of a cut along coplanar faces
    /// ask for it some hundred thousand times.
    const Vec3& operator()(uint32_t v) const {
        if (!ready_.load(std::memory_order_acquire)) workOut();
        return normal_[v];
    }

private:
    void workOut() const;
    LargeVector<Vec3> pseudoNormals(std::vector<uint32_t> slot) const;
    void addPointsAtOnePlace(std::vector<uint32_t>& slot, std::vector<uint32_t>& members) const;
    void turnOutwards(const std::vector<uint32_t>& slot, const std::vector<uint32_t>& fan,
                      LargeVector<Vec3>& normal) const;

    const TaggedMesh& whole;
    const std::vector<uint32_t>& wholeVert;
    const std::vector<bool>& outside;
    const std::vector<uint32_t> slot_;
    mutable std::mutex mutex_; // held while the normals are worked out
    mutable std::atomic<bool> ready_{false};
    mutable LargeVector<Vec3> normal_;
};

} // namespace TolvaKernel::geo
