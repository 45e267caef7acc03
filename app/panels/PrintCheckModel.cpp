/*
 * Turns the editor's print findings and settings into plain text and flags for the panel, and
 * writes setting edits back. printCheckModel gathers the hole and fillet fixes from the command
 * hooks, then adds the report block and the footnote. Nothing is cached here, so the model must be
 * built again after a change. The three setters share changeSettings, which rejects values that
 * are not finite before a bound is applied.
 */
#include "app/panels/PrintCheckModel.h"

#include <algorithm>
#include <cmath>

#include "app/commands/CommandHooks.h"
#include "app/commands/NumberText.h"
#include "app/editor/Editor.h"
#include "app/editor/ShownName.h"

namespace Quarvel {

using TolvaCore::PrintIssue;
using TolvaCore::PrintSettings;
using TolvaCore::PrintSpot;

namespace {

constexpr double minLayer = 0.04;
// A layer taller than this share of the nozzle's width does not stick to the one below.
constexpr double maxLayerPerNozzle = 0.8;
constexpr double minBridge = 1;
constexpr double maxBridge = 200;

// For the two thickness kinds the spot's direction picks the wording: measured vertically it is
// compared with layers, otherwise with walls and lines.
std::string spotTitle(const PrintSpot& spot) {
    switch (spot.kind) {
    case PrintIssue::Kind::tooThin: return spot.vertical ? "Thinner than a layer" : "Wall too thin";
    case PrintIssue::Kind::thin: return spot.vertical ? "Two layers or less" : "One line thick";
    case PrintIssue::Kind::gapCloses: return "Gap closes";
    case PrintIssue::Kind::gapTight: return "Gap may fuse";
    case PrintIssue::Kind::longBridge: return "Bridge sags";
    case PrintIssue::Kind::shallowStep: return "Step under one layer";
    }
    // Reached only by a value outside the listed kinds; each case above returns. Leaving out a
    // default lets the compiler point at a kind added later.
    return {};
}

// No report gives no block at all, which differs from a report without spots: that one gives a
// block holding just the all-clear line.
std::optional<PrintReportBlock> reportBlock(const Editor& editor) {
    const auto& report = editor.printReport.get();
    if (!report) return std::nullopt;
    PrintReportBlock block;
    if (report->spots.empty()) {
        block.allClear =
            "Everything is thick and wide enough for a " + formatNumber(editor.printSettings()->nozzle) + " mm nozzle.";
        return block;
    }
    block.summary = printSummary(*report);
    const CommandHooks& hooks = commandHooks();
    // The cap limits the rows alone. The summary above still counts the whole report, so with 55
    // spots it speaks of 55 while 40 are listed.
    const size_t shown = std::min(report->spots.size(), shownSpotRows);
    for (size_t i = 0; i < shown; ++i) {
        const PrintSpot& spot = report->spots[i];
        // The last two flags record whether the hooks have a wall or gap fix for this spot; the
        // fix itself is dropped and has to be asked for again when it is used.
        block.spots.push_back(
            {spot, spotTitle(spot) + ": " + formatNumber(spot.value) + " mm · " + editor.bodyName(spot.body),
             TolvaCore::isSevere(spot.kind), hooks.thickenWallFix(editor, spot).has_value(),
             hooks.widenGapFix(editor, spot).has_value()});
    }
    // Six rows stand in the panel, the seventh makes them scroll.
    block.scrolled = block.spots.size() > plainSpotRows;
    return block;
}

std::string footnote(const PrintSettings& s) {
    return "Walls under " + formatNumber(s.minWall()) + " mm and gaps under " + formatNumber(s.minGap()) +
           " mm across, or under one layer up and down, will not print. Bridges over " + formatNumber(s.bridge) +
           " mm sag; steps under one layer barely show.";
}

// Edits a copy and hands it back whole, so the fields that are not changed keep their values. The
// change is a plain function pointer, so the lambdas passed in cannot capture and must take the
// value as their argument.
void changeSettings(Editor& editor, double value, void (*change)(PrintSettings&, double)) {
    if (!std::isfinite(value)) return;
    PrintSettings settings = editor.printSettings();
    change(settings, value);
    editor.setPrintSettings(settings);
}

} // namespace

// Groups with a count of zero are left out, and the comma goes in only between two parts. With
// both counts at zero just the full stop remains; reportBlock avoids that by handling a report
// without spots first.
std::string printSummary(const TolvaCore::PrintReport& report) {
    std::vector<std::string> parts;
    if (const int severe = report.severeCount(); severe > 0)
        parts.push_back(std::to_string(severe) + (severe == 1 ? " place" : " places") + " will not print");
    if (const int warnings = report.warningCount(); warnings > 0)
        parts.push_back(std::to_string(warnings) + (warnings == 1 ? " is" : " are") + " borderline");
    std::string sentence;
    for (const std::string& part : parts) sentence += (sentence.empty() ? "" : ", ") + part;
    return sentence + ".";
}

PrintCheckModel printCheckModel(const Editor& editor) {
    PrintCheckModel model;
    const CommandHooks& hooks = commandHooks();
    for (const SidewaysHoleFix& hole : hooks.sidewaysHoleFixes(editor))
        model.holes.push_back({hole.feature.id, shownName(hole.feature.name) + " on its side: the top needs support"});
    // The angle is rounded to whole degrees for the text, so 52.6 reads 53°.
    for (const BedFilletFix& fillet : hooks.bedFilletFixes(editor))
        model.fillets.push_back({fillet.feature.id, shownName(fillet.feature.name) + " on the bed leans " +
                                                        std::to_string(std::lround(fillet.angle)) + "°: it droops"});
    model.report = reportBlock(editor);
    model.footnote = footnote(editor.printSettings());
    return model;
}

void setNozzle(Editor& editor, double nozzle) {
    changeSettings(editor, nozzle, [](PrintSettings& s, double v) { s.nozzle = v; });
}

void setLayerHeight(Editor& editor, double layer) {
    changeSettings(editor, layer, [](PrintSettings& s, double v) {
        // With a 0.4 mm nozzle the limit is 0.32, so 0.5 becomes 0.32 and 0 becomes 0.04. Below a
        // 0.05 mm nozzle the limit falls under minLayer; the outer min then lets the nozzle
        // decide, where std::clamp requires its bounds in order.
        s.layer = std::min(std::max(v, minLayer), maxLayerPerNozzle * s.nozzle);
    });
}

void setLongestBridge(Editor& editor, double bridge) {
    changeSettings(editor, bridge, [](PrintSettings& s, double v) { s.bridge = std::clamp(v, minBridge, maxBridge); });
}

} // namespace Quarvel
