// Rows of the finishing and printing commands: texture, surface waves, brim ears and lay on face.
#include "app/commands/CommandHooks.h"
#include "app/commands/NumberText.h"
#include "app/features/FinishCommands.h"
#include "app/panels/PanelKindsInternal.h"

namespace Quarvel {

using namespace TolvaCore;

namespace {

// Help text of the toggle in textureRows; the waves have their own text because theirs also names
// the faces it works on.
constexpr auto textureRealHelp =
    "Make the pattern part of the solid: faces and edges you can pick, fillet and sketch on, in STEP too";
constexpr auto wavesRealHelp =
    "Make the waves part of the solid: faces and edges, in STEP too (flat faces and full round ones)";

// The patterns as the menu lists them: grouped, each group in the patterns' order.
std::vector<TexturePattern> menuPatterns() {
    // The outer loop runs over the groups and the inner one over the patterns, so patterns of one
    // group end up side by side even if allTexturePatterns mixes them. A pattern whose group is
    // absent from allTexturePatternGroups would not reach the menu.
    std::vector<TexturePattern> out;
    for (TexturePatternGroup g : allTexturePatternGroups)
        for (TexturePattern p : allTexturePatterns)
            if (group(p) == g) out.push_back(p);
    return out;
}

// A position in this menu need not be the pattern's position in allTexturePatterns. The callback
// therefore holds its own copy of the menu list and looks the chosen index up there.
PanelRow patternPicker(Editor& editor, TexturePattern pattern) {
    const std::vector<TexturePattern> patterns = menuPatterns();
    // The selection starts at 0, so a pattern that is not in the menu would show the first entry
    // as chosen.
    PickerRow row{"Pattern", {}, 0, false, [&editor, patterns](int chosen) {
                      setTexturePattern(editor, patterns[size_t(chosen)]);
                  }};
    for (size_t i = 0; i < patterns.size(); ++i) {
        // A heading goes before the first option and wherever the group differs from the previous
        // option's. Groups A, A, B give headings at 0 and 2. This needs the grouped order of
        // menuPatterns, else a group would be headed twice. Testing i == 0 first keeps the look
        // back inside the list.
        if (i == 0 || group(patterns[i]) != group(patterns[i - 1]))
            row.sections.emplace_back(i, std::string(rawValue(group(patterns[i]))));
        if (patterns[i] == pattern) row.selected = int(i);
        row.options.emplace_back(title(patterns[i]));
    }
    return picker(std::move(row));
}

// A finer detail than the nozzle prints is warned of; otherwise what the texture becomes.
NoteRow textureCaption(const Editor& editor, const SurfaceTexture& texture) {
    const double nozzle = editor.printSettings()->nozzle;
    const double finest = texture.finestDetail();
    // Only a detail strictly finer than the nozzle is warned of: with a 0.4 mm nozzle, 0.3 warns
    // and 0.4 does not. The warning comes first and so takes the place of both notes below.
    if (nozzle > finest)
        return {"Its finest detail, about " + formatNumber(finest) + " mm, is finer than your " + formatNumber(nozzle) +
                    " mm nozzle: make the repeat bigger.",
                NoteRow::Style::warning, "exclamationmark.triangle"};
    if (texture.realGeometry)
        return {"Part of the solid: pick, fillet and sketch on its faces; in STEP too. Works on flat faces and full "
                "round ones."};
    return {"Shown and exported in STL and 3MF; STEP keeps the exact shape."};
}

// A pick shown in the panel and made in the view: never the panel's active input.
SelectionRow shownPick(std::string title, std::string value, bool cleared, std::function<void()> clear) {
    // The false and the empty function leave the row inactive and with nothing to activate;
    // clearing is its one action.
    return {std::move(title), std::move(value), cleared, false, {}, std::move(clear)};
}

} // namespace

// The draft supplies the values shown, and a draft of another type gives no rows. The callbacks
// capture the editor and not the texture, so they do not depend on the draft record staying where
// it is. The editor must outlive the rows.
std::vector<PanelRow> textureRows(Editor& editor, const Command& command) {
    const auto* texture = draftRecord<SurfaceTexture>(command);
    if (!texture) return {};
    return {
        selection(shownPick("Faces", countLabel(texture->faces.size(), "face"), texture->faces.empty(),
                            [&editor] { clearTextureFaces(editor); })),
        patternPicker(editor, texture->pattern),
        value({"Depth", texture->depth, "mm", true, [&editor](double v) { setTextureDepth(editor, v); }}),
        value({"Repeat", texture->scale, "mm", true, [&editor](double v) { setTextureScale(editor, v); }}),
        value({"Turn", texture->rotation, "°", true, [&editor](double v) { setTextureRotation(editor, v); }}),
        value({"Fade at edges", texture->margin, "mm", true, [&editor](double v) { setTextureMargin(editor, v); }}),
        button({"New", "dice", "", true, true, [&editor] { newTextureSeed(editor); }, "Variation"}),
        toggle({"Real faces and edges", texture->realGeometry, textureRealHelp,
                [&editor](bool on) { setTextureRealGeometry(editor, on); }}),
        note("texture", textureCaption(editor, *texture)),
    };
}

// Works as textureRows does: values are read from the draft now, and edits go through the editor
// later.
std::vector<PanelRow> wavesRows(Editor& editor, const Command& command) {
    const auto* waves = draftRecord<SurfaceWaves>(command);
    if (!waves) return {};
    // Also while only faces are left: the filter can then be switched off.
    const bool filterable = !waves->drops.empty() || !waves->faces.empty();
    return {
        selection(shownPick("Drops", countLabel(waves->drops.size(), "drop"), waves->drops.empty(),
                            [&editor] { clearWaveDrops(editor); })),
        value({"Height", waves->amplitude, "mm", true, [&editor](double v) { setWaveAmplitude(editor, v); }}),
        value({"Wavelength", waves->wavelength, "mm", true, [&editor](double v) { setWaveWavelength(editor, v); }}),
        value({"Fade over", waves->decay, "mm", true, [&editor](double v) { setWaveDecay(editor, v); }}),
        value({"Phase", waves->phase, "°", true, [&editor](double v) { setWavePhase(editor, v); }}),
        value({"Fade at edges", waves->margin, "mm", true, [&editor](double v) { setWaveMargin(editor, v); }}),
        toggle({"Only the faces clicked", !waves->faces.empty(), "",
                [&editor](bool on) {
                    // The toggle has no flag of its own: it reads on while the face list is not
                    // empty. Switching on fills the list with what the hook returns for the
                    // draft's current drops and body, and switching off empties it. If the hook
                    // finds no faces, the list stays empty and the rebuilt row reads off.
                    changeSurfaceWaves(editor, [&](SurfaceWaves& w) {
                        w.faces =
                            on ? commandHooks().facesUnderWaveDrops(editor, w.drops, w.body) : std::vector<int64_t>();
                    });
                },
                filterable}),
        toggle({"Real faces and edges", waves->realGeometry, wavesRealHelp,
                [&editor](bool on) { setWaveRealGeometry(editor, on); }}),
        note("waves", {"Click on the model to drop more; click a drop to take it away. Drops close together make "
                       "their waves meet."}),
    };
}

// The body is optional, and its name is looked up only once one is set; until then the row reads
// "None" and counts as cleared.
std::vector<PanelRow> brimEarsRows(Editor& editor, const Command& command) {
    const auto* ears = draftRecord<BrimEars>(command);
    if (!ears) return {};
    return {
        selection(shownPick("Body", ears->body ? editor.bodyName(*ears->body) : "None", !ears->body,
                            [&editor] { clearBrimEarsBody(editor); })),
        value({"Diameter", ears->diameter, "mm", true, [&editor](double v) { setBrimEarsDiameter(editor, v); }}),
        value({"Thickness", ears->thickness, "mm", true, [&editor](double v) { setBrimEarsThickness(editor, v); }}),
        value({"Corners under", ears->sharperThan, "°", true,
               [&editor](double v) { setBrimEarsSharperThan(editor, v); }}),
        note("ears", {"Thin discs on the corners that stand on the bed, so they do not lift while printing. Snap them "
                      "off after."}),
    };
}

// Takes neither editor nor command, since the one row is a fixed hint with no draft value behind
// it.
std::vector<PanelRow> layOnFaceRows() {
    return {note("layOnFace", {"The body turns so the face you click lies flat on the bed."})};
}

} // namespace Quarvel
