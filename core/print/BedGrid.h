#pragma once
// How a body too big for the printer is split into bed-sized pieces.
#include "core/foundation/Json.h"
#include "core/print/BedLayout.h"
#include "core/print/SplitConnector.h"
#include "kernel/core/Shape.h"
#include "kernel/core/Vector.h"

namespace TolvaCore {
struct PrinterProfile;
}

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace TolvaCore {

/// The largest piece allowed and the piece counts per axis (absent: automatic).
struct BedGrid {
    /// Largest piece along x, y and z, mm.
    TolvaKernel::Vec3 piece;
    std::optional<int> x, y, z;
    /// Engrave a label into each piece.
    bool labels = true;

    friend bool operator==(const BedGrid&, const BedGrid&) = default;

    /// The printer's bed less 10 mm and its height less 5 mm, each at least 20 mm; counts automatic.
    static BedGrid make(const PrinterProfile& printer);
    /// The count of axis 0 (x), 1 (y) or any other (z).
    std::optional<int>& operator[](int axis) { return axis == 0 ? x : axis == 1 ? y : z; }
    const std::optional<int>& operator[](int axis) const { return axis == 0 ? x : axis == 1 ? y : z; }

    /// Pieces per axis for a body of `size`: the forced count or enough to fit, within 1…12.
    std::array<int, 3> counts(const TolvaKernel::Vec3& size) const;
    /// The row as letters (A…Z, AA…), the column from 1, and "-" with the layer from 1 when there
    /// are several layers: column 2, row 27, layer 1 of 3 is "AB3-2".
    static std::string label(const std::array<int, 3>& index, int layers);

    /// The pieces in grid order (layer, row, column), what the split used and made, and warnings.
    struct Result {
        std::vector<TolvaKernel::ShapeRef> pieces;
        BedLayout layout;
        std::vector<std::string> warnings;
    };
    /// Cuts the body into the grid's cells, drills connector holes with `clearance` across every
    /// cut, engraves labels, and spreads the pieces `apart` mm for a preview. Throws BuildFailure
    /// when the body has no size, already fits or is not divided.
    Result split(const TolvaKernel::Shape& body, const std::optional<SplitConnector>& connector, double clearance,
                 double apart) const;
};

/// Millimetres as whole numbers joined by " × ": "120 × 81 × 30".
std::string sizeText(const TolvaKernel::Vec3& size);

Json toJSON(const BedGrid& grid);
BedGrid fromJSON(const Json& json, BedGrid*);

} // namespace TolvaCore
