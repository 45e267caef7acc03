// Any bytes given to the data-table reader give a table with a number, or a failure sentence.
#include "core/formula/DataTable.h"

#include <cmath>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace TolvaCore;
    try {
        const DataTable table = DataTable::read({reinterpret_cast<const char*>(data), size});
        const auto range = table.range();
        if (!range || !std::isfinite(range->first) || range->first > range->second) std::abort();
        (void)table.spansOrders(3);
        if (table.columnCount() == 0) std::abort();
    } catch (const DataTable::Failure& failure) {
        const std::string_view text = failure.what();
        if (text.empty() || text.back() != '.') std::abort();
    }
    return 0;
}
