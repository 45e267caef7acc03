#pragma once
// The fit panel: the gap each fit class leaves under the project's printer offset, the offset
// itself, and the offset worked out from a printed Fit test.
#include <string>
#include <string_view>
#include <vector>

namespace Quarvel {

class Editor;

struct FitGapRow {
    std::string title;
    /// "0.2 mm"
    std::string gap;
    std::string hint;
    friend bool operator==(const FitGapRow&, const FitGapRow&) = default;
};

/// What the user found on a printed Fit test; the panel starts afresh with these values each time
/// it opens and never stores them.
struct FitTest {
    static constexpr int holes = 5;
    /// The first hole a peg slides into, 1 to `holes`.
    int hole = 2;
    /// The gap of hole 1 and the step from hole to hole, mm.
    double start = 0.1;
    double step = 0.1;

    double measuredGap() const;
    /// The offset under which a slide fit comes out at the measured gap; not limited.
    double suggestedOffset() const;
    /// "Hole 2 has 0.2 mm a side: offset 0 mm"
    std::string result() const;
};

struct FitPanelModel {
    /// One row per fit class, in picker order.
    std::vector<FitGapRow> gaps;
    /// The project's printer offset, 0 without fit settings.
    double offset = 0;
    /// The sentence under the offset, naming the current printer.
    std::string note;
};

FitPanelModel fitPanelModel(const Editor& editor);
/// Starts placing the library's Fit test; nothing when the library has none.
void insertFitTest(Editor& editor);
void closeFitPanel(Editor& editor);

inline constexpr std::string_view fitTestPartId = "fit-test";

} // namespace Quarvel
