#pragma once
// Record of the mesh import step: the triangles are kept in the record.
#include <cstdint>
#include <string>
#include <vector>

#include "core/foundation/Json.h"
#include "core/foundation/SharedBytes.h"

namespace TolvaCore {

struct MeshImport {
    std::string name;
    /// Nine little-endian 32-bit floats per triangle (x, y, z of three corners), packed. Shared by
    /// every copy of the project, whose edits would otherwise copy up to a million triangles.
    SharedBytes triangles;

    /// Stores the floats' bytes in list order.
    static MeshImport make(std::string name, const std::vector<float>& floats);
    /// The data as floats; bytes that do not make a whole float are ignored.
    std::vector<float> floats() const;
    size_t triangleCount() const { return triangles.size() / 36; }

    friend bool operator==(const MeshImport&, const MeshImport&) = default;
};

Json toJSON(const MeshImport& record);
MeshImport fromJSON(const Json& json, MeshImport*);

} // namespace TolvaCore
