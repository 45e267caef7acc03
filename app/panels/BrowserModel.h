#pragma once
// The project browser: the bodies of the current result, the sketches of the timeline, the smart
// objects and the origin planes, with the edits behind their rows and menus. Made afresh from the
// editor whenever the project, the result or the selection changes.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/panels/MenuEntry.h"
#include "core/foundation/UUID.h"
#include "core/model/PlaneRef.h"
#include "kernel/core/Vector.h"

namespace Quarvel {

class Editor;

struct BodyRowModel {
    TolvaCore::UUID id;
    /// The stored name as its field edits it (`editedName`), "Body" for a body without an entry.
    std::string name;
    TolvaKernel::Vec3f color;
    bool hidden = false;
    /// The slot, 1 to 8; slot 1 is stored as none.
    int filament = 1;
    friend bool operator==(const BodyRowModel&, const BodyRowModel&) = default;
};

struct SketchRowModel {
    TolvaCore::UUID id;
    /// As shown (`shownName`).
    std::string name;
    bool visible = true;
    friend bool operator==(const SketchRowModel&, const SketchRowModel&) = default;
};

struct SmartObjectRowModel {
    TolvaCore::UUID id;
    /// As shown (`shownName`).
    std::string name;
    /// The Place Copies steps of the timeline that place it.
    size_t placements = 0;
    friend bool operator==(const SmartObjectRowModel&, const SmartObjectRowModel&) = default;
};

struct OriginRowModel {
    TolvaCore::StandardPlane plane;
    /// "XY Plane".
    std::string title;
    std::string help;
    bool selected = false;
    friend bool operator==(const OriginRowModel&, const OriginRowModel&) = default;
};

struct BrowserModel {
    std::vector<BodyRowModel> bodies;
    std::vector<SketchRowModel> sketches;
    /// "Hide All" while a sketch is visible, else "Show All"; empty without sketches.
    std::string sketchesButton;
    std::vector<SmartObjectRowModel> smartObjects;
    std::vector<OriginRowModel> origins;
};

inline constexpr std::string_view noBodiesText = "No bodies yet";
inline constexpr int filamentSlots = 8;

BrowserModel browserModel(const Editor& editor);

/// Stores the typed name exactly as typed; a name of blanks only stores nothing. Returns the name
/// the field shows next (`editedName`).
std::string renameBody(Editor& editor, const TolvaCore::UUID& body, const std::string& typed);
void toggleBodyHidden(Editor& editor, const TolvaCore::UUID& body);
/// "Filament 1" to "Filament 8", the current slot checked.
std::vector<MenuEntry> filamentMenu(Editor& editor, const TolvaCore::UUID& body);
/// Export, Hide or Show, and Rename, which calls `rename`.
std::vector<MenuEntry> bodyMenu(Editor& editor, const TolvaCore::UUID& body, std::function<void()> rename);

/// "Hide All" or "Show All".
void toggleAllSketches(Editor& editor);
void toggleSketchVisible(Editor& editor, const TolvaCore::UUID& sketch);
/// Edit Sketch, Hide or Show, Delete.
std::vector<MenuEntry> sketchMenu(Editor& editor, const TolvaCore::UUID& sketch);

/// Place Copies…, Edit Object…, Delete (refused while copies are placed).
std::vector<MenuEntry> smartObjectMenu(Editor& editor, const TolvaCore::UUID& object);

/// A click: selects the plane, empties a selection that holds it, or gives it to the open command.
void clickOrigin(Editor& editor, TolvaCore::StandardPlane plane);
/// A double click or "Create Sketch…": a sketch on the plane, in place of any open command.
void sketchOnOrigin(Editor& editor, TolvaCore::StandardPlane plane);
/// The pointer entered (or left) the plane's row.
void hoverOrigin(Editor& editor, TolvaCore::StandardPlane plane, bool entered);

} // namespace Quarvel
