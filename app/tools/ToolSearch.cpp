/*
 * Builds the list of commands that can be started in the editor's current mode and filters it by
 * typed text. ToolCommand::catalogue picks one of two lists; rankTools cleans the query, asks
 * matchClass for a score per entry, drops entries without one and sorts the rest. Each entry
 * carries a callable that is handed the Editor when run, so building or ranking a list changes
 * nothing in the editor. The order in which entries are added matters, because it breaks ties
 * between equal scores.
 */
#include "app/tools/ToolSearch.h"

#include "app/commands/CommandHooks.h"
#include "app/commands/CommandStarts.h"
#include "app/commands/Commands.h"
#include "app/commands/GeneratedCommands.h"
#include "app/commands/Measure.h"
#include "app/editor/Editor.h"
#include "app/tools/RibbonTools.h"
#include "app/tools/ToolKeys.h"
#include "core/foundation/Unicode.h"
#include "core/script/PartLibrary.h"

#include <algorithm>

namespace Quarvel {

using TolvaCore::Fastener;
using TolvaCore::Primitive;

namespace {

using Run = std::function<void(Editor&)>;

// Builds an ordinary entry, with `later` false; library parts need it true and so skip this
// helper. The shortcut is kept as a view, so it must refer to text that outlives the entry, as the
// ToolKeys constants do.
ToolCommand entry(std::string title, ToolGlyph glyph, std::optional<std::string_view> shortcut,
                  std::vector<std::string> aliases, Run run) {
    return {std::move(title), glyph, shortcut, std::move(aliases), false, std::move(run)};
}

// Binds the fastener kind now and takes the editor only when the entry is run. The plain Hole
// entry passes no kind.
Run hole(std::optional<Fastener::Kind> kind) {
    return [kind](Editor& e) { beginHole(e, kind); };
}
// The capture copies the kind although the parameter is a reference, so the callable stays valid
// after the argument is gone.
Run primitive(const Primitive::Kind& kind) {
    return [kind](Editor& e) { beginPrimitive(e, kind); };
}
// Holds a pointer to the member, not to a value in some editor, so the switch that flips belongs
// to whichever editor the entry is run on.
Run flip(Observable<bool> Editor::*field) {
    return [field](Editor& e) { flipViewSwitch(e, field); };
}

// Asks a hook for the library instance behind the selection and edits that one; with none, it only
// leaves a message on the editor.
void editLibraryPart(Editor& editor) {
    if (auto instance = commandHooks().libraryInstanceForSelection(editor))
        commandHooks().editLibraryInstance(editor, *instance);
    else
        editor.message = std::string(noLibrarySelection);
}

// Lists the tools for model mode, then one entry per built-in library part. Some entries start a
// command directly, while others, such as Export and Part Library, only set a request field on the
// editor. A title is also the entry's id, so no two entries in this list may share one.
std::vector<ToolCommand> modelCatalogue() {
    // Looks the hook table up when the entry is run, not while the list is built, so a run uses
    // whatever the table holds at that moment.
    const auto hooks = [](auto member) { return [member](Editor& e) { (commandHooks().*member)(e); }; };
    std::vector<ToolCommand> c{
        entry("Create Sketch", ToolGlyph::sketch, ToolKeys::createSketch, {"draw", "plane"}, beginSketch),
        entry("Extrude", ToolGlyph::extrude, ToolKeys::extrude, {"pull", "push"}, beginExtrude),
        entry("Revolve", ToolGlyph::revolve, std::nullopt, {"lathe", "turn"}, beginRevolve),
        entry("Hole", ToolGlyph::hole, ToolKeys::hole, {"drill", "counterbore", "countersink", "screw"},
              hole(std::nullopt)),
        entry("Heat-Set Insert Hole", ToolGlyph::hole, std::nullopt, {"insert", "threaded insert", "brass", "fastener"},
              hole(Fastener::Kind::insert)),
        entry("Captive Nut Pocket", ToolGlyph::hole, std::nullopt, {"nut trap", "hex", "nut", "fastener"},
              hole(Fastener::Kind::nut)),
        entry("Magnet Pocket", ToolGlyph::hole, std::nullopt, {"magnet", "neodymium", "fastener"},
              hole(Fastener::Kind::magnet)),
        entry("Clearance Hole", ToolGlyph::hole, std::nullopt, {"bolt hole", "through hole", "m3", "fastener"},
              hole(Fastener::Kind::screw)),
        entry("Counterbored Hole", ToolGlyph::hole, std::nullopt, {"socket head", "cap screw", "fastener"},
              hole(Fastener::Kind::socketHead)),
        entry("Pilot Hole", ToolGlyph::hole, std::nullopt, {"self-tapping", "wood screw", "plastic screw", "fastener"},
              hole(Fastener::Kind::selfTapping)),
        entry("Fit & Clearance", ToolGlyph::measure, std::nullopt,
              {"tolerance", "clearance", "fit test", "calibrate", "offset", "too tight", "too small", "hole size"},
              flip(&Editor::fitPanelOpen)),
        entry("Sweep", ToolGlyph::sweep, std::nullopt, {"path"}, beginSweep),
        entry("Loft", ToolGlyph::loft, std::nullopt, {"blend"}, beginLoft),
        entry("Pipe", ToolGlyph::pipe, std::nullopt, {"tube", "rod"}, beginPipe),
        entry("Rib", ToolGlyph::rib, std::nullopt, {"web", "brace"}, beginRib),
        entry("Emboss", ToolGlyph::emboss, std::nullopt, {"deboss", "text", "logo", "label", "engrave"}, beginEmboss),
        entry("Box", ToolGlyph::box, std::nullopt, {"cube"}, primitive(StartPrimitive::box)),
        entry("Cylinder", ToolGlyph::cylinder, std::nullopt, {}, primitive(StartPrimitive::cylinder)),
        entry("Sphere", ToolGlyph::sphere, std::nullopt, {"ball"}, primitive(StartPrimitive::sphere)),
        entry("Torus", ToolGlyph::torus, std::nullopt, {"ring", "donut"}, primitive(StartPrimitive::torus)),
        entry("Coil", ToolGlyph::coil, std::nullopt, {"spring", "helix"}, primitive(StartPrimitive::coil)),
        entry("Move / Copy", ToolGlyph::move, ToolKeys::move, {"rotate", "copy"}, beginMove),
        entry("Fillet", ToolGlyph::fillet, ToolKeys::fillet, {"round"}, [](Editor& e) { beginEdgeTreatment(e, true); }),
        entry("Chamfer", ToolGlyph::chamfer, std::nullopt, {"bevel"}, [](Editor& e) { beginEdgeTreatment(e, false); }),
        entry("Shell", ToolGlyph::shell, std::nullopt, {"hollow", "enclosure", "box"}, beginShell),
        entry("Offset Face", ToolGlyph::offsetFace, std::nullopt,
              {"press pull", "push pull", "thicken", "wall thickness", "move face", "stretch", "lengthen",
               "make thicker"},
              [](Editor& e) { beginOffsetFaces(e, std::nullopt, {}, 0); }),
        entry("Mirror", ToolGlyph::mirror, std::nullopt, {"symmetry", "flip"}, beginMirror),
        entry("Thread", ToolGlyph::thread, std::nullopt,
              {"screw", "bolt", "nut", "metric", "unc", "unf", "inch", "pipe", "bsp", "bottle", "jar"}, beginThread),
        entry("Rectangular Pattern", ToolGlyph::patternGrid, std::nullopt, {"array", "grid", "repeat"},
              [](Editor& e) { beginBodyPattern(e, TolvaCore::BodyPattern::Kind::rectangular); }),
        entry("Circular Pattern", ToolGlyph::patternRing, std::nullopt, {"array", "polar", "repeat"},
              [](Editor& e) { beginBodyPattern(e, TolvaCore::BodyPattern::Kind::circular); }),
        entry("Scale", ToolGlyph::scale, std::nullopt, {"resize", "size"}, beginScale),
        entry("Combine", ToolGlyph::combine, std::nullopt, {"join", "cut", "boolean", "subtract", "intersect"},
              beginCombine),
        entry("Split Body", ToolGlyph::split, std::nullopt, {"cut", "divide"}, beginSplit),
        entry("Measure", ToolGlyph::measure, ToolKeys::measure, {"distance", "weight", "volume", "inspect"},
              beginMeasure),
        entry("Show Overhangs", ToolGlyph::measure, std::nullopt, {"support", "analysis"},
              flip(&Editor::showOverhangs)),
        entry("Show Layers", ToolGlyph::measure, std::nullopt, {"layer lines", "layers", "strength", "orientation"},
              [](Editor& e) { e.toggleLayers(); }),
        entry("Print Check", ToolGlyph::measure, std::nullopt, {"nozzle", "thin", "wall", "gap", "printable", "detail"},
              [](Editor& e) { e.setPrintCheck(!e.printCheck.get()); }),
        entry("Script Editor", ToolGlyph::script, ToolKeys::script, {"code", "parametric", "variables"},
              [](Editor& e) { e.scriptRequest = ScriptRequest::panel; }),
        entry("Run Script File…", ToolGlyph::script, std::nullopt, {"open script", "parametric", "generator", "load"},
              [](Editor& e) { e.scriptRequest = ScriptRequest::runFile; }),
        entry("Function to Body…", ToolGlyph::function, std::nullopt,
              {"math", "formula", "equation", "surface", "graph", "plot", "parametric", "implicit", "gyroid",
               "sombrero", "fractal"},
              [](Editor& e) { beginFunctionBody(e, TolvaCore::FunctionBody::presets().front()); }),
        entry("Flow Lines", ToolGlyph::flowLines, std::nullopt,
              {"lampshade", "lamp", "shade", "vase", "basket", "lattice", "lines", "helix", "spiral", "weave", "net",
               "revolve lines"},
              [](Editor& e) { commandHooks().beginFlowLines(e, TolvaCore::FlowLines::presets().front()); }),
        entry("Gear System", ToolGlyph::gears, std::nullopt,
              {"gear", "gears", "gearbox", "gear train", "transmission", "ratio", "reduction", "cog", "cogs",
               "mechanism", "drive", "rpm"},
              hooks(&CommandHooks::startGearSystem)),
        entry("Lay on Face", ToolGlyph::move, std::nullopt, {"flat", "orient", "place on bed", "rotate", "lay flat"},
              hooks(&CommandHooks::startLayOnFace)),
        entry("Arrange on Bed", ToolGlyph::move, std::nullopt, {"arrange", "plate", "layout", "spread", "pack"},
              [](Editor& e) { commandHooks().arrangeOnBed(e, arrangeGap); }),
        entry("Brim Ears", ToolGlyph::printCheck, std::nullopt, {"mouse ears", "warp", "lift", "corners", "adhesion"},
              hooks(&CommandHooks::startBrimEars)),
        entry("Show Bed", ToolGlyph::measure, std::nullopt, {"printer", "plate", "build plate", "bed size"},
              flip(&Editor::showBed)),
        entry(
            "Data to 3D…", ToolGlyph::map, std::nullopt,
            {"csv", "table", "chart", "bar chart", "spreadsheet", "graph", "statistics", "population", "excel", "data"},
            [](Editor& e) { e.dataFileRequest = true; }),
        entry("Place Copies…", ToolGlyph::copies, std::nullopt,
              {"smart object", "instance", "component", "repeat", "distribute", "array", "studs", "spread"},
              [](Editor& e) { commandHooks().placeCopies(e, std::nullopt); }),
        entry("Texture", ToolGlyph::texture, std::nullopt,
              {"knurl", "grip", "pattern", "surface", "wood", "weave", "fabric", "leather", "honeycomb", "voronoi",
               "fuzzy", "relief", "bumpy"},
              hooks(&CommandHooks::startTexture)),
        entry("Surface Waves", ToolGlyph::waves, std::nullopt,
              {"ripple", "drop", "water", "wave", "rings", "interference"}, hooks(&CommandHooks::startSurfaceWaves)),
        entry("Teardrop Hole", ToolGlyph::hole, std::nullopt,
              {"hole", "horizontal", "side", "support", "printable", "overhang"}, beginTeardropHole),
        entry("Twist Lock", ToolGlyph::split, std::nullopt,
              {"bayonet", "joint", "split", "lock", "turn", "connector", "assemble"}, beginTwistLock),
        entry("Split to Bed", ToolGlyph::split, std::nullopt,
              {"too big", "bed", "pieces", "printer", "cut", "pins", "dowels", "magnets", "large print", "cosplay"},
              [](Editor& e) { beginSplitToBed(e, std::nullopt); }),
        entry("Bed Chamfer", ToolGlyph::chamfer, std::nullopt,
              {"elephant foot", "first layer", "bottom edges", "bed edges"}, beginBedChamfer),
        entry("Part Library…", ToolGlyph::script, ToolKeys::partLibrary,
              {"library", "parts", "template", "ready-made", "generator", "parametric"},
              [](Editor& e) { e.libraryRequest = true; }),
        entry("Edit Library Part", ToolGlyph::script, std::nullopt,
              {"library", "part values", "change part", "edit part"}, editLibraryPart),
        entry("Photo Outline…", ToolGlyph::sketch, std::nullopt,
              {"photo", "picture", "camera", "trace", "outline", "tools", "shadow board", "cutout", "foam",
               "gridfinity", "paper"},
              [](Editor& e) { e.photoFileRequest = true; }),
        entry("Make Bin from Outlines", ToolGlyph::script, std::nullopt,
              {"gridfinity", "bin", "pockets", "tool holder", "organizer", "cutout", "photo"},
              hooks(&CommandHooks::makeBin)),
        entry("Import Map…", ToolGlyph::map, std::nullopt,
              {"height map", "heightmap", "relief", "terrain", "topographic", "elevation", "dem", "geotiff", "srtm",
               "heat map", "lithophane", "moon"},
              [](Editor& e) { e.mapFileRequest = true; }),
        entry(
            "Map to Body…", ToolGlyph::map, std::nullopt,
            {"noise", "clouds", "landscape", "terrain", "mountains", "craters", "cells", "texture", "island", "planet"},
            [](Editor& e) { beginMapImport(e, std::nullopt, {}); }),
        entry(
            "Export…", ToolGlyph::importMesh, ToolKeys::exportFiles, {"stl", "3mf", "step", "save", "print", "slicer"},
            [](Editor& e) {
                e.exportRequest = TolvaCore::Exporter::Preset{TolvaCore::Exporter::Preset::Kind::visible, {}};
            }),
        entry("Import STEP Model…", ToolGlyph::importMesh, ToolKeys::importModel,
              {"stp", "stl", "3mf", "mesh", "model", "open", "cad", "board"},
              [](Editor& e) { e.importFileRequest = true; }),
        entry("Section View", ToolGlyph::split, std::nullopt, {"cut view", "inside", "clip"}, toggleSection),
    };
    for (const TolvaCore::LibraryPart& part : TolvaCore::PartLibrary::builtIn()) {
        // Each part is found by these two words besides its own keywords. Typing "part" reaches it
        // through this alias with class 3, unless its title already matches, and the later penalty
        // turns that into 7.
        std::vector<std::string> aliases{"library", "part"};
        aliases.insert(aliases.end(), part.keywords.begin(), part.keywords.end());
        // The suffix keeps a part's title, and so its id, apart from a tool of the same name. The
        // part is captured by value, so the callable owns its copy and does not depend on the list
        // being walked.
        c.push_back({part.title + " (Library)", ToolGlyph::script, std::nullopt, std::move(aliases), true,
                     [part](Editor& e) { commandHooks().placeLibraryPart(e, part); }});
    }
    return c;
}

// Gives one entry per sketch tool except select, then the curve commands, Extrude and Finish
// Sketch. Extrude and some key chords appear in the model list too; they do not clash, because
// catalogue returns one list or the other.
std::vector<ToolCommand> sketchCatalogue() {
    std::vector<ToolCommand> c;
    for (SketchTool tool : allSketchTools) {
        if (tool == SketchTool::select) continue;
        // The call needs its qualifier because the string being declared has the same name and
        // already hides the function here. The family becomes the entry's only alias, so typing
        // its name finds every tool in it.
        std::string family(rawValue(Quarvel::family(tool)));
        c.push_back(entry(std::string(title(tool)), glyphForSketchTool(tool), std::nullopt, {std::move(family)},
                          [tool](Editor& e) { e.selectTool(tool); }));
    }
    const auto edit = [](TolvaCore::SketchPattern::Kind kind) {
        return [kind](Editor& e) { beginSketchPattern(e, kind); };
    };
    using Kind = TolvaCore::SketchPattern::Kind;
    c.push_back(entry("Move / Copy Curves", ToolGlyph::sketchMove, ToolKeys::move, {"copy"}, edit(Kind::move)));
    c.push_back(entry("Rectangular Pattern (curves)", ToolGlyph::sketchGrid, std::nullopt, {"array", "grid"},
                      edit(Kind::rectangular)));
    c.push_back(entry("Circular Pattern (curves)", ToolGlyph::sketchRing, std::nullopt, {"array", "polar"},
                      edit(Kind::circular)));
    c.push_back(entry("Offset", ToolGlyph::sketchOffset, std::nullopt, {"inset", "outline"}, edit(Kind::offset)));
    c.push_back(entry("Extrude", ToolGlyph::extrude, ToolKeys::extrude, {"pull"}, beginExtrude));
    c.push_back(entry("Finish Sketch", ToolGlyph::sketch, ToolKeys::finishSketch, {"done", "close"},
                      [](Editor& e) { e.leaveSketch(); }));
    return c;
}

// substr stops at the end of the text, so a text shorter than the prefix compares unequal and
// needs no length check.
bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

/// Spaces and tabs, not line breaks.
bool isBlank(const TolvaCore::Unicode::Grapheme& g) {
    // The code points shut out are line feed, carriage return, vertical tab, form feed, next line
    // and the line and paragraph separators. Only the first code point of the grapheme is looked
    // at.
    return g.first == '\t' ||
           (TolvaCore::Unicode::isWhite(g.first) && g.first != '\n' && g.first != '\r' && g.first != 0x0B &&
            g.first != 0x0C && g.first != 0x85 && g.first != 0x2028 && g.first != 0x2029);
}

// Works on whole graphemes, so a blank that takes several bytes is removed in one piece. Only the
// ends are trimmed: " Split Body " becomes "split body", and spaces inside the query stay and have
// to match.
std::string normalised(std::string_view query) {
    const auto characters = TolvaCore::Unicode::graphemes(query);
    auto first = characters.begin(), last = characters.end();
    while (first != last && isBlank(*first)) ++first;
    while (last != first && isBlank(*(last - 1))) --last;
    std::string trimmed;
    for (auto it = first; it != last; ++it) trimmed += it->text;
    return TolvaCore::Unicode::lowercased(trimmed);
}

/// 0 to 3 by how the entry matches, none when it does not.
std::optional<int> matchClass(const ToolCommand& command, std::string_view q) {
    // `q` must already be lower case, as normalised leaves it, since only the title and the
    // aliases are lowered here. The tests run from strongest to weakest and the first hit decides,
    // so an entry that matches in several ways gets its lowest number.
    const std::string t = TolvaCore::Unicode::lowercased(command.title);
    if (startsWith(t, q)) return 0;
    // For "cha", Chamfer has already returned 0 and Bed Chamfer gets 1 here. A query with a space
    // inside cannot match at this step, as the words hold no spaces.
    for (const std::string& word : titleWords(t))
        if (startsWith(word, q)) return 1;
    // Catches text further inside a word: "set" finds Heat-Set Insert Hole here, because a hyphen
    // does not split words.
    if (t.find(q) != std::string::npos) return 2;
    // An alias counts only from its start: "nut t" finds Captive Nut Pocket through "nut trap",
    // but "trap" does not.
    for (const std::string& alias : command.aliases)
        if (startsWith(TolvaCore::Unicode::lowercased(alias), q)) return 3;
    return std::nullopt;
}

/// What `later` adds to an entry's class.
constexpr int laterPenalty = 4;

} // namespace

// Only sketch mode has a list of its own; every other mode gets the model list. The list is built
// anew on each call, so one kept across a change of mode still holds the old mode's entries.
std::vector<ToolCommand> ToolCommand::catalogue(const Editor& editor) {
    return editor.mode->is<EditorMode::Sketch>() ? sketchCatalogue() : modelCatalogue();
}

// Separators in a row give no empty words: "Move / Copy" yields "Move" and "Copy". Splitting byte
// by byte works for UTF-8, where these three ASCII characters never occur inside a longer
// sequence.
std::vector<std::string> titleWords(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    for (char c : text) {
        if (c == ' ' || c == '/' || c == '(') {
            if (!word.empty()) words.push_back(std::move(word));
            // A moved-from string has an unspecified value, so it is cleared before the next word
            // is collected.
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

// For " Hole ", the query becomes "hole": Hole scores 0, Teardrop Hole 1, Fit & Clearance 3
// through its alias "hole size", and Captive Nut Pocket is dropped. Library parts score 4 to 7, so
// even their best match comes after a tool's weakest. Changing the number of match classes means
// changing laterPenalty with it.
std::vector<ToolCommand> rankTools(std::vector<ToolCommand> commands, std::string_view query) {
    const std::string q = normalised(query);
    if (q.empty()) return commands;
    std::vector<std::pair<int, ToolCommand>> scored;
    // Reading `later` beside std::move is fine: the move itself happens inside emplace_back, after
    // both arguments are worked out. Entries left behind in `commands` are not used again.
    for (ToolCommand& command : commands)
        if (const auto score = matchClass(command, q))
            scored.emplace_back(*score + (command.later ? laterPenalty : 0), std::move(command));
    // Has to be a stable sort, since nothing but position keeps equal scores in catalogue order.
    // The comparison uses the score alone because ToolCommand defines no ordering.
    std::stable_sort(scored.begin(), scored.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<ToolCommand> ranked;
    ranked.reserve(scored.size());
    for (auto& [score, command] : scored) ranked.push_back(std::move(command));
    return ranked;
}

} // namespace Quarvel
