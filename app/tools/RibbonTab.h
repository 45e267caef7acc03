#pragma once
// The words and titles of the ribbon's tabs.
#include <array>
#include <optional>
#include <string_view>

#include "app/editor/EditorTypes.h"

namespace Quarvel {

/// The tabs in the picker's order.
inline constexpr std::array<RibbonTab, 7> allRibbonTabs{RibbonTab::sketch,   RibbonTab::create,  RibbonTab::modify,
                                                        RibbonTab::generate, RibbonTab::arrange, RibbonTab::code,
                                                        RibbonTab::analyse};

/// The tab's stored word, its case name.
std::string_view rawValue(RibbonTab tab);
/// The tab named by exactly one of the seven words.
std::optional<RibbonTab> ribbonTabFromRaw(std::string_view text);
/// The name shown in the picker.
std::string_view title(RibbonTab tab);

} // namespace Quarvel
