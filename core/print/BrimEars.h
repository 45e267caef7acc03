#pragma once
// The brim-ears step: thin discs under the sharp footprint corners of a body.
#include "core/foundation/Json.h"
#include "core/foundation/UUID.h"

#include <optional>

namespace TolvaCore {

/// Ears under every footprint corner sharper than `sharperThan` degrees.
struct BrimEars {
    /// The body that gets ears; absent until one is picked.
    std::optional<UUID> body;
    double diameter = 10;
    double thickness = 0.4;
    double sharperThan = 100;

    friend bool operator==(const BrimEars&, const BrimEars&) = default;
};

Json toJSON(const BrimEars& ears);
BrimEars fromJSON(const Json& json, BrimEars*);

} // namespace TolvaCore
