/*
 * Gathers the warnings for embossed text that may print badly: too shallow for the layer height,
 * or with strokes too thin for the nozzle. The depth test is plain arithmetic and runs each time.
 * The stroke test has to triangulate the regions, so its result is kept in the editor's
 * `labelChecks` and measured again only when the key changes.
 */
#include "app/features/EmbossCheck.h"

#include <algorithm>
#include <cmath>

#include "app/commands/NumberText.h"
#include "app/editor/Editor.h"
#include "core/print/PrintAware.h"

namespace Quarvel {

using namespace TolvaCore;

namespace {

// The least depth that shows: raised text, and sunk text (debossed or inlaid), mm.
constexpr double raisedMinimum = 0.3;
constexpr double sunkMinimum = 0.5;
// Text must be this many layers deep as well.
constexpr double layersNeeded = 2;
// Keeps a depth that equals the needed one but for rounding error from being warned about.
constexpr double depthSlack = 1e-9;
// Region areas count in steps of 0.0001 mm².
constexpr double areaSteps = 10000;
// A cache holding more measurements than this is emptied before the next one is stored.
constexpr size_t maxLabelChecks = 64;

std::string depthWarning(const Emboss& emboss, double layer) {
    const bool sunk = emboss.deboss || emboss.isInlay();
    // With 0.2 mm layers raised text needs max(0.3, 0.4) = 0.4 mm and sunk text 0.5 mm; with 0.3
    // mm layers both need 0.6 mm.
    const double needed = std::max(sunk ? sunkMinimum : raisedMinimum, layersNeeded * layer);
    // An empty string means no warning. Written as a negated comparison, it also returns here for
    // a depth that is not a number.
    if (!(emboss.depth < needed - depthSlack)) return {};
    return formatNumber(emboss.depth) + " mm is " + (emboss.depth < layer ? "under one layer" : "only a layer or two") +
           ": " + (sunk ? "sunk" : "raised") + " text needs " + formatNumber(needed) + " mm or more to show.";
}

} // namespace

std::vector<std::string> embossStrokeCheck(Editor& editor, const Emboss& emboss) {
    const PrintSettings settings = editor.printSettings();
    std::vector<std::string> warnings;
    if (auto depth = depthWarning(emboss, settings.layer); !depth.empty()) warnings.push_back(std::move(depth));

    std::vector<const SketchRegion*> regions;
    for (const ProfileRef& profile : emboss.profiles) {
        const auto found = editor.result->sketchRegions.find(profile.sketch);
        // A profile whose sketch or region is not in the current result is left out of the
        // measurement.
        if (found == editor.result->sketchRegions.end()) continue;
        const auto region =
            std::ranges::find_if(found->second, [&](const SketchRegion& r) { return r.contains(profile.point); });
        if (region != found->second.end()) regions.push_back(&*region);
    }
    // The areas make the key differ when an edit resizes the regions under unchanged profiles.
    // Rounding hides tiny numeric noise: 12.34567 mm² is stored as 123457.
    LabelCheckKey key{emboss.profiles, 2 * settings.nozzle, {}};
    for (const SketchRegion* region : regions) key.areas.push_back(std::round(region->area() * areaSteps));

    int count = 0;
    if (const auto cached = editor.labelChecks.find(key); cached != editor.labelChecks.end()) {
        count = cached->second.count;
    } else {
        std::vector<std::vector<TolvaKernel::Vec2>> triangles;
        for (const SketchRegion* region : regions) triangles.push_back(region->triangles());
        const auto [thin, area] = PrintAware::thinStrokes(triangles, key.width);
        count = thin;
        // The size is tested before storing, so the cache can reach 65 entries; the next new
        // measurement then empties it and remains alone.
        if (editor.labelChecks.size() > maxLabelChecks) editor.labelChecks.clear();
        editor.labelChecks[key] = LabelCheck{thin, area};
    }
    if (count > 0)
        warnings.push_back("Some strokes are narrower than " + formatNumber(key.width) + " mm (two " +
                           formatNumber(settings.nozzle) +
                           " mm nozzle lines): they print blobby or not at all. Make the text bigger or bolder.");
    return warnings;
}

} // namespace Quarvel
