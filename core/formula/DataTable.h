#pragma once
// The numbers of a small measurement file (comma, semicolon, tab or space separated, with
// comments, quotes, an optional header row and row labels) that a data body is built from.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace TolvaCore {

struct DataTable {
    /// A reading problem; the message is a complete sentence for the user.
    struct Failure : std::runtime_error {
        explicit Failure(const std::string& message) : std::runtime_error(message) {}
        std::string message() const { return what(); }
        friend bool operator==(const Failure& a, const Failure& b) { return a.message() == b.message(); }
    };

    /// Rows as in the text (not padded); a cell without a number is absent.
    std::vector<std::vector<std::optional<double>>> rows;
    /// The column titles when the text starts with a header row.
    std::optional<std::vector<std::string>> header;
    friend bool operator==(const DataTable&, const DataTable&) = default;

    /// Reads the text of a table file; no locale, no file access. Throws `Failure`, also for a
    /// table of more than `mostCells` cells (rows times the longest row), before it is read whole,
    /// and `TolvaKernel::Cancelled` once the thread's current cancellation is cancelled.
    static DataTable read(std::string_view text, size_t mostCells = SIZE_MAX);

    size_t rowCount() const { return rows.size(); }
    /// The length of the longest row.
    size_t columnCount() const;
    /// The smallest and largest present finite cell.
    std::optional<std::pair<double, double>> range() const;
    /// Whether the positive values spread over more than `orders` powers of ten (largest over the
    /// upper median), the hint for a logarithmic scale.
    bool spansOrders(double orders) const;
};

} // namespace TolvaCore
