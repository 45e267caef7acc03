#pragma once
// The move, copy, rectangular, circular and offset tools' one record of what to do.
#include "core/foundation/Json.h"
#include "core/foundation/UUID.h"
#include "core/sketch/Sketch.h"

#include <set>
#include <vector>

namespace TolvaCore {

/// How the chosen curves of a sketch are moved, repeated or offset. Lives only while a tool is
/// open; `apply` always works from the sketch as it was when the tool started.
struct SketchPattern {
    enum class Kind { move, rectangular, circular, offset };
    /// A rotation about the pattern's `center` (radians) followed by a translation.
    struct Motion {
        double angle = 0;
        TolvaKernel::Vec2 translation;
        friend bool operator==(const Motion&, const Motion&) = default;
    };

    Kind kind = Kind::move;
    bool copy = false;                 ///< move: keep the originals and add moved copies
    TolvaKernel::Vec2 offset{0, 0};    ///< move: translation
    double angle = 0;                  ///< move: rotation about `center`, degrees
    int countX = 3;                    ///< rectangular: columns, the originals included
    int countY = 1;                    ///< rectangular: rows, the originals included
    TolvaKernel::Vec2 spacing{10, 10}; ///< rectangular: column and row distances
    int count = 6;                     ///< circular: instances, the originals included
    double sweep = 360;                ///< circular: total angle, degrees
    TolvaKernel::Vec2 center{0, 0};    ///< circular centre; move pivot
    double distance = 2;               ///< offset: signed distance

    friend bool operator==(const SketchPattern&, const SketchPattern&) = default;

    static SketchPattern make(Kind kind);

    /// The motions of the copies, in the order they are made (none for `offset`).
    std::vector<Motion> motions() const;

    /// The sketch with the pattern applied to the entities whose ids are given.
    Sketch apply(const Sketch& sketch, const std::set<UUID>& entities) const;
};

Json toJSON(SketchPattern::Kind kind);
SketchPattern::Kind fromJSON(const Json& json, SketchPattern::Kind*);
Json toJSON(const SketchPattern& pattern);
SketchPattern fromJSON(const Json& json, SketchPattern*);

} // namespace TolvaCore
