#pragma once
// The directions in which the boolean's symbolic perturbation moves the points of the operand
// that moves.
#include "kernel/core/HugePagesInternal.h"
#include "kernel/geo/engine/MeshBoolean.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace TolvaKernel::geo {

/// The motion of each point of the moving operand's region: its angle-weighted pseudo-normal,
/// turned where that points against one of its faces, shared by every point at its place, on a
/// coarse grid. Each is worked out when a decision first asks for it, on whichever thread asks:
/// most booleans meet few ties the motion settles, and the angles at every corner took a union of
/// two spheres a tenth of its time on one core.
class Motion {
public:
    /// `region`: the points of `whole` the boolean looks at; `outside`: which of them lie outside
    /// the other operand's box; `slot`: each point of `whole`'s place in `region`, or UINT32_MAX.
    /// `region` and `outside` are read while the motion is asked for.
    Motion(const TaggedMesh& whole, const std::vector<uint32_t>& region, const std::vector<bool>& outside,
           std::vector<uint32_t> slot);
    /// The direction region point v moves in. Inline: the decisions of a cut along coplanar
    /// faces ask for a few points' motion some hundred thousand times.
    Vec3 operator()(uint32_t v) const {
        return state_[v].load(std::memory_order_acquire) == known ? p_.motion[v] : workOut(v);
    }

private:
    // A region point's motion: not yet worked out, being stored by the thread that worked it out
    // first, or there to read.
    enum : uint8_t { unknown, storing, known };
    Vec3 workOut(uint32_t v) const;
    // Made once, at the first ask: the points whose normals are summed (the region's, then those
    // at the place of a region point outside the other operand's box, whose triangles may all lie
    // outside the region), each one's triangles in `whole`, and the groups of them at one place;
    // and room for each region point's motion, `state_` telling when it is there.
    struct Prepared {
        std::vector<uint32_t> slot, members, fanStart, fan, groupOf;
        std::vector<std::vector<uint32_t>> groups;
        LargeVector<Vec3> motion;
    };
    void prepare(Prepared& p) const;
    void addPointsAtOnePlace(Prepared& p) const;
    Vec3 share(const std::array<uint32_t, 3>& tr, int corner) const;
    Vec3 turned(const Prepared& p, uint32_t member) const;

    const TaggedMesh& whole_;
    const std::vector<uint32_t>& region_;
    const std::vector<bool>& outside_;
    mutable std::once_flag prepared_;
    mutable Prepared p_;
    std::unique_ptr<std::atomic<uint8_t>[]> state_;
};

} // namespace TolvaKernel::geo
