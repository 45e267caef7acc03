/*
 * Builds an editor from a project and carries the print settings between the user's settings and
 * the observed value. Stored numbers are checked as they are read, so an unusable one falls back
 * to a default or to absent. The rest derives values on request: a section's normal, the sketch
 * being edited, and the hash under which label measurements are kept.
 */
#include "app/editor/Editor.h"

#include <cmath>

#include "kernel/core/Basics.h"
#include "kernel/core/Plane.h"

// Whatever is hashed here must also count in the key's equality, or equal keys could hash
// differently and miss their entry.
size_t std::hash<Quarvel::LabelCheckKey>::operator()(const Quarvel::LabelCheckKey& key) const noexcept {
    size_t seed = key.profiles.size();
    for (const auto& profile : key.profiles)
        TolvaKernel::hashCombine(seed, std::hash<TolvaCore::ProfileRef>{}(profile));
    TolvaKernel::hashCombine(seed, std::hash<double>{}(key.width));
    for (double area : key.areas) TolvaKernel::hashCombine(seed, std::hash<double>{}(area));
    return seed;
}

namespace Quarvel {

namespace {

// A stored length that is not a positive finite number would make the print check meaningless.
std::optional<double> positive(std::optional<double> value) {
    if (value && std::isfinite(*value) && *value > 0) return value;
    return std::nullopt;
}

} // namespace

TolvaKernel::Vec3 SectionView::normal() const {
    const TolvaKernel::Vec3 n = TolvaCore::plane(plane).normal;
    return flipped ? -n : n;
}

std::shared_ptr<Editor> Editor::make(Project project, EditorHost host) {
    // The constructor is private, which std::make_shared cannot reach, hence the plain new.
    return std::shared_ptr<Editor>(new Editor(std::move(project), host));
}

Editor::Editor(Project initial, EditorHost host) : host_(host) {
    const auto stale = [this] { shownStale_ = true; };
    project.subscribe(stale);
    command.subscribe(stale);
    result.subscribe(stale);
    // Must precede the fit lookup below, which needs the printer's id. Setting the field directly
    // avoids writing the values back and starting a check.
    printSettings_.set(storedPrintSettings());
    project.set(std::move(initial));
    if (project->features.empty() && !project->fit) {
        const auto offset = fitOffset(printSettings_->printer);
        if (offset && *offset != 0) project.modify([&](Project& p) { p.fit = TolvaCore::FitSettings{*offset}; });
    }
}

TolvaCore::PrintSettings Editor::storedPrintSettings() const {
    const Settings& s = host_.settings;
    const TolvaCore::PrintSettings defaults;
    auto settings = TolvaCore::PrintSettings::make(positive(s.number(nozzleKey)).value_or(defaults.nozzle),
                                                   positive(s.number(layerKey)).value_or(defaults.layer));
    if (auto printer = s.string(printerKey)) settings.printer = *printer;
    // Set after make, so a usable stored bridge replaces the one make chose.
    if (auto bridge = positive(s.number(bridgeKey))) settings.bridge = *bridge;
    return settings;
}

void Editor::setPrintSettings(const TolvaCore::PrintSettings& settings) {
    // Comes first so that the redraw and the check started below work with the new values.
    printSettings_.set(settings);
    host_.settings.set(nozzleKey, settings.nozzle);
    host_.settings.set(layerKey, settings.layer);
    host_.settings.set(bridgeKey, settings.bridge);
    host_.settings.set(printerKey, settings.printer);
    bumpSceneRevision();
    startPrintCheck();
}

std::optional<double> Editor::fitOffset(const std::string& printer) const {
    const auto offset = host_.settings.number(std::string(fitOffsetKeyPrefix) + printer);
    // Unlike the lengths above, an offset may be zero or negative.
    if (offset && std::isfinite(*offset)) return offset;
    return std::nullopt;
}

std::optional<TolvaCore::Sketch> Editor::editingSketch() const {
    const auto id = mode->sketchID();
    if (!id) return std::nullopt;
    const TolvaCore::Feature* feature = (*project)[*id];
    if (!feature || !feature->operation.is<TolvaCore::Sketch>()) return std::nullopt;
    return feature->operation.get<TolvaCore::Sketch>();
}

} // namespace Quarvel
