#pragma once
// What the ribbon shows, read afresh from the editor at every change: the buttons of the tab in
// force with their titles, icons, tooltips, highlights and actions, the trailing Finish Sketch or
// Close Script button, and the single-key shortcuts of the editor's mode. The window draws them.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/editor/Observable.h"
#include "app/editor/SketchTool.h"
#include "app/tools/ToolGlyph.h"
#include "core/document/Primitive.h"

namespace Quarvel {

class Editor;

/// An icon: a tool glyph, or a named symbol ("books.vertical").
using RibbonIcon = std::variant<ToolGlyph, std::string>;

/// One entry of a button's menu of variants; titles within one button are distinct.
struct RibbonVariant {
    std::string title;
    ToolGlyph glyph;
    std::function<void(Editor&)> action;
};

/// A ribbon button's content.
struct RibbonTool {
    std::string title;
    RibbonIcon icon;
    /// Drawn highlighted: the tool's panel or view switch is on.
    bool on = false;
    /// The tooltip; the title stands in without one. "%1" marks where `helpKeys` is written.
    std::optional<std::string> help;
    std::optional<std::string_view> helpKeys;
    /// A non-empty list gives the button its chevron menu.
    std::vector<RibbonVariant> variants;
    bool enabled = true;
    std::function<void(Editor&)> action;
};

/// One item of a tab's row.
struct RibbonItem {
    struct Divider {};
    /// The printer in force, chosen from `PrinterProfile::all()` (`choosePrinter`).
    struct PrinterMenu {};
    /// The sketch fillet's radius, `Editor::cornerRadius`.
    struct RadiusRow {};
    /// The polygon tool's side count and inscribed or circumscribed choice.
    struct PolygonOptions {};
    std::variant<RibbonTool, Divider, PrinterMenu, RadiusRow, PolygonOptions> value;

    template <class T>
    bool is() const {
        return std::holds_alternative<T>(value);
    }
    template <class T>
    const T& get() const {
        return std::get<T>(value);
    }
};

/// The kinds of file the ribbon asks the window to import.
enum class RibbonImport { svg, mesh, script, runScript };
/// Asks the window for its file importer of a kind; the window answers later, or not at all.
using ImportFile = std::function<void(RibbonImport)>;

/// The row of the tab in `Editor::ribbonTab`.
std::vector<RibbonItem> toolButtons(const Editor& editor, const ImportFile& importFile);
/// The sketch tab: Create Sketch outside sketch mode, the tool families with the options of the
/// active tool, the curve edits and the two imports.
std::vector<RibbonItem> sketchTools(const Editor& editor, const ImportFile& importFile);
/// The button of one family: the active tool when it is of the family, else the family's last.
RibbonTool familyButton(const Editor& editor, SketchToolFamily family);
/// Finish Sketch while a sketch is edited on the sketch tab, else Close Script while the panel
/// is open on the code tab, else none.
std::optional<RibbonTool> trailingButton(const Editor& editor);

/// The Bed button's tooltip, naming the printer in force.
std::string bedHelp(const Editor& editor);
inline constexpr std::string_view printerMenuHelp = "The printer: its bed for Arrange and the bed outline";
/// Makes the printer the one in force (keeping nozzle, layer and bridge) and shows its bed.
void choosePrinter(Editor& editor, const std::string& printer);
/// Flips one of the editor's view switches and redraws.
void flipViewSwitch(Editor& editor, Observable<bool> Editor::*field);
/// No section becomes a section on xz at 0; any section becomes none.
void toggleSection(Editor& editor);
/// Opens the script panel on the timeline, or closes it when open.
void toggleScriptPanel(Editor& editor);
/// The primitives at the sizes the ribbon and the tool search start them with, mm.
namespace StartPrimitive {
inline const TolvaCore::Primitive::Kind box{TolvaCore::Primitive::Kind::Box{{20, 20, 20}}};
inline const TolvaCore::Primitive::Kind cylinder{TolvaCore::Primitive::Kind::Cylinder{10, 20}};
inline const TolvaCore::Primitive::Kind sphere{TolvaCore::Primitive::Kind::Sphere{10}};
inline const TolvaCore::Primitive::Kind torus{TolvaCore::Primitive::Kind::Torus{15, 4}};
inline const TolvaCore::Primitive::Kind coil{TolvaCore::Primitive::Kind::Coil{10, 5, 4, 1.5}};
} // namespace StartPrimitive
/// The room Arrange leaves between bodies on the bed, mm.
inline constexpr double arrangeGap = 5;

/// The polygon tool's side count.
inline constexpr int minPolygonSides = 3, maxPolygonSides = 64;

/// A key the ribbon binds while its window is up.
struct RibbonShortcut {
    std::string_view title;
    /// Portable key text ("M", "Ctrl+Return").
    std::string_view keys;
    std::function<void(Editor&)> action;
};
/// The shortcuts of the editor's mode: the curve edit and Finish Sketch while a sketch is
/// edited, Create Sketch and the body tools otherwise; Extrude and the script panel always.
std::vector<RibbonShortcut> ribbonShortcuts(const Editor& editor);

} // namespace Quarvel
