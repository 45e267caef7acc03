#pragma once
// What the print check panel shows, made afresh from the editor: the print-aware findings of the
// last regeneration with their one-click fixes, the check's report as a summary and spot rows,
// and the footnote with the thresholds of the nozzle in force; and the edits of its settings.
#include <optional>
#include <string>
#include <vector>

#include "core/foundation/UUID.h"
#include "core/print/PrintCheck.h"

namespace Quarvel {

class Editor;

/// A hole or fillet step the print would spoil, with the row's sentence.
struct PrintFixRow {
    TolvaCore::UUID feature;
    std::string text;
    friend bool operator==(const PrintFixRow&, const PrintFixRow&) = default;
};

struct SpotRow {
    TolvaCore::PrintSpot spot;
    /// "Wall too thin: 0.25 mm · Body 2".
    std::string text;
    bool severe = false;
    /// A face offset can fix the spot.
    bool thicken = false;
    bool widen = false;
    friend bool operator==(const SpotRow&, const SpotRow&) = default;
};

/// The outcome of the last check: the all-clear line, or the summary with the first spots.
struct PrintReportBlock {
    std::optional<std::string> allClear;
    std::string summary;
    std::vector<SpotRow> spots;
    /// Too many rows to stand in the panel: they scroll in a box of fixed height.
    bool scrolled = false;
    friend bool operator==(const PrintReportBlock&, const PrintReportBlock&) = default;
};

struct PrintCheckModel {
    std::vector<PrintFixRow> holes;
    std::vector<PrintFixRow> fillets;
    /// None before the first check has ended.
    std::optional<PrintReportBlock> report;
    std::string footnote;
    friend bool operator==(const PrintCheckModel&, const PrintCheckModel&) = default;
};

/// However many spots a report holds, the panel lists this many.
inline constexpr size_t shownSpotRows = 40;
/// Up to this many rows stand in the panel; more scroll.
inline constexpr size_t plainSpotRows = 6;

PrintCheckModel printCheckModel(const Editor& editor);
/// "3 places will not print, 1 is borderline."; counts every spot of the report.
std::string printSummary(const TolvaCore::PrintReport& report);

// Settings edits: each writes whole new settings, keeping the fields it does not change. Values
// out of range take the nearest bound; values that are not finite are ignored.
/// Keeps the layer height even when it is now too tall for the nozzle: it is cut when next edited.
void setNozzle(Editor& editor, double nozzle);
/// At least 0.04 mm, at most 0.8 of the nozzle.
void setLayerHeight(Editor& editor, double layer);
/// 1 to 200 mm.
void setLongestBridge(Editor& editor, double bridge);

} // namespace Quarvel
