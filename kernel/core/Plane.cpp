/*
 * Builds planes with unit directions, keeps three standard planes that are created on first use
 * and then shared, and hashes a plane over the same nine numbers that equality compares.
 */
#include "kernel/core/Plane.h"

#include "kernel/core/Basics.h"

namespace TolvaKernel {

Plane Plane::make(const Vec3& origin, const Vec3& normal, const Vec3& xDir) {
    return {origin, normalize(normal), normalize(xDir)};
}

const Plane& Plane::xy() {
    static const Plane p{{0, 0, 0}, {0, 0, 1}, {1, 0, 0}};
    return p;
}
const Plane& Plane::xz() {
    static const Plane p{{0, 0, 0}, {0, -1, 0}, {1, 0, 0}};
    return p;
}
const Plane& Plane::yz() {
    // The 2D y axis comes out as (1, 0, 0) × (0, 1, 0) = +Z.
    static const Plane p{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    return p;
}

} // namespace TolvaKernel

std::size_t std::hash<TolvaKernel::Plane>::operator()(const TolvaKernel::Plane& p) const noexcept {
    std::size_t seed = 0;
    for (const auto* v : {&p.origin, &p.normal, &p.xDir})
        for (int i = 0; i < 3; ++i) TolvaKernel::hashCombine(seed, TolvaKernel::hashDouble((*v)[i]));
    return seed;
}
