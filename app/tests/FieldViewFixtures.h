#pragma once
// Reading the rows of a field view by their keys.
#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/panels/PanelRows.h"

namespace Quarvel::Fixtures {

/// The content of the row `key`; throws when there is none.
template <class Row>
Row rowOf(const std::vector<PanelRow>& rows, const std::string& key) {
    for (const PanelRow& row : rows)
        if (row.key == key) return std::get<Row>(row.content);
    throw std::runtime_error("No row " + key);
}

inline bool hasRow(const std::vector<PanelRow>& rows, const std::string& key) {
    return std::ranges::any_of(rows, [&](const PanelRow& row) { return row.key == key; });
}

inline std::vector<std::string> keys(const std::vector<PanelRow>& rows) {
    std::vector<std::string> out;
    for (const PanelRow& row : rows) out.push_back(row.key);
    return out;
}

} // namespace Quarvel::Fixtures
