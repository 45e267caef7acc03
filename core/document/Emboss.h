#pragma once
// Record of the emboss step: profiles raised from or sunk into a body, or made an inlay body.
#include <optional>
#include <vector>

#include "core/model/References.h"

namespace TolvaCore {

struct Emboss {
    std::vector<ProfileRef> profiles;
    /// Height raised or depth sunk, mm.
    double depth = 1;
    bool deboss = false;
    std::optional<UUID> target;
    /// Sunk and filled: the profiles become a body of their own for a second filament.
    std::optional<bool> inlay;

    bool isInlay() const { return inlay.value_or(false); }

    friend bool operator==(const Emboss&, const Emboss&) = default;
};

Json toJSON(const Emboss& record);
Emboss fromJSON(const Json& json, Emboss*);

} // namespace TolvaCore
