#pragma once
// Record of the body pattern step: copies of bodies in a grid or around an axis.
#include <array>
#include <string_view>
#include <utility>
#include <vector>

#include "core/document/Revolve.h"

namespace TolvaCore {

struct BodyPattern {
    enum class Kind { rectangular, circular };
    static constexpr std::pair<Kind, std::string_view> kindWords[] = {{Kind::rectangular, "rectangular"},
                                                                      {Kind::circular, "circular"}};

    std::vector<UUID> bodies;
    Kind kind = Kind::rectangular;
    /// Grid: world axis indices (0 X, 1 Y, 2 Z), counts including the body itself, spacings in mm.
    int direction1 = 0;
    int count1 = 3;
    double spacing1 = 20;
    int direction2 = 1;
    int count2 = 1;
    double spacing2 = 20;
    /// Circular: the axis, the count including the body itself, and the angle spread over.
    Revolve::Axis axis = Revolve::Axis::world(2);
    int count = 6;
    double sweep = 360;
    /// Join each body with its copies; otherwise the copies become bodies of their own.
    bool join = true;

    /// One matrix per copy (the bodies themselves get none). A circular pattern turns about the
    /// resolved axis (point and direction); a rectangular one ignores them. Throws DocumentError
    /// when a circular pattern's axis direction has no length.
    std::vector<std::vector<double>> motions(const TolvaKernel::Vec3& axisOrigin,
                                             const TolvaKernel::Vec3& axisDirection) const;

    friend bool operator==(const BodyPattern&, const BodyPattern&) = default;
};

inline Json toJSON(BodyPattern::Kind kind) { return toWord(kind, BodyPattern::kindWords); }
inline BodyPattern::Kind fromJSON(const Json& json, BodyPattern::Kind*) {
    return fromWord<BodyPattern::Kind>(json, BodyPattern::kindWords);
}
Json toJSON(const BodyPattern& record);
BodyPattern fromJSON(const Json& json, BodyPattern*);

} // namespace TolvaCore
