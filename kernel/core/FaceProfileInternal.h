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

std::optional<Profile> faceProfile(const Body& body, int face, const DirectedEdgeFaces& edges);

} // namespace TolvaKernel
