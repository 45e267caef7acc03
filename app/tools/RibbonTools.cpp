/*
 * Builds the ribbon's content as plain values from the editor's state, and supplies the view
 * switches its buttons work. toolButtons picks the builder for the tab in force; the builders put
 * items together through button(), and each button carries an action that is handed the editor
 * when it runs. Highlights, enabled flags and the tools shown are read while the row is built, so
 * a row has to be built again after the state changes. Some actions change the editor directly,
 * others start commands, go through commandHooks() or ask the window for a file through
 * ImportFile.
 */
#include "app/tools/RibbonTools.h"

#include "app/commands/CommandHooks.h"
#include "app/commands/CommandStarts.h"
#include "app/commands/Commands.h"
#include "app/commands/GeneratedCommands.h"
#include "app/commands/Measure.h"
#include "app/editor/Editor.h"
#include "app/tools/ToolKeys.h"
#include "core/document/Fastener.h"
#include "core/script/ScriptPrinter.h"

#include <cctype>

namespace Quarvel {

using TolvaCore::Primitive;

namespace {

using Action = std::function<void(Editor&)>;

RibbonItem divider() { return {RibbonItem::Divider{}}; }

// Makes the string alternative of RibbonIcon; a ToolGlyph passed to button() converts to the other
// alternative without help.
RibbonIcon symbol(std::string name) { return RibbonIcon(std::move(name)); }

/// A button; `help` may name a key chord with "%1".
RibbonItem button(std::string title, RibbonIcon icon, std::optional<std::string> help, Action action,
                  std::optional<std::string_view> keys = std::nullopt, bool on = false) {
    // `enabled` stays true and `variants` empty here; a caller that needs them otherwise changes
    // the tool inside the returned item. `helpKeys` is only a view, so the key text must outlive
    // the button.
    return {RibbonTool{.title = std::move(title),
                       .icon = std::move(icon),
                       .on = on,
                       .help = std::move(help),
                       .helpKeys = keys,
                       .action = std::move(action)}};
}

// The lambda keeps its own copy of the kind, so the action does not depend on the argument's
// lifetime.
Action primitive(const Primitive::Kind& kind) {
    return [kind](Editor& editor) { beginPrimitive(editor, kind); };
}

// Takes a pointer to member rather than a reference, so the action works on the editor it is given
// when it runs, not on one bound while the row was built.
Action flip(Observable<bool> Editor::*field) {
    return [field](Editor& editor) { flipViewSwitch(editor, field); };
}

// The import button copies `importFile` into its action, since the action can outlive the
// reference passed in. An empty function would throw std::bad_function_call at the click, not
// while the row is built.
std::vector<RibbonItem> createTab(const ImportFile& importFile) {
    return {
        button(
            "Library", symbol("books.vertical"), "Part Library (%1): ready-made parts with values to set",
            [](Editor& e) { e.libraryRequest = true; }, ToolKeys::partLibrary),
        divider(),
        button("Box", ToolGlyph::box, std::nullopt, primitive(StartPrimitive::box)),
        button("Cylinder", ToolGlyph::cylinder, std::nullopt, primitive(StartPrimitive::cylinder)),
        button("Sphere", ToolGlyph::sphere, std::nullopt, primitive(StartPrimitive::sphere)),
        button("Torus", ToolGlyph::torus, std::nullopt, primitive(StartPrimitive::torus)),
        button("Coil", ToolGlyph::coil, std::nullopt, primitive(StartPrimitive::coil)),
        divider(),
        button(
            "STEP / STL", ToolGlyph::importMesh, "Import a STEP model (each solid a body) or a mesh (STL, 3MF) (%1)",
            [importFile](Editor&) { importFile(RibbonImport::mesh); }, ToolKeys::importModel),
    };
}

// In the order of the kinds.
constexpr std::pair<TolvaCore::Fastener::Kind, std::string_view> fastenerTitles[] = {
    {TolvaCore::Fastener::Kind::screw, "Screw through"},
    {TolvaCore::Fastener::Kind::socketHead, "Socket head screw"},
    {TolvaCore::Fastener::Kind::selfTapping, "Self-tapping screw"},
    {TolvaCore::Fastener::Kind::insert, "Heat-set insert"},
    {TolvaCore::Fastener::Kind::nut, "Captive nut"},
    {TolvaCore::Fastener::Kind::magnet, "Magnet"},
};

// The fastener button is built before the row because its menu has to be filled in first; an item
// can't be changed inside the braced list that follows.
std::vector<RibbonItem> modifyTab() {
    // A plain click starts a heat-set insert, the same action as that entry in the menu.
    RibbonItem fastener = button("Fastener", ToolGlyph::hole,
                                 "A hole sized for hardware, with its fit: heat-set insert, captive nut, magnet, screw",
                                 [](Editor& e) { beginHole(e, TolvaCore::Fastener::Kind::insert); });
    // Each table row becomes one menu entry whose action keeps its own copy of the kind: the
    // first, "Screw through", calls beginHole with Kind::screw. A new row in the table is enough
    // to add an entry.
    for (const auto& [kind, title] : fastenerTitles)
        std::get<RibbonTool>(fastener.value)
            .variants.push_back({std::string(title), ToolGlyph::hole, [kind](Editor& e) { beginHole(e, kind); }});
    // Hole and the fasteners share beginHole, where nullopt stands for no hardware chosen. Fillet
    // and Chamfer share beginEdgeTreatment, and its flag is true for the fillet.
    return {
        button("Extrude", ToolGlyph::extrude, "Extrude (E): pick profiles, drag the arrow or type a distance",
               beginExtrude),
        button("Revolve", ToolGlyph::revolve, "Revolve: pick profiles and an axis", beginRevolve),
        button("Sweep", ToolGlyph::sweep, std::nullopt, beginSweep),
        button("Loft", ToolGlyph::loft, std::nullopt, beginLoft),
        button("Pipe", ToolGlyph::pipe, std::nullopt, beginPipe),
        button("Rib", ToolGlyph::rib, std::nullopt, beginRib),
        button("Emboss", ToolGlyph::emboss, std::nullopt, beginEmboss),
        divider(),
        button("Hole", ToolGlyph::hole, "Hole (H): pick a flat face, click where the holes go, set Ø and depth",
               [](Editor& e) { beginHole(e, std::nullopt); }),
        button("Fillet", ToolGlyph::fillet, "Fillet (F): pick edges, set the radius",
               [](Editor& e) { beginEdgeTreatment(e, true); }),
        button("Chamfer", ToolGlyph::chamfer, "Chamfer: pick edges, set the distance",
               [](Editor& e) { beginEdgeTreatment(e, false); }),
        button("Shell", ToolGlyph::shell, std::nullopt, beginShell),
        button("Offset Face", ToolGlyph::offsetFace,
               "Offset Face (Press Pull): click faces, drag the arrow: a thicker wall, a narrower hole, a longer part. "
               "Works on imported STL too",
               [](Editor& e) { beginOffsetFaces(e, std::nullopt, {}, 0); }),
        button("Thread", ToolGlyph::thread, std::nullopt, beginThread),
        divider(),
        std::move(fastener),
        button("Teardrop", symbol("drop"),
               "Teardrop Hole: a hole into a side face with a pointed top, so it prints without support",
               beginTeardropHole),
        button("Bed Chamfer", symbol("rectangle.bottomhalf.inset.filled"),
               "Chamfer every edge on the print bed (0.4 mm), against the first layer's squeeze-out", beginBedChamfer),
        button("Brim Ears", symbol("circle.bottomrighthalf.pattern.checkered"),
               "Thin discs on a body's sharp corners at the bed, so they do not lift (warp)",
               [](Editor& e) { commandHooks().startBrimEars(e); }),
    };
}

// The presets are read when a button is pressed, and the first one is the starting value. Both
// preset lists must hold at least one entry, because front() on an empty container is undefined.
// The hooks too are looked up at the press, not while the row is built.
std::vector<RibbonItem> generateTab() {
    return {
        button("Data", symbol("chart.bar.xaxis"), "Data to 3D: a table (CSV) as bars, a surface or columns",
               [](Editor& e) { e.dataFileRequest = true; }),
        button("Function", ToolGlyph::function, "Function to Body: a formula made into a body",
               [](Editor& e) { beginFunctionBody(e, TolvaCore::FunctionBody::presets().front()); }),
        button("Map", ToolGlyph::map, "Map to Body: a generated landscape, or a height map or heat map from a file",
               [](Editor& e) { beginMapImport(e, std::nullopt, {}); }),
        button("Flow Lines", ToolGlyph::flowLines,
               "Flow Lines: lines flowing over a turned surface, as a lampshade, vase or basket",
               [](Editor& e) { commandHooks().beginFlowLines(e, TolvaCore::FlowLines::presets().front()); }),
        button("Gears", ToolGlyph::gears,
               "Gear System: the fewest gears for an input and outputs with their speeds and directions; drag and "
               "retooth them, play, print",
               [](Editor& e) { commandHooks().startGearSystem(e); }),
        divider(),
        button("Texture", ToolGlyph::texture, "Texture: knurl, weave, wood, honeycomb… on the faces you click",
               [](Editor& e) { commandHooks().startTexture(e); }),
        button("Waves", ToolGlyph::waves, "Surface Waves: click drops on any surface; their rings run over it and meet",
               [](Editor& e) { commandHooks().startSurfaceWaves(e); }),
    };
}

// Pattern and Circular start the same command with a different kind. Arrange passes `arrangeGap`,
// so it spreads the bodies with 5 mm between them.
std::vector<RibbonItem> arrangeTab() {
    return {
        button("Move / Copy", ToolGlyph::move, "Move / Copy (M): pick bodies, drag the X/Y/Z arrows or type values",
               beginMove),
        divider(),
        button("Pattern", ToolGlyph::patternGrid, "Rectangular Pattern",
               [](Editor& e) { beginBodyPattern(e, TolvaCore::BodyPattern::Kind::rectangular); }),
        button("Circular", ToolGlyph::patternRing, "Circular Pattern",
               [](Editor& e) { beginBodyPattern(e, TolvaCore::BodyPattern::Kind::circular); }),
        button("Mirror", ToolGlyph::mirror, std::nullopt, beginMirror),
        button("Copies", ToolGlyph::copies,
               "Place Copies of a smart object at points, in a grid or over a surface; edit the object once, every "
               "copy follows",
               [](Editor& e) { commandHooks().placeCopies(e, std::nullopt); }),
        button("Scale", ToolGlyph::scale, std::nullopt, beginScale),
        divider(),
        button("Combine", ToolGlyph::combine, "Combine: join, cut or intersect bodies", beginCombine),
        button("Split", ToolGlyph::split, "Split Body", beginSplit),
        divider(),
        button("Lay on Face", symbol("arrow.down.to.line"), "Click a face: the body turns to lie on it on the bed",
               [](Editor& e) { commandHooks().startLayOnFace(e); }),
        button("Arrange", symbol("square.grid.3x3.topleft.filled"),
               "Spread all bodies over the printer's bed, lying on it",
               [](Editor& e) { commandHooks().arrangeOnBed(e, arrangeGap); }),
        button("Twist Lock", symbol("lock.rotation"),
               "Split a body by a plane and join the parts with a lock you push in and turn", beginTwistLock),
        button("Split to Bed", symbol("square.split.2x2"),
               "Cut a part too big for the printer into pieces that fit its bed, with pins and labels",
               [](Editor& e) { beginSplitToBed(e, std::nullopt); }),
    };
}

// The row grows with the script panel. Closed, it has four items: Script, Open Script, a divider
// and Run Script. Open, seven more stand between Open Script and that last divider, which makes
// eleven.
std::vector<RibbonItem> codeTab(const Editor& editor, const ImportFile& importFile) {
    std::vector<RibbonItem> items{
        button("Script", ToolGlyph::script, "The timeline as a script: change values, write steps, use loops (%1)",
               toggleScriptPanel, ToolKeys::script, editor.scriptPanelOpen),
        button("Open Script", symbol("folder"), "Open a script file in the script panel",
               [importFile](Editor&) { importFile(RibbonImport::script); }),
    };
    // These act on the script in the panel, so they are offered only while it is open.
    if (editor.scriptPanelOpen) {
        const std::vector<RibbonItem> panel{
            button("Save Script", symbol("square.and.arrow.down"),
                   "Save this script as a file, to run again in any project",
                   [](Editor& e) { e.scriptSaveRequested = true; }),
            button("From Timeline", symbol("arrow.clockwise"),
                   "Write the script again from the timeline (your edits in the panel are replaced)",
                   [](Editor& e) {
                       // The timeline is printed once and the same text goes into both fields, so
                       // the draft and `scriptDraftRun` are equal afterwards. Setting the draft
                       // alone would leave them different.
                       const std::string script = TolvaCore::ScriptPrinter::script(e.project);
                       e.scriptDraft = script;
                       e.scriptDraftRun = script;
                   }),
            divider(),
            button("Save to Library", symbol("books.vertical"),
                   "Add this script to the Part Library (My Parts), with its values to set",
                   [](Editor& e) { commandHooks().saveScriptToLibrary(e); }),
            button("Make Smart Object", symbol("square.on.square.dashed"),
                   "Make this script a smart object: place copies of it, change it once and they all follow",
                   [](Editor& e) { commandHooks().saveScriptAsSmartObject(e); }),
            divider(),
            button(
                "Reference", symbol("book"), "All the script's commands, beside the script",
                [](Editor& e) { e.scriptReferenceShown = !e.scriptReferenceShown.get(); }, std::nullopt,
                editor.scriptReferenceShown),
        };
        // Has to come before the divider and Run Script are added, or the panel's buttons would
        // land behind them.
        items.insert(items.end(), panel.begin(), panel.end());
    }
    items.push_back(divider());
    // Differs from Open Script only in the import kind it passes; that kind is how the window can
    // tell running a file from opening it in the panel.
    items.push_back(button(
        "Run Script", symbol("play.rectangle"), "Run a script file in this project (%1)",
        [importFile](Editor&) { importFile(RibbonImport::runScript); }, ToolKeys::runScriptFile));
    return items;
}

// Each switch takes its highlight from the same editor state its action changes, so a rebuilt row
// shows the result of the click. Print Check and Layers go through the editor's own methods, while
// Fit, Overhangs and Bed use flip(). The printer menu item carries no data; it only marks the
// place in the row.
std::vector<RibbonItem> analyseTab(const Editor& editor) {
    return {
        button("Measure", ToolGlyph::measure, "Measure (I): distances, areas, sizes and print weight", beginMeasure),
        divider(),
        button(
            "Print Check", ToolGlyph::printCheck,
            "Print Check (%1): walls and gaps too fine for your nozzle, marked on the model",
            [](Editor& e) { e.setPrintCheck(!e.printCheck.get()); }, ToolKeys::printCheck, editor.printCheck),
        button("Fit", symbol("arrow.left.and.right.square"),
               "Fit: the gaps holes, threads and splits leave for parts to go together, with your printer's offset "
               "from the Fit test",
               flip(&Editor::fitPanelOpen), std::nullopt, editor.fitPanelOpen),
        button("Overhangs", symbol("triangle.bottomhalf.filled"),
               "Show faces that lean out too far to print without support", flip(&Editor::showOverhangs), std::nullopt,
               editor.showOverhangs),
        button(
            "Layers", symbol("square.3.layers.3d"),
            "Show the print layers on the model: parts are weakest across the layers",
            [](Editor& e) { e.toggleLayers(); }, std::nullopt, editor.showLayers),
        button("Bed", symbol("rectangle.dashed"), bedHelp(editor), flip(&Editor::showBed), std::nullopt,
               editor.showBed),
        {RibbonItem::PrinterMenu{}},
        button("Section", symbol("square.split.diagonal"), "Section View: cut the model away to look inside",
               toggleSection, std::nullopt, editor.section->has_value()),
    };
}

// The one test of sketch mode here; it decides the enabled sketch tools, the Finish Sketch button
// and the set of shortcuts.
bool inSketchMode(const Editor& editor) { return editor.mode->is<EditorMode::Sketch>(); }

// The menu entries of the sketch tab's Move / Copy button, in menu order.
constexpr std::pair<TolvaCore::SketchPattern::Kind, std::string_view> curveEdits[] = {
    {TolvaCore::SketchPattern::Kind::move, "Move / Copy"},
    {TolvaCore::SketchPattern::Kind::rectangular, "Rectangular Pattern"},
    {TolvaCore::SketchPattern::Kind::circular, "Circular Pattern"},
    {TolvaCore::SketchPattern::Kind::offset, "Offset"},
};
// Matched to `curveEdits` by position: index 3 pairs "Offset" with sketchOffset. Add or reorder
// entries in both arrays together, since the loop in sketchTools runs to the length of
// `curveEdits` and would read past a shorter glyph list.
constexpr ToolGlyph curveEditGlyphs[] = {ToolGlyph::sketchMove, ToolGlyph::sketchGrid, ToolGlyph::sketchRing,
                                         ToolGlyph::sketchOffset};

// Shared by the sketch tab's button, its menu and the sketch mode shortcut, so all of them start a
// curve edit the same way.
Action curveEdit(TolvaCore::SketchPattern::Kind kind) {
    return [kind](Editor& e) { beginSketchPattern(e, kind); };
}

} // namespace

// There is no default label, so compilers that check switches over enums can warn when a new tab
// has no case.
std::vector<RibbonItem> toolButtons(const Editor& editor, const ImportFile& importFile) {
    switch (editor.ribbonTab.get()) {
    case RibbonTab::sketch: return sketchTools(editor, importFile);
    case RibbonTab::create: return createTab(importFile);
    case RibbonTab::modify: return modifyTab();
    case RibbonTab::generate: return generateTab();
    case RibbonTab::arrange: return arrangeTab();
    case RibbonTab::code: return codeTab(editor, importFile);
    case RibbonTab::analyse: return analyseTab(editor);
    }
    // Reached only by a value outside the seven tabs; it gives an empty row.
    return {};
}

// The button stands for one tool at a time and its menu for the whole family. Picking from the
// menu selects that tool, and the next build of the row then shows it on the button.
RibbonTool familyButton(const Editor& editor, SketchToolFamily family) {
    const SketchTool active = editor.tool;
    // The parameter `family` hides the function of the same name, hence the qualified call. With a
    // tool of another family active, the button falls back to the last one used in this family.
    const SketchTool shown = Quarvel::family(active) == family ? active : editor.lastTool(family);
    std::string name(rawValue(family));
    // Only the first letter is raised, so a word "line" would read "Line". The cast to unsigned
    // char is needed because toupper is undefined for negative char values.
    name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    // The edit family is titled by the tool shown instead of by its own word: "Trim" for trim,
    // "Fillet" for whatever else it shows.
    if (family == SketchToolFamily::edit) name = shown == SketchTool::trim ? "Trim" : "Fillet";
    // The highlight tests the active tool, not the one shown, so a family that merely remembers
    // its last tool stays unlit. Outside sketch mode the button still appears, but disabled. The
    // action selects the tool that was shown when the row was built.
    RibbonTool result{.title = std::move(name),
                      .icon = glyphForSketchTool(shown),
                      .on = inSketchMode(editor) && Quarvel::family(active) == family,
                      .help = std::string(title(shown)),
                      .enabled = inSketchMode(editor),
                      .action = [shown](Editor& e) { e.selectTool(shown); }};
    const auto members = tools(family);
    // A family with a single tool keeps an empty list and so gets no chevron menu.
    if (members.size() > 1)
        for (SketchTool t : members)
            result.variants.push_back(
                {std::string(title(t)), glyphForSketchTool(t), [t](Editor& e) { e.selectTool(t); }});
    return result;
}

// The row keeps most of its items in both modes and disables the sketch tools outside a sketch
// instead of hiding them. Only Create Sketch and the option rows come and go.
std::vector<RibbonItem> sketchTools(const Editor& editor, const ImportFile& importFile) {
    const bool sketching = inSketchMode(editor);
    std::vector<RibbonItem> items;
    // Create Sketch brings its own divider, so sketch mode does not begin the row with a stray
    // one.
    if (!sketching) {
        items.push_back(button("Create Sketch", ToolGlyph::sketch,
                               "Create Sketch (S): pick a plane or flat face, optionally offset it", beginSketch));
        items.push_back(divider());
    }
    // The inner braces wrap the returned RibbonTool in a RibbonItem.
    for (SketchToolFamily family : allSketchToolFamilies) items.push_back({familyButton(editor, family)});
    // Option rows follow all the families, not the button they belong to. The active tool can't be
    // both fillet and polygon, so at most one of the two rows appears.
    if (sketching && editor.tool.get() == SketchTool::cornerFillet) items.push_back({RibbonItem::RadiusRow{}});
    if (sketching && editor.tool.get() == SketchTool::polygon) items.push_back({RibbonItem::PolygonOptions{}});
    items.push_back(divider());
    RibbonItem move = button("Move / Copy", ToolGlyph::sketchMove, "Move or copy the selected curves (M)",
                             curveEdit(TolvaCore::SketchPattern::Kind::move));
    // A reference into `move`, so the changes below reach the item itself. They must be finished
    // before the item is moved into the row, after which the reference points at a moved-from
    // value.
    auto& moveTool = std::get<RibbonTool>(move.value);
    moveTool.enabled = sketching;
    // The first variant repeats the button's own action, so the menu lists all four curve edits.
    for (size_t i = 0; i < std::size(curveEdits); ++i)
        moveTool.variants.push_back(
            {std::string(curveEdits[i].second), curveEditGlyphs[i], curveEdit(curveEdits[i].first)});
    items.push_back(std::move(move));
    items.push_back(divider());
    // This and Photo Outline stay enabled outside sketch mode, unlike the tools before them,
    // because an import may start a new sketch.
    items.push_back(button("Insert SVG", symbol("square.and.arrow.down"),
                           "Insert an SVG drawing into the sketch (or a new sketch on the selected plane)",
                           [importFile](Editor&) { importFile(RibbonImport::svg); }));
    items.push_back(button("Photo Outline", symbol("camera.viewfinder"),
                           "Photo Outline: objects photographed on A4 or Letter paper, traced into a sketch at their "
                           "size (then a bin with pockets)",
                           [](Editor& e) { e.photoFileRequest = true; }));
    return items;
}

// The two cases exclude each other, since only one tab is in force, so their order does not
// matter. A sketch being edited while another tab is open gets no Finish Sketch button here.
std::optional<RibbonTool> trailingButton(const Editor& editor) {
    if (inSketchMode(editor) && editor.ribbonTab.get() == RibbonTab::sketch)
        return RibbonTool{.title = "Finish Sketch",
                          .icon = symbol("checkmark.circle.fill"),
                          .on = true,
                          .help = "Finish Sketch (%1)",
                          .helpKeys = ToolKeys::finishSketch,
                          .action = [](Editor& e) { e.leaveSketch(); }};
    // Closes through the same hook as toggleScriptPanel, and shows the same key as the Script
    // button.
    if (editor.scriptPanelOpen && editor.ribbonTab.get() == RibbonTab::code)
        return RibbonTool{.title = "Close Script",
                          .icon = symbol("xmark.circle"),
                          .help = "Close the script panel (%1)",
                          .helpKeys = ToolKeys::script,
                          .action = [](Editor& e) { commandHooks().closeScriptPanel(e); }};
    return std::nullopt;
}

// The name is read when the text is made, so a newly chosen printer appears in the tooltip once
// the row is built again.
std::string bedHelp(const Editor& editor) {
    return "Show the printer's bed under the model (" + editor.printSettings()->profile().name + ")";
}

void choosePrinter(Editor& editor, const std::string& printer) {
    // Works on a copy and hands the whole back, so every setting but the printer keeps its value.
    TolvaCore::PrintSettings settings = editor.printSettings();
    settings.printer = printer;
    editor.setPrintSettings(settings);
    // Set rather than flipped: the bed is shown even if it was hidden, and stays shown if it
    // already was.
    editor.showBed = true;
}

void flipViewSwitch(Editor& editor, Observable<bool> Editor::*field) {
    (editor.*field) = !(editor.*field).get();
    // The revision is raised after the write, so what is drawn for it finds the new value.
    editor.bumpSceneRevision();
}

// Switching off drops the section's values. Switching on again starts from xz at 0, not from where
// the last section stood.
void toggleSection(Editor& editor) {
    // The explicit optional gives both branches of the conditional a common type; nullopt and a
    // bare SectionView have none.
    editor.section = editor.section->has_value()
                         ? std::nullopt
                         : std::optional<SectionView>(SectionView{TolvaCore::StandardPlane::xz, 0, false});
    editor.bumpSceneRevision();
}

// Serves both the Script button and the Script shortcut; the state is read at the press, so the
// same action opens or closes.
void toggleScriptPanel(Editor& editor) {
    if (editor.scriptPanelOpen)
        commandHooks().closeScriptPanel(editor);
    else
        commandHooks().openScriptPanel(editor, std::nullopt);
}

// ToolKeys::move is bound in both modes, to the curve edit in a sketch and to moving bodies
// otherwise. The branches must therefore stay exclusive, or one key would have two actions. A
// sketch gives four shortcuts, any other mode seven.
std::vector<RibbonShortcut> ribbonShortcuts(const Editor& editor) {
    std::vector<RibbonShortcut> keys;
    if (inSketchMode(editor)) {
        keys.push_back({"Move / Copy Curves", ToolKeys::move, curveEdit(TolvaCore::SketchPattern::Kind::move)});
        keys.push_back({"Finish Sketch", ToolKeys::finishSketch, [](Editor& e) { e.leaveSketch(); }});
    } else {
        keys.push_back({"Create Sketch", ToolKeys::createSketch, beginSketch});
        keys.push_back({"Move / Copy", ToolKeys::move, beginMove});
        keys.push_back({"Hole", ToolKeys::hole, [](Editor& e) { beginHole(e, std::nullopt); }});
        keys.push_back({"Fillet", ToolKeys::fillet, [](Editor& e) { beginEdgeTreatment(e, true); }});
        keys.push_back({"Measure", ToolKeys::measure, beginMeasure});
    }
    // Added last in either mode, so these two keys must not be used again in the branches above.
    keys.push_back({"Extrude", ToolKeys::extrude, beginExtrude});
    keys.push_back({"Script", ToolKeys::script, toggleScriptPanel});
    return keys;
}

} // namespace Quarvel
