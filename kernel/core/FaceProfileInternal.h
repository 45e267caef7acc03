#pragma once
// Reading the profile of a flat face back from its boundary, with the directed-edge map built once
// for many faces.
#include "kernel/core/Body.h"

#include <cstdint>
#include <unordered_map>

namespace TolvaKernel {

/// Face of the triangle that runs along each directed edge (from << 32 | to).
using DirectedEdgeFaces = std::unordered_map<std::uint64_t, std::uint32_t>;
DirectedEdgeFaces directedEdgeFaces(const Body& body);

/// The profile of plane face `face` whose triangles are `triangles` (ascending).
std::optional<Profile> faceProfile(const Body& body, int face, const std::vector<int>& triangles,
                                   const DirectedEdgeFaces& edges);

/// The triangles of every face, ascending within each face.
std::vector<std::vector<int>> trianglesByFace(const Body& body);

} // namespace TolvaKernel
