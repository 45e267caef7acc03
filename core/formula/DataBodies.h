#pragma once
// Bodies from data tables: bars, a surface through the cells, or columns at x, y.
#include "core/formula/DataBody.h"
#include "core/formula/DataTable.h"
#include "kernel/core/Plane.h"
#include "kernel/core/Shape.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace TolvaCore::DataBodies {

/// The most cells bars accept.
inline constexpr std::int64_t maxCells = 250000;
/// The most cells a surface accepts.
inline constexpr std::int64_t maxSurfaceCells = 1000000;

/// The table of a data body's file, its bytes that are not UTF-8 repaired, read at most once
/// while the process keeps it (a few files at a time) and shared between threads. Throws
/// `DataTable::Failure`, also for a table of more cells than any body takes.
std::shared_ptr<const DataTable> table(const std::string& file, const std::vector<std::uint8_t>& bytes);

/// The body of the record's kind from the table, standing on `plane`. Throws `BuildFailure` for
/// tables it cannot make a body of; kernel errors pass through.
TolvaKernel::ShapeRef build(const DataBody& body, const DataTable& table, const TolvaKernel::Plane& plane);

/// The expected face count and build time of `build`, for the data command to show; a surface's
/// faces are the triangles it is made of.
struct Estimate {
    std::int64_t faces = 0;
    double seconds = 0;
};
Estimate estimate(const DataBody& body, const DataTable& table);

} // namespace TolvaCore::DataBodies
