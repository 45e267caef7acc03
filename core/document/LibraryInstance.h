#pragma once
// A placement of a Part Library part: the script it was built from and the steps it added.
#include <string>
#include <vector>

#include "core/foundation/Json.h"
#include "kernel/core/Vector.h"

namespace TolvaCore {

struct LibraryInstance {
    UUID id;
    /// The library part's id.
    std::string part;
    /// The part's title when placed.
    std::string title;
    /// The script text the steps were built from.
    std::string source;
    /// Where the part was placed, mm.
    TolvaKernel::Vec2 position;
    /// The steps this placement added, in timeline order.
    std::vector<UUID> steps;
    friend bool operator==(const LibraryInstance&, const LibraryInstance&) = default;
};

Json toJSON(const LibraryInstance& instance);
LibraryInstance fromJSON(const Json& json, LibraryInstance*);

} // namespace TolvaCore
