#pragma once
// The print check: walls, gaps, bridges and steps that the nozzle and layer height cannot make,
// sampled over the bodies' surfaces and gathered into spots for the user.
#include "core/foundation/Json.h"
#include "core/foundation/UUID.h"
#include "core/print/PrintSettings.h"
#include "kernel/core/Mesh.h"
#include "kernel/core/Shape.h"

#include <array>
#include <map>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace TolvaCore {

/// One sampled problem at one point of a body's surface.
struct PrintIssue {
    enum class Kind { tooThin, thin, gapCloses, gapTight, longBridge, shallowStep };

    Kind kind = Kind::tooThin;
    UUID body;
    TolvaKernel::Vec3 point;
    /// Outward normal at the point; straight down for bridges.
    TolvaKernel::Vec3 normal;
    /// The measured size, mm: wall thickness, gap width, bridged span or step height.
    double value = 0;
    /// Measured along z and judged against the layer height.
    bool vertical = false;
    /// The render-mesh face of a bridge; absent for every other kind.
    std::optional<int> face;

    friend bool operator==(const PrintIssue&, const PrintIssue&) = default;
};

inline constexpr std::pair<PrintIssue::Kind, std::string_view> printIssueKindWords[] = {
    {PrintIssue::Kind::tooThin, "tooThin"},       {PrintIssue::Kind::thin, "thin"},
    {PrintIssue::Kind::gapCloses, "gapCloses"},   {PrintIssue::Kind::gapTight, "gapTight"},
    {PrintIssue::Kind::longBridge, "longBridge"}, {PrintIssue::Kind::shallowStep, "shallowStep"}};
inline constexpr std::array<PrintIssue::Kind, 6> allPrintIssueKinds{
    PrintIssue::Kind::tooThin,  PrintIssue::Kind::thin,       PrintIssue::Kind::gapCloses,
    PrintIssue::Kind::gapTight, PrintIssue::Kind::longBridge, PrintIssue::Kind::shallowStep};

inline std::string_view rawValue(PrintIssue::Kind kind) { return wordOf(kind, printIssueKindWords); }
inline std::optional<PrintIssue::Kind> printIssueKindFromRaw(std::string_view text) {
    return caseOfWord<PrintIssue::Kind>(text, printIssueKindWords);
}
/// "Too thin to print", "Gap closes up", ...
std::string_view title(PrintIssue::Kind kind);
/// Whether the part will fail to print there (too thin, gap closes), not merely print poorly.
bool isSevere(PrintIssue::Kind kind);
/// Whether a larger value is the worse one (bridges); for the others the smallest is worst.
bool worseWhenLarger(PrintIssue::Kind kind);

/// Issues of one kind gathered into one mark; `id` is its position in the report's list.
struct PrintSpot {
    int id = 0;
    PrintIssue::Kind kind = PrintIssue::Kind::tooThin;
    UUID body;
    TolvaKernel::Vec3 centre;
    TolvaKernel::Vec3 normal;
    double value = 0;
    bool vertical = false;
    /// Number of issues gathered.
    int count = 0;
    /// Radius of the mark, mm, at least 1.
    double radius = 1;

    friend bool operator==(const PrintSpot&, const PrintSpot&) = default;
};

/// What one print check found, with the settings, spacing and number of samples it used.
struct PrintReport {
    PrintSettings settings;
    std::vector<PrintIssue> issues;
    /// Severe spots first, then by ascending value.
    std::vector<PrintSpot> spots;
    /// Distance between surface samples, mm.
    double spacing = 1;
    int samples = 0;

    friend bool operator==(const PrintReport&, const PrintReport&) = default;

    int severeCount() const;
    int warningCount() const { return int(spots.size()) - severeCount(); }
};

namespace PrintCheck {

/// One body to check: its id and the render mesh whose faces are the shape's.
struct CheckedBody {
    UUID id;
    TolvaKernel::Mesh mesh;
};

/// Checks the bodies in order. `shapes` may lack bodies; a body whose shape's face count differs
/// from its mesh's is meshed anew for the flat-face tests. The spacing grows until the surface
/// takes at most `maxSamples` samples. A pure function that never fails: settings whose nozzle or
/// layer is not a positive number, a bridge limit that is not a number or a budget below one
/// sample give the empty report.
PrintReport analyze(const std::vector<CheckedBody>& bodies, const std::map<UUID, TolvaKernel::ShapeRef>& shapes,
                    const PrintSettings& settings, int maxSamples);

} // namespace PrintCheck

} // namespace TolvaCore
