/*
 * Decides when the view options are shown and carries their changes into the editor. The setters
 * store a value, then bump the scene revision; a number that is not finite is dropped before
 * either step. Section edits share `editSection`, which changes no setting while no section is on.
 */
#include "app/panels/ViewOptions.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "app/commands/CommandStarts.h"
#include "app/editor/Editor.h"
#include "app/panels/PrintCheckModel.h"
#include "core/print/PrinterProfile.h"

namespace Quarvel::ViewOptions {

namespace {

/// Changes the shown section, then redraws.
template <class Edit>
void editSection(Editor& editor, Edit edit) {
    if (editor.section->has_value())
        editor.section.modify([&](std::optional<SectionView>& section) { edit(*section); });
    editor.bumpSceneRevision();
}

} // namespace

// Gives nothing while the bed is hidden or a command is running. Of several bodies over the bed,
// the last in the list is named.
std::optional<OverBedNotice> overBedNotice(const Editor& editor) {
    if (!editor.showBed || editor.command->has_value()) return std::nullopt;
    const std::vector<UUID> over = bodiesOverBed(editor);
    if (over.empty()) return std::nullopt;
    const auto& printer = TolvaCore::PrinterProfile::named(editor.printSettings()->printer);
    return OverBedNotice{over.back(), editor.bodyName(over.back()) + " is too big for the " + printer.name};
}

// The notice is asked for last, so the bodies are checked only when nothing else already shows the
// options.
bool shown(const Editor& editor) {
    return editor.showOverhangs || editor.showLayers || editor.section->has_value() || editor.printCheck ||
           editor.fitPanelOpen || overBedNotice(editor).has_value();
}

std::string planeLabel(TolvaCore::StandardPlane plane) {
    std::string label(TolvaCore::rawValue(plane));
    // toupper is undefined for most negative values, which a plain char can hold, so the lambda
    // takes an unsigned char.
    std::ranges::transform(label, label.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return label;
}

void setOverhangLimit(Editor& editor, double degrees) {
    // clamp would pass NaN through. An infinite limit is ignored too, not pulled to a bound.
    if (!std::isfinite(degrees)) return;
    editor.overhangLimit = std::clamp(degrees, minOverhangLimit, maxOverhangLimit);
    editor.bumpSceneRevision();
}

void hideOverhangs(Editor& editor) {
    editor.showOverhangs = false;
    editor.bumpSceneRevision();
}

void setLayerHeight(Editor& editor, double layer) {
    if (!std::isfinite(layer)) return;
    // Qualified, because this function has the same name as the setter in the outer namespace.
    Quarvel::setLayerHeight(editor, layer);
    editor.bumpSceneRevision();
}

void hideLayers(Editor& editor) {
    editor.showLayers = false;
    editor.bumpSceneRevision();
}

void setSectionPlane(Editor& editor, TolvaCore::StandardPlane plane) {
    editSection(editor, [&](SectionView& section) { section.plane = plane; });
}

void setSectionOffset(Editor& editor, double offset) {
    // No bound catches an infinite plane here.
    if (!std::isfinite(offset)) return;
    editSection(editor, [&](SectionView& section) { section.offset = offset; });
}

void flipSection(Editor& editor) {
    editSection(editor, [](SectionView& section) { section.flipped = !section.flipped; });
}

void hideSection(Editor& editor) {
    // The plane, offset and flip go with the section, whereas hiding the overhangs keeps their
    // limit.
    editor.section = std::nullopt;
    editor.bumpSceneRevision();
}

} // namespace Quarvel::ViewOptions
