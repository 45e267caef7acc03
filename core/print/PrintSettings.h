#pragma once
// The print settings in force in a window: nozzle, layer height, printer and longest bridge.
#include "core/foundation/Json.h"
#include "core/print/PrinterProfile.h"

#include <array>
#include <string>

namespace TolvaCore {

/// What the print check measures against.
struct PrintSettings {
    double nozzle = 0.4;
    double layer = 0.2;
    /// Id of the chosen printer profile.
    std::string printer = PrinterProfile::all().front().id;
    /// Longest bridge span accepted, mm.
    double bridge = 10;

    friend bool operator==(const PrintSettings&, const PrintSettings&) = default;

    /// Settings for this nozzle and layer on the default printer with a 10 mm bridge.
    static PrintSettings make(double nozzle, double layer);

    /// Walls thinner than this cannot be printed.
    double minWall() const { return 0.75 * nozzle; }
    /// Walls thinner than this print weak.
    double weakWall() const { return 1.5 * nozzle; }
    /// Gaps narrower than this close up.
    double minGap() const { return 0.5 * nozzle; }
    /// Gaps narrower than this may fuse.
    double tightGap() const { return nozzle; }
    /// The chosen printer; the default printer when the id is unknown.
    const PrinterProfile& profile() const { return PrinterProfile::named(printer); }

    /// The nozzle diameters offered to the user.
    static const std::array<double, 6>& nozzles();
};

Json toJSON(const PrintSettings& settings);
PrintSettings fromJSON(const Json& json, PrintSettings*);

} // namespace TolvaCore
