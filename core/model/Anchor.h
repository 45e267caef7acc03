#pragma once
// A stored face or edge reference that lets a step find its face or edge again after the
// timeline changes.
#include "core/foundation/Json.h"
#include "core/foundation/UUID.h"
#include "kernel/core/Vector.h"

#include <cstdint>
#include <string_view>
#include <utility>

namespace TolvaCore {

/// What a referenced face or edge looked like when it was measured.
struct Anchor {
    enum class Kind { face, edge };

    Kind kind = Kind::face;
    /// The body that holds the face or edge.
    UUID body;
    /// The face's or edge's index in that body when measured.
    int64_t index = 0;
    /// Face centre or edge middle.
    TolvaKernel::Vec3 point;
    /// Outward face normal or unit edge tangent.
    TolvaKernel::Vec3 direction;
    /// Face area or edge length.
    double size = 0;

    friend bool operator==(const Anchor&, const Anchor&) = default;
};

inline constexpr std::pair<Anchor::Kind, std::string_view> anchorKindWords[] = {{Anchor::Kind::face, "face"},
                                                                                {Anchor::Kind::edge, "edge"}};

inline Json toJSON(Anchor::Kind kind) { return toWord(kind, anchorKindWords); }
inline Anchor::Kind fromJSON(const Json& json, Anchor::Kind*) { return fromWord<Anchor::Kind>(json, anchorKindWords); }
Json toJSON(const Anchor& anchor);
Anchor fromJSON(const Json& json, Anchor*);

} // namespace TolvaCore
