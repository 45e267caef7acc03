#pragma once
// Workloads of the engine's benchmark, shared with its timing beside the packaged corefinement.
#include "kernel/geo/engine/MeshBoolean.h"
#include "kernel/tests/support/MeshFixtures.h"

#include <numbers>
#include <numeric>
#include <vector>

namespace TolvaKernel::BenchFixtures {

/// The first or the second of two unit spheres of `slices` around, offset by (0.3, 0.2, 0.1).
inline geo::TaggedMesh offsetSphere(int slices, bool second) {
    return second ? geo::fixtures::sphere({0.3, 0.2, 0.1}, 1, slices, slices / 2, 1)
                  : geo::fixtures::sphere({0, 0, 0}, 1, slices, slices / 2);
}

/// The 100×100×3 plate that the cylinders below drill.
inline geo::TaggedMesh plate() { return geo::fixtures::box({0, 0, 0}, {100, 100, 3}); }

/// Cylinder i of the 100 of radius 2 from z0 up `height` that drill the plate, 10 mm apart.
inline geo::TaggedMesh plateCutter(int i, double z0, double height) {
    return geo::fixtures::cylinder({5 + 10.0 * (i % 10), 5 + 10.0 * (i / 10), z0}, 2, height, 64, 1);
}

/// The 100 cylinders as one operand: through holes past the plate's faces (0), through holes
/// flush with them (1) or pockets 2 deep (2).
inline geo::TaggedMesh plateCutters(int cut) {
    const double z0[] = {-1, 0, 1}, height[] = {5, 3, 2};
    geo::TaggedMesh cutters;
    for (int i = 0; i < 100; ++i) cutters.append(plateCutter(i, z0[cut], height[cut]));
    return cutters;
}

/// 1000 boxes on a 10×10×10 grid, each overlapping its neighbours.
inline std::vector<geo::TaggedMesh> overlappingBoxes() {
    std::vector<geo::TaggedMesh> boxes;
    for (int i = 0; i < 1000; ++i) {
        const Vec3 at{double(i % 10), double(i / 10 % 10), double(i / 100)};
        boxes.push_back(geo::fixtures::box(at, at + Vec3{1.3, 1.2, 1.1}, uint32_t(i)));
    }
    return boxes;
}

/// A body of long thin triangles, as a hull of a part's outline is: a prism of `sides` sides, 100
/// long and 6 across, lying along x, each triangle a face of its own.
inline geo::TaggedMesh longThinBody(int sides) {
    geo::TaggedMesh body = geo::fixtures::transformed(geo::fixtures::cylinder({0, 0, -50}, 3, 100, sides),
                                                      geo::fixtures::rotation({0, 1, 0}, std::numbers::pi / 2), {});
    std::iota(body.faceIDs.begin(), body.faceIDs.end(), 0u);
    return body;
}

/// The masks cut from it: a box over part of its length (0), a cylinder across it (1) or a slab
/// along all of it (2).
inline geo::TaggedMesh bodyMask(int mask) {
    return mask == 0   ? geo::fixtures::box({-10, -1, -1}, {30, 5, 5}, 1)
           : mask == 1 ? geo::fixtures::cylinder({10, -0.5, -5}, 1.5, 10, 64, 1)
                       : geo::fixtures::box({-100, -0.3, -0.2}, {100, 0.3, 5}, 1);
}

} // namespace TolvaKernel::BenchFixtures
