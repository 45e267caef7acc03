/*
 * Builds the rows and menus of the browser from the editor's state and carries out what the user
 * does with them. browserModel() takes a snapshot of bodies, sketches, smart objects and origin
 * planes, while the menu functions return entries whose handlers act on the editor when chosen.
 * Body details are read through shownInfo() and written through editBodyInfo(), so a body without
 * a project entry can be shown and edited like a listed one.
 */
#include "app/panels/BrowserModel.h"

#include <algorithm>

#include "app/commands/CommandHooks.h"
#include "app/commands/Commands.h"
#include "app/editor/Editor.h"
#include "app/editor/ShownName.h"
#include "app/features/PrintFixes.h"
#include "app/scripts/SmartObjectCommands.h"

namespace Quarvel {

namespace {

using TolvaCore::BodyInfo;
using TolvaCore::StandardPlane;

constexpr std::string_view unlistedName = "Body";
// A body the project lists no colour for is drawn in this grey.
constexpr TolvaKernel::Vec3f unlistedColor{0.7f, 0.7f, 0.7f};
constexpr StandardPlane allPlanes[] = {StandardPlane::xy, StandardPlane::xz, StandardPlane::yz};

BodyInfo shownInfo(const Project& project, const UUID& body) {
    const auto entry = project.bodies.find(body);
    return entry != project.bodies.end() ? entry->second : BodyInfo{std::string(unlistedName), unlistedColor};
}

// One field of the body's entry, added first as the row showed it when the project has none.
void editBodyInfo(Editor& editor, const UUID& body, const std::function<void(BodyInfo&)>& change) {
    editor.updateProject([&](Project& project) {
        // An existing entry is kept as it is. A missing one starts as "Body" in grey, so hiding an
        // unlisted body also stores that name and colour.
        const auto [entry, added] = project.bodies.try_emplace(body, shownInfo(project, body));
        change(entry->second);
    });
}

bool isSketch(const TolvaCore::Feature& feature) { return feature.operation.is<TolvaCore::Sketch>(); }

} // namespace

BrowserModel browserModel(const Editor& editor) {
    const Project& project = editor.project.get();
    BrowserModel model;
    const Project& shown = editor.projectWithDraft();
    // The computed result decides which bodies have a row; the project with the draft only
    // supplies their details. An entry whose body is not in the result is not listed.
    for (const TolvaCore::BodyResult& body : editor.result->bodies) {
        const BodyInfo info = shownInfo(shown, body.id);
        model.bodies.push_back({body.id, editedName(info.name), info.color, info.hidden, info.filament.value_or(1)});
    }
    for (const TolvaCore::Feature& feature : project.features)
        if (isSketch(feature))
            model.sketches.push_back({feature.id, shownName(feature.name), editor.isSketchVisible(feature.id)});
    // One visible sketch is enough for "Hide All": with one of three shown, the button hides that
    // one. Without sketches the label is not set.
    if (!model.sketches.empty())
        model.sketchesButton = std::ranges::any_of(model.sketches, &SketchRowModel::visible) ? "Hide All" : "Show All";
    // value_or() returns a copy that the loop keeps alive. isSmartObjectPlaced() returns a
    // collection, not a yes or no, and its size goes into the row.
    for (const TolvaCore::SmartObject& object : project.smartObjects.value_or(std::vector<TolvaCore::SmartObject>{}))
        model.smartObjects.push_back(
            {object.id, shownName(object.name), isSmartObjectPlaced(editor, object.id).size()});
    for (const StandardPlane plane : allPlanes) {
        const std::string name(TolvaCore::title(plane));
        model.origins.push_back({plane, name + " Plane",
                                 "Click to select, double-click to sketch on the " + name + " plane",
                                 editor.selection->contains(Pick::originPlane(plane))});
    }
    return model;
}

std::string renameBody(Editor& editor, const UUID& body, const std::string& typed) {
    // Empty text counts as blank too, since all_of holds for no characters. Blank text writes
    // nothing, and the caller gets the old name back to show; other text is stored untrimmed.
    const bool blank = std::ranges::all_of(typed, [](char c) { return c == ' ' || c == '\t'; });
    if (!blank) editBodyInfo(editor, body, [&](BodyInfo& info) { info.name = typed; });
    return editedName(shownInfo(editor.projectWithDraft(), body).name);
}

void toggleBodyHidden(Editor& editor, const UUID& body) {
    editBodyInfo(editor, body, [](BodyInfo& info) { info.hidden = !info.hidden; });
}

std::vector<MenuEntry> filamentMenu(Editor& editor, const UUID& body) {
    const int current = shownInfo(editor.projectWithDraft(), body).filament.value_or(1);
    std::vector<MenuEntry> menu;
    // Slot 1 is stored as no value, matching the value_or(1) above; choosing slot 2 stores 2.
    for (int slot = 1; slot <= filamentSlots; ++slot)
        menu.push_back(
            {"Filament " + std::to_string(slot), MenuEntry::Role::plain, slot == current ? "checkmark" : "",
             [&editor, body, slot] { setFilament(editor, slot == 1 ? std::nullopt : std::optional(slot), body); }});
    return menu;
}

std::vector<MenuEntry> bodyMenu(Editor& editor, const UUID& body, std::function<void()> rename) {
    using Preset = TolvaCore::Exporter::Preset;
    // Read once, for the titles. The Hide entry flips the state found at the click, and the export
    // entries only place a request in the editor.
    const BodyInfo info = shownInfo(editor.projectWithDraft(), body);
    return {
        {"Export \u201c" + shownName(info.name) + "\u201d\u2026",
         {},
         {},
         [&editor, body] { editor.exportRequest = Preset::one(body); }},
        {"Export Visible Bodies\u2026", {}, {}, [&editor] { editor.exportRequest = Preset{Preset::Kind::visible}; }},
        {"Export All Bodies\u2026", {}, {}, [&editor] { editor.exportRequest = Preset{Preset::Kind::all}; }},
        MenuEntry::divider(),
        {info.hidden ? "Show" : "Hide", {}, {}, [&editor, body] { toggleBodyHidden(editor, body); }},
        {"Rename", {}, {}, std::move(rename)},
    };
}

void toggleAllSketches(Editor& editor) {
    // The label doubles as the state: rewording "Hide All" in browserModel() but not here would
    // make this function show sketches and never hide them.
    const BrowserModel model = browserModel(editor);
    editor.setAllSketchesHidden(model.sketchesButton == "Hide All");
    editor.bumpSceneRevision();
}

void toggleSketchVisible(Editor& editor, const UUID& sketch) {
    editor.setSketchVisible(sketch, !editor.isSketchVisible(sketch));
}

std::vector<MenuEntry> sketchMenu(Editor& editor, const UUID& sketch) {
    return {
        {"Edit Sketch", {}, {}, [&editor, sketch] { editor.enterSketch(sketch); }},
        {editor.isSketchVisible(sketch) ? "Hide" : "Show",
         {},
         {},
         [&editor, sketch] { toggleSketchVisible(editor, sketch); }},
        {"Delete", MenuEntry::Role::destructive, {}, [&editor, sketch] { editor.deleteFeature(sketch); }},
    };
}

std::vector<MenuEntry> smartObjectMenu(Editor& editor, const UUID& object) {
    return {
        {"Place Copies\u2026", {}, {}, [&editor, object] { commandHooks().placeCopies(editor, object); }},
        {"Edit Object\u2026", {}, {}, [&editor, object] { editor.objectToEdit = object; }},
        {"Delete",
         MenuEntry::Role::destructive,
         {},
         [&editor, object] {
             // Checked when the entry is chosen, not when the menu is built, so copies placed in
             // between are noticed.
             if (!isSmartObjectPlaced(editor, object).empty()) {
                 editor.message = "Its copies are still placed. Delete their Place Copies steps first.";
                 return;
             }
             editor.updateProject([&](Project& project) { removeSmartObject(project, object); });
         }},
    };
}

void clickOrigin(Editor& editor, StandardPlane plane) {
    const Pick pick = Pick::originPlane(plane);
    // With no command open a click toggles: it selects this plane alone, or clears the whole
    // selection if the plane was in it.
    if (const auto& open = editor.command.get(); !open) {
        editor.selection = editor.selection->contains(pick) ? Selection{} : Selection{pick};
    } else if (open->kind == Command::Kind::sketch) {
        // The offset was measured from the old plane, so it starts again from zero.
        editor.command.modify([&](std::optional<Command>& command) {
            command->plane = TolvaCore::PlaneRef::standard(plane, 0);
            command->offset = 0;
        });
    } else if (open->draft) {
        modifyDraftOperation(editor, [&](TolvaCore::FeatureOperation& operation) {
            if (operation.is<TolvaCore::Primitive>())
                operation.get<TolvaCore::Primitive>().plane = TolvaCore::PlaneRef::standard(plane, 0);
        });
    }
    editor.bumpSceneRevision();
}

void sketchOnOrigin(Editor& editor, StandardPlane plane) {
    // The open command ends first, then the plane is selected, because beginSketch() receives only
    // the editor and has to find the plane there.
    if (editor.command.get()) editor.cancelCommand();
    editor.selection = Selection{Pick::originPlane(plane)};
    beginSketch(editor);
}

void hoverOrigin(Editor& editor, StandardPlane plane, bool entered) {
    const Pick pick = Pick::originPlane(plane);
    // The next plane's enter may arrive before this one's leave. If XZ is already hovered when XY
    // reports its leave, the hover stays on XZ.
    if (entered)
        editor.hover = pick;
    else if (editor.hover.get() == pick)
        editor.hover = std::nullopt;
    editor.bumpSceneRevision();
}

} // namespace Quarvel
