#pragma once
// The twist lock of a plane split: bosses with lugs on one piece turned into sockets on the other.
#include <optional>

#include "core/foundation/Json.h"
#include "core/model/Fit.h"
#include "kernel/core/Plane.h"
#include "kernel/core/Shape.h"

#include <string>
#include <vector>

namespace TolvaCore {

/// A boss with lugs on one piece, pushed into a socket on the other and turned to close.
struct TwistLock {
    int lugs = 3;
    /// Degrees turned to close.
    double turn = 30;
    /// Absent: sized from the cut face.
    std::optional<double> size;
    /// Gap between boss and socket when no fit is chosen, mm.
    double clearance = 0.2;
    bool detent = true;
    bool keyed = true;
    std::optional<int> count;
    std::optional<Fit> fit;

    /// The gap between boss and socket: the fit's whole gap under the settings, else `clearance`.
    double clearanceFor(const FitSettings& settings) const;

    /// The front and back pieces with the lock, and warnings for a smaller lock or a shorter turn.
    struct Built {
        TolvaKernel::ShapeRef front, back;
        std::vector<std::string> warnings;
    };
    /// Bosses on the back piece's cut face and sockets in the front piece (on the plane normal's
    /// side), sized from the cut face. Built by the print tools; throws BuildFailure when the face
    /// leaves no room.
    Built build(const TolvaKernel::ShapeRef& front, const TolvaKernel::ShapeRef& back,
                const TolvaKernel::Plane& plane) const;

    friend bool operator==(const TwistLock&, const TwistLock&) = default;
};

Json toJSON(const TwistLock& lock);
TwistLock fromJSON(const Json& json, TwistLock*);

} // namespace TolvaCore
