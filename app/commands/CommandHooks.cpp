/*
 * Supplies the table of functions through which the commands reach optional tools, filled with
 * defaults that can be called at once. Most defaults return an empty answer, do nothing or tell
 * the user that the tool is absent, while the split preview and the data-body edits do real work.
 * One shared table is created on first use and handed out by reference, so a tool installs itself
 * by assigning to a member and later calls through the table see it.
 */
#include "app/commands/CommandHooks.h"

#include "app/commands/CommandsInternal.h"
#include "app/editor/Editor.h"

#include <string>

namespace Quarvel {

namespace {

/// A start whose tool comes with a later part of the program.
auto notInThisBuild(std::string tool) {
    // The trailing parameter pack lets one lambda fit hooks with different argument lists; the
    // extra arguments are ignored. The sentence is built once and owned by the lambda: "Texture"
    // gives "Texture is not part of this build yet."
    return [sentence = std::move(tool) + " is not part of this build yet."](Editor& editor, auto&&...) {
        editor.message = sentence;
    };
}

} // namespace

CommandHooks CommandHooks::defaults() {
    // These entries are positional and must follow the declaration order of the struct. Several
    // neighbours share a signature, such as `toggleWaveDrop` and `pickForPlaceCopies`, so swapping
    // them would still compile and send clicks to the wrong tool.
    CommandHooks hooks{
        [](const Editor&) { return std::optional<TolvaCore::GearLayout>(); },
        [](Editor&, int, int) {},
        [](Editor& editor) { editor.gearSpin = std::nullopt; },
        [](Editor&) {},
        [](const Editor&) { return false; },
        [](const Editor& editor) -> std::optional<TolvaCore::SplitLayout> {
            // A working default: it reads the layout that the last regeneration stored, without
            // computing anything.
            const auto& open = editor.command.get();
            const auto* split = open ? draftAs<TolvaCore::Split>(*open) : nullptr;
            if (!split || split->mode == TolvaCore::Split::Mode::plane || open->showApart) return std::nullopt;
            // Layouts are keyed by the draft's id, so a draft that has not produced one yet gives
            // none.
            const auto layout = editor.result->splitLayouts.find(open->draft->id);
            if (layout == editor.result->splitLayouts.end()) return std::nullopt;
            return layout->second;
        },
        [](const Editor&, TolvaKernel::Vec2, int, bool) { return std::optional<std::pair<int, double>>(); },
        [](Editor&, int, std::pair<int, double>) {},
        [](Editor&, TolvaKernel::Vec2) {},
        [](const Editor&) { return std::vector<CanvasField>(); },
        [](Editor&, const TolvaCore::PlaneRef&) {},
        [](Editor&, bool, TolvaKernel::Vec2) { return false; },
        [](Editor&, TolvaKernel::Vec2) {},
        [](Editor&, TolvaKernel::Vec2) {},
        [](Editor&, TolvaKernel::Vec2) { return false; },
        [](const Editor&, const UUID&) { return std::optional<int>(); },
        [](Editor&, const TolvaCore::PlaneRef&) {},
        [](Editor&, const UUID&, int) {},
        [](Editor& editor, const std::function<void(TolvaCore::DataBody&)>& change) {
            updateDraft<TolvaCore::DataBody>(editor, change);
        },
        [](Editor& editor, TolvaCore::StandardPlane plane) {
            // Changes plane and position in one edit, so a position measured on the former plane
            // is not carried over to the new one.
            updateDraft<TolvaCore::DataBody>(editor, [&](TolvaCore::DataBody& body) {
                body.plane = TolvaCore::PlaneRef::standard(plane, 0);
                body.position = {0, 0};
            });
        },
        [](const Editor&) { return std::vector<std::pair<GearDrag, TolvaKernel::Vec3>>(); },
    };
    // The members from here on are set by name and are empty until assigned. Calling an empty
    // `std::function` throws, so a hook added to the struct needs a default here too.
    hooks.openScriptPanel = notInThisBuild("The script panel");
    hooks.closeScriptPanel = [](Editor& editor) {
        editor.scriptPanelOpen = false;
        editor.scriptReferenceShown = false;
    };
    hooks.saveScriptToLibrary = notInThisBuild("Save to Library");
    hooks.saveScriptAsSmartObject = notInThisBuild("Make Smart Object");
    hooks.placeCopies = notInThisBuild("Place Copies");
    hooks.placeLibraryPart = notInThisBuild("The Part Library");
    hooks.setLibraryPartPosition = [](Editor&, TolvaKernel::Vec2) {};
    hooks.rebuildLibraryPreview = [](Editor& editor) { CommandLayer::unavailable().rebuildLibraryPreview(editor); };
    hooks.libraryInstanceForSelection = [](const Editor&) { return std::optional<TolvaCore::LibraryInstance>(); };
    hooks.editLibraryInstance = notInThisBuild("The Part Library");
    hooks.beginFlowLines = notInThisBuild("Flow Lines");
    hooks.arrangeOnBed = notInThisBuild("Arrange on Bed");
    hooks.startTexture = notInThisBuild("Texture");
    hooks.startSurfaceWaves = notInThisBuild("Surface Waves");
    hooks.startBrimEars = notInThisBuild("Brim Ears");
    hooks.startLayOnFace = notInThisBuild("Lay on Face");
    hooks.startGearSystem = notInThisBuild("Gear System");
    hooks.makeBin = notInThisBuild("Make Bin from Outlines");
    hooks.toggleGearSpin = notInThisBuild("Spinning gears");
    // The hook returns a second function for the caller to run, so even this default gives a
    // callable that does nothing, not an empty one.
    hooks.readDataBody = [](Editor&, const std::vector<uint8_t>&, const std::string&) {
        return std::function<void()>([] {});
    };
    hooks.readPhotoOutline = [](Editor& editor, const std::vector<uint8_t>&, const std::string&) {
        // The message is set when the returned function runs, not while reading, since reading may
        // happen on another thread. It refers to the editor, which must still exist then.
        return std::function<void()>([&editor] { notInThisBuild("Photo Outline")(editor); });
    };
    hooks.draftDataTable = [](const Editor&) { return std::shared_ptr<const TolvaCore::DataTable>(); };
    hooks.dataBodyEstimate = [](const Editor&) { return std::optional<TolvaCore::DataBodies::Estimate>(); };
    hooks.facesUnderWaveDrops = [](const Editor&, const std::vector<TolvaKernel::Vec3>&, const std::optional<UUID>&) {
        return std::vector<int64_t>();
    };
    hooks.embossStrokeCheck = [](Editor&, const TolvaCore::Emboss&) { return std::vector<std::string>(); };
    hooks.sidewaysHoleFixes = [](const Editor&) { return std::vector<SidewaysHoleFix>(); };
    hooks.bedFilletFixes = [](const Editor&) { return std::vector<BedFilletFix>(); };
    hooks.thickenWallFix = [](const Editor&, const TolvaCore::PrintSpot&) { return std::optional<FaceFix>(); };
    hooks.widenGapFix = [](const Editor&, const TolvaCore::PrintSpot&) { return std::optional<FaceFix>(); };
    hooks.thickenWall = [](Editor&, const TolvaCore::PrintSpot&) {};
    hooks.widenGap = [](Editor&, const TolvaCore::PrintSpot&) {};
    hooks.makeTeardrop = [](Editor&, const UUID&) {};
    hooks.chamferBedFillet = [](Editor&, const UUID&) {};
    hooks.beginGearDrag = [](Editor&, TolvaKernel::Vec2) { return false; };
    // Without the gear commands a kept layout stays as it was, unrespaced.
    hooks.changeGearSystem = [](Editor& editor, bool keepLayout,
                                const std::function<void(TolvaCore::GearSystem&)>& change) {
        updateDraft<TolvaCore::GearSystem>(editor, [&](TolvaCore::GearSystem& gears) {
            // The change runs before the layout is dropped, so without `keepLayout` even a layout
            // set by the change itself is cleared.
            change(gears);
            if (!keepLayout) gears.layout = std::nullopt;
        });
    };
    return hooks;
}

CommandHooks& commandHooks() {
    // Built on the first call and kept for the rest of the run. That first construction is guarded
    // by the language, but later assignments to members are not synchronised.
    static CommandHooks hooks = CommandHooks::defaults();
    return hooks;
}

} // namespace Quarvel
