/*
 * Turns a ribbon tab into its stored word and title, and a word back into its tab, all from one
 * table, so both directions agree.
 */
#include "app/tools/RibbonTab.h"

namespace Quarvel {

namespace {

struct TabRow {
    RibbonTab tab;
    std::string_view raw, title;
};

constexpr TabRow tabRows[] = {
    {RibbonTab::sketch, "sketch", "Sketch"},    {RibbonTab::create, "create", "Create"},
    {RibbonTab::modify, "modify", "Modify"},    {RibbonTab::generate, "generate", "Generate"},
    {RibbonTab::arrange, "arrange", "Arrange"}, {RibbonTab::code, "code", "Code"},
    {RibbonTab::analyse, "analyse", "Analyse"},
};

// The enumerator's value is the index, so the rows must keep the enum's order: sketch has to be 0
// and analyse 6.
const TabRow& rowOf(RibbonTab tab) { return tabRows[static_cast<int>(tab)]; }

} // namespace

std::string_view rawValue(RibbonTab tab) { return rowOf(tab).raw; }
std::string_view title(RibbonTab tab) { return rowOf(tab).title; }

std::optional<RibbonTab> ribbonTabFromRaw(std::string_view text) {
    for (const TabRow& row : tabRows)
        if (row.raw == text) return row.tab;
    return std::nullopt;
}

} // namespace Quarvel
