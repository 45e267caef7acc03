#pragma once
// Record of the offset-face step: chosen faces of a body pushed or pulled along their normals.
#include <optional>
#include <vector>

#include "core/foundation/Json.h"

namespace TolvaCore {

struct OffsetFaces {
    std::optional<UUID> body;
    std::vector<int> faces;
    /// mm along the faces' normals, as the kernel's offset takes it.
    double distance = 1;
    friend bool operator==(const OffsetFaces&, const OffsetFaces&) = default;
};

Json toJSON(const OffsetFaces& record);
OffsetFaces fromJSON(const Json& json, OffsetFaces*);

} // namespace TolvaCore
