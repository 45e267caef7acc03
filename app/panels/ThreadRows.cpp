// Rows of the thread command: the round face, the standard and size, the pitch, the fit or
// clearance, and how much of the face is threaded.
#include <algorithm>

#include "app/commands/DraftSetters.h"
#include "app/commands/NumberText.h"
#include "app/commands/TypedValues.h"
#include "app/panels/FitRow.h"
#include "app/panels/PanelKindsInternal.h"

namespace Quarvel {

using namespace TolvaCore;
using Size = ScrewThread::Size;

namespace {

constexpr double minPitch = 0.2, maxPitch = 8;
constexpr double maxClearance = 1;
// The length a thread starts from once it no longer covers the whole face, mm.
constexpr double startLength = 10;

// "M6 × 1" for a metric size; else the catalogue's name and detail ("G 1/2 · 20.96 mm").
std::string sizeLabel(const Size& size) {
    if (size.kind() == ScrewThread::Standard::metric) return size.name() + " × " + formatNumber(size.pitch);
    const ScrewThread::Entry* entry = size.entry();
    if (!entry) return size.name();
    return entry->detail.empty() ? entry->name : entry->name + " · " + entry->detail;
}

void editThread(Editor& editor, const std::function<void(ScrewThread&)>& edit) {
    editRecord<ScrewThread>(editor, edit);
}

} // namespace

std::vector<PanelRow> threadRows(Editor& editor, const Command& command) {
    const auto* thread = draftRecord<ScrewThread>(command);
    if (!thread) return {};
    const std::vector<Size> sizes = Size::sizes(thread->size.kind());
    std::vector<std::string> sizeLabels;
    for (const Size& size : sizes) sizeLabels.push_back(sizeLabel(size));
    const auto current = std::ranges::find(sizes, thread->size);
    std::vector<PanelRow> rows{
        selection({"Face",
                   thread->face ? "Round face" : "None",
                   !thread->face,
                   false,
                   {},
                   [&editor] { clearPick(editor, PickSlot::faces); }}),
        picker({"Standard", titles(allThreadStandards), int(thread->size.kind()), false,
                [&editor](int chosen) { setThreadStandard(editor, allThreadStandards[size_t(chosen)]); }}),
        // A typed pitch may leave a size the catalogue does not have: then none is chosen.
        picker({"Size", std::move(sizeLabels), current == sizes.end() ? -1 : int(current - sizes.begin()), false,
                [&editor, sizes](int chosen) {
                    editThread(editor, [&](ScrewThread& t) { t.size = sizes[size_t(chosen)]; });
                }}),
        value({"Pitch", thread->size.pitch, "mm", true,
               [&editor](double v) {
                   editThread(editor, [&](ScrewThread& t) { t.size.pitch = std::clamp(v, minPitch, maxPitch); });
               }}),
    };
    for (PanelRow& row : fitRow(editor, thread->fit, "Custom", "on each flank", [&editor](std::optional<Fit> fit) {
                             editThread(editor, [&](ScrewThread& t) { t.fit = fit; });
                         }).rows())
        rows.push_back(std::move(row));
    if (!thread->fit)
        rows.push_back(value({"Clearance", thread->clearance, "mm", true, [&editor](double v) {
                                  editThread(editor,
                                             [&](ScrewThread& t) { t.clearance = std::clamp(v, 0.0, maxClearance); });
                              }}));
    rows.push_back(toggle({"Whole face", !thread->length, "", [&editor](bool on) {
                               editThread(editor, [&](ScrewThread& t) {
                                   t.length = on ? std::nullopt : std::optional(startLength);
                               });
                           }}));
    if (thread->length)
        rows.push_back(value({"Length", *thread->length, "mm", true,
                              [&editor](double v) { setValue(editor, v, ValueKey::threadLength); }}));
    return rows;
}

} // namespace Quarvel
