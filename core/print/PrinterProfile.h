#pragma once
// Printer models: build plate, build height, nozzle and layer height.
#include "core/foundation/Json.h"
#include "kernel/core/Vector.h"

#include <string>
#include <string_view>
#include <vector>

namespace TolvaCore {

/// One printer model; `id` is what settings and user defaults store.
struct PrinterProfile {
    std::string id;
    std::string name;
    /// Width (x) and depth (y) of the build plate, mm.
    TolvaKernel::Vec2 bed;
    /// Build height, mm.
    double height = 0;
    double nozzle = 0.4;
    double layer = 0.2;

    friend bool operator==(const PrinterProfile&, const PrinterProfile&) = default;

    /// The built-in printers; the first is the default printer everywhere.
    static const std::vector<PrinterProfile>& all();
    /// The built-in printer with this id, or the first one when none has it.
    static const PrinterProfile& named(std::string_view id);
};

Json toJSON(const PrinterProfile& profile);
PrinterProfile fromJSON(const Json& json, PrinterProfile*);

} // namespace TolvaCore

template <>
struct std::hash<TolvaCore::PrinterProfile> {
    size_t operator()(const TolvaCore::PrinterProfile& profile) const noexcept;
};
