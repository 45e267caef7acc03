/*
 * Builds the command panel's model and finds its rows by key, throwing when the panel or a
 * required row is missing.
 */
#pragma once
// The command panel's model read by row key, for the tests of its kinds.
#include <stdexcept>
#include <string>
#include <vector>

#include "app/panels/PanelModel.h"

namespace Quarvel::Fixtures {

inline PanelModel panel(Editor& editor, const CommandLayer& layer) {
    auto model = PanelModel::make(editor, layer);
    if (!model) throw std::runtime_error("No panel for the open command.");
    return *model;
}

// The pointer leads into `model.rows`, so use it only while that model lives.
inline const PanelRow* findRow(const PanelModel& model, const std::string& key) {
    for (const PanelRow& row : model.rows)
        if (row.key == key) return &row;
    return nullptr;
}

template <class Row>
Row rowOf(const PanelModel& model, const std::string& key) {
    const PanelRow* row = findRow(model, key);
    if (!row) throw std::runtime_error("No row " + key);
    // A copy, so it outlives the model; `std::get` throws if the row holds another type.
    return std::get<Row>(row->content);
}

inline std::vector<std::string> keys(const PanelModel& model) {
    std::vector<std::string> out;
    for (const PanelRow& row : model.rows) out.push_back(row.key);
    return out;
}

} // namespace Quarvel::Fixtures
