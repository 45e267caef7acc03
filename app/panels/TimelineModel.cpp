/*
 * Turns the project's features, their statuses and the selection into plain chip data for drawing,
 * and turns clicks and menu choices back into editor calls. `timelineBar` only reads; a chip's
 * tone and help text both come from one status lookup. The menu's handlers hold the editor by
 * reference and the feature's id by value, so the editor must outlive an open menu.
 */
#include "app/panels/TimelineModel.h"

#include "app/commands/Commands.h"
#include "app/editor/Editor.h"
#include "app/editor/ShownName.h"

namespace Quarvel {

namespace {

using Status = TolvaCore::FeatureStatus;

// A warning or failure outranks the selection, so a selected step that failed keeps the failure
// tone; the chip's `selected` flag still tells that it is selected.
TimelineChip::Tone toneOf(const Status& status, bool selected) {
    if (std::holds_alternative<Status::Warning>(status.value)) return TimelineChip::Tone::warning;
    if (std::holds_alternative<Status::Failed>(status.value)) return TimelineChip::Tone::failure;
    return selected ? TimelineChip::Tone::accent : TimelineChip::Tone::secondary;
}

std::string helpOf(const Status& status, const std::string& name) {
    if (const auto* warning = std::get_if<Status::Warning>(&status.value)) return warning->message;
    if (const auto* failed = std::get_if<Status::Failed>(&status.value)) return failed->message;
    return name;
}

} // namespace

TimelineBarModel timelineBar(const Editor& editor) {
    const Project& project = editor.project.get();
    const size_t count = project.features.size();
    // A stored rollback past the last step rolls nothing back: the marker stands at the end.
    const std::optional<int>& rollback = project.rollback;
    // The sign is tested before the cast, since -1 as size_t would be huge. With 5 features, a
    // rollback of 2 puts the marker at 2 and marks chips 2, 3 and 4 as rolled back; a rollback of
    // 5 leaves the marker at 5 and marks none.
    const bool inRange = rollback && *rollback >= 0 && size_t(*rollback) < count;
    TimelineBarModel bar;
    bar.marker = inRange ? size_t(*rollback) : count;
    for (size_t i = 0; i < count; ++i) {
        const TolvaCore::Feature& feature = project.features[i];
        const Status status = editor.status(feature.id);
        const bool selected = editor.selectedFeature.get() == feature.id;
        const std::string name = shownName(feature.name);
        bar.chips.push_back({feature.id, name, glyphForOperation(feature.operation), toneOf(status, selected), selected,
                             feature.suppressed, inRange && i >= bar.marker, helpOf(status, name)});
    }
    return bar;
}

void selectChip(Editor& editor, const UUID& feature) { editor.selectedFeature = feature; }

void openChip(Editor& editor, const UUID& feature) {
    selectChip(editor, feature);
    editFeature(editor, feature);
}

std::vector<MenuEntry> chipMenu(Editor& editor, const UUID& feature) {
    const Project& project = editor.project.get();
    const TolvaCore::Feature* step = project[feature];
    // An id the project does not hold gives an empty menu.
    if (!step) return {};
    std::vector<MenuEntry> menu;
    if (step->operation.is<TolvaCore::Sketch>())
        menu.push_back({"Edit Sketch", {}, {}, [&editor, feature] { editor.enterSketch(feature); }});
    else
        menu.push_back({"Edit Feature", {}, {}, [&editor, feature] { editFeature(editor, feature); }});
    // The handler finds the step again by id, as a pointer kept from here could dangle once the
    // project changes.
    menu.push_back({step->suppressed ? "Unsuppress" : "Suppress", {}, {}, [&editor, feature] {
                        editor.updateProject(
                            [&](Project& p) { p.update(feature, [](auto& f) { f.suppressed = !f.suppressed; }); });
                    }});
    menu.push_back({"Roll Back to Here", {}, {}, [&editor, feature] { editor.setRollback(feature); }});
    if (project.rollback)
        menu.push_back({"Roll Forward to End", {}, {}, [&editor] { editor.setRollback(std::nullopt); }});
    menu.push_back(MenuEntry::divider());
    menu.push_back({"Delete", MenuEntry::Role::destructive, {}, [&editor, feature] { editor.deleteFeature(feature); }});
    return menu;
}

} // namespace Quarvel
