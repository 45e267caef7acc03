#pragma once
// The display mesh of a body's surface finishes: its render mesh refined on the finished faces
// and displaced by their relief, leaving the body's shape untouched.
#include "core/surface/SurfaceFinish.h"
#include "kernel/core/Mesh.h"
#include "kernel/core/Shape.h"

#include <string>
#include <vector>

namespace TolvaCore::FinishMesh {

struct Result {
    TolvaKernel::Mesh mesh;
    std::vector<std::string> notes;
};

/// The body's render mesh with the items' finishes applied in order. An item with a setting that
/// is not a number is left out; a mesh that cannot be welded is returned unchanged.
Result mesh(const TolvaKernel::Mesh& plain, const std::vector<Item>& items, const TolvaKernel::Shape& shape);

} // namespace TolvaCore::FinishMesh
