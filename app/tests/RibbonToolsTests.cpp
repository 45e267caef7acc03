/*
 * Builds ribbon rows from an editor's state and checks which buttons, flags and options they hold,
 * then runs the buttons' actions and reads the editor back. A row is a snapshot: tab() selects a
 * tab and asks toolButtons for its items, titles() flattens them for comparison, and toolNamed()
 * picks one button out. A test that changes the editor therefore has to build the row again before
 * it looks at a flag or help text. The command hooks are shared by the whole process, so tests
 * that depend on them set them explicitly.
 */
#include <gtest/gtest.h>

#include "app/commands/CommandHooks.h"
#include "app/tests/CommandFixtures.h"
#include "app/tools/RibbonTab.h"
#include "app/tools/RibbonTools.h"
#include "core/document/Hole.h"
#include "core/print/PrinterProfile.h"

namespace Quarvel {
namespace {

using namespace CommandTests;

// A row written as titles, "|" for a divider and "printer" for the printer menu.
std::vector<std::string> titles(const std::vector<RibbonItem>& items) {
    std::vector<std::string> out;
    // A kind without a branch here adds nothing to the result, so a new kind of item stays
    // invisible to the row comparisons until it gets its own word.
    for (const RibbonItem& item : items) {
        if (item.is<RibbonTool>()) out.push_back(item.get<RibbonTool>().title);
        if (item.is<RibbonItem::Divider>()) out.push_back("|");
        if (item.is<RibbonItem::PrinterMenu>()) out.push_back("printer");
        if (item.is<RibbonItem::RadiusRow>()) out.push_back("radius");
        if (item.is<RibbonItem::PolygonOptions>()) out.push_back("polygon");
    }
    return out;
}

// Returns a reference into `items`, so the row must outlive it. With a temporary row the reference
// holds only to the end of the full expression, which is why callers read `.on` or run `.action`
// in the same statement. The first match wins when two buttons share a title.
const RibbonTool& toolNamed(const std::vector<RibbonItem>& items, std::string_view title) {
    for (const RibbonItem& item : items)
        if (item.is<RibbonTool>() && item.get<RibbonTool>().title == title) return item.get<RibbonTool>();
    throw std::runtime_error("no button " + std::string(title));
}

const ImportFile noImport = [](RibbonImport) {};

// Leaves the editor on the chosen tab, and later trailingButton calls in the tests rely on that.
std::vector<RibbonItem> tab(Editor& editor, RibbonTab tab) {
    editor.ribbonTab = tab;
    return toolButtons(editor, noImport);
}

TEST(RibbonTab, SevenWordsNameTheTabs) {
    for (RibbonTab t : allRibbonTabs) EXPECT_EQ(ribbonTabFromRaw(rawValue(t)), t);
    EXPECT_EQ(title(RibbonTab::analyse), "Analyse");
    // The lookup is exact: a capital, an empty word, another spelling or a trailing space gives no
    // tab rather than a default.
    for (std::string_view other : {"Sketch", "", "analyze", "sketch "})
        EXPECT_EQ(ribbonTabFromRaw(other), std::nullopt);
}

// Every button and variant of every tab runs on an empty project without failing, and those that
// ask for a file ask the window for the right kind.
TEST(Ribbon, EveryButtonAndVariantRuns) {
    CommandHarness h;
    auto editor = h.open();
    for (bool panel : {false, true}) {
        editor->scriptPanelOpen = panel;
        for (RibbonTab t : allRibbonTabs) {
            editor->ribbonTab = t;
            // The loop keeps this row alive while its actions change the editor, so a pressed
            // button cannot alter the list being walked.
            for (const RibbonItem& item : toolButtons(*editor, noImport)) {
                if (!item.is<RibbonTool>()) continue;
                const RibbonTool& tool = item.get<RibbonTool>();
                ASSERT_TRUE(tool.action) << tool.title;
                EXPECT_NO_THROW(tool.action(*editor)) << tool.title;
                for (const RibbonVariant& v : tool.variants) EXPECT_NO_THROW(v.action(*editor)) << v.title;
                // An action may switch the tab; the next button in the row should start from its
                // own tab again.
                editor->ribbonTab = t;
            }
        }
    }
    editor->scriptPanelOpen = false;
    for (auto [t, title, kind] : {std::tuple{RibbonTab::create, "STEP / STL", RibbonImport::mesh},
                                  std::tuple{RibbonTab::code, "Open Script", RibbonImport::script},
                                  std::tuple{RibbonTab::code, "Run Script", RibbonImport::runScript},
                                  std::tuple{RibbonTab::sketch, "Insert SVG", RibbonImport::svg}}) {
        editor->ribbonTab = t;
        // Fresh for each case: a button that never asks for a file leaves it empty and fails,
        // instead of passing on the previous case's kind.
        std::optional<RibbonImport> got;
        toolNamed(toolButtons(*editor, [&](RibbonImport k) { got = k; }), title).action(*editor);
        EXPECT_EQ(got, kind) << title;
    }
}

TEST(Ribbon, FastenerVariantsStartHolesForTheirHardware) {
    CommandHarness h;
    auto editor = h.open();
    // Kept in a variable because `fastener` refers into it for the rest of the test.
    const auto modify = tab(*editor, RibbonTab::modify);
    const RibbonTool& fastener = toolNamed(modify, "Fastener");
    std::vector<std::string> names;
    for (const RibbonVariant& v : fastener.variants) names.push_back(v.title);
    EXPECT_EQ(names, (std::vector<std::string>{"Screw through", "Socket head screw", "Self-tapping screw",
                                               "Heat-set insert", "Captive nut", "Magnet"}));
    fastener.variants[4].action(*editor);
    EXPECT_EQ(draftRecord<Hole>(editor).fastener->kind, Fastener::Kind::nut);
    // The button itself starts an insert even right after the nut was chosen, so it does not
    // remember the last variant as the sketch family buttons do.
    fastener.action(*editor);
    EXPECT_EQ(draftRecord<Hole>(editor).fastener->kind, Fastener::Kind::insert);
}

TEST(Ribbon, TheCodeTabGrowsWithTheScriptPanel) {
    Harness h;
    auto editor = h.make();
    EXPECT_EQ(titles(tab(*editor, RibbonTab::code)),
              (std::vector<std::string>{"Script", "Open Script", "|", "Run Script"}));
    EXPECT_FALSE(toolNamed(tab(*editor, RibbonTab::code), "Script").on);
    EXPECT_EQ(trailingButton(*editor), std::nullopt);

    editor->scriptPanelOpen = true;
    const auto open = tab(*editor, RibbonTab::code);
    EXPECT_EQ(titles(open),
              (std::vector<std::string>{"Script", "Open Script", "Save Script", "From Timeline", "|", "Save to Library",
                                        "Make Smart Object", "|", "Reference", "|", "Run Script"}));
    EXPECT_TRUE(toolNamed(open, "Script").on);
    ASSERT_TRUE(trailingButton(*editor));
    EXPECT_EQ(trailingButton(*editor)->title, "Close Script");
    EXPECT_FALSE(trailingButton(*editor)->on);

    toolNamed(open, "Reference").action(*editor);
    // The row in `open` was built before the press and still holds the old flag, so a new one is
    // needed.
    EXPECT_TRUE(toolNamed(tab(*editor, RibbonTab::code), "Reference").on);
    // The default closing takes the reference with the panel.
    trailingButton(*editor)->action(*editor);
    EXPECT_FALSE(editor->scriptPanelOpen.get());
    EXPECT_FALSE(editor->scriptReferenceShown.get());
}

TEST(Ribbon, FromTimelineRewritesTheScriptAsRun) {
    Harness h;
    auto editor = h.make(ExtrudedRectangle::make().project);
    editor->scriptPanelOpen = true;
    editor->scriptDraft = std::string("my edits");
    toolNamed(tab(*editor, RibbonTab::code), "From Timeline").action(*editor);
    EXPECT_NE(editor->scriptDraft->find("extrude"), std::string::npos);
    // Equal texts mean the rewritten script counts as already run, with no edits pending.
    EXPECT_EQ(editor->scriptDraftRun.get(), editor->scriptDraft.get());
}

TEST(Ribbon, ChoosingAPrinterKeepsTheSettingsAndShowsItsBed) {
    Harness h;
    auto editor = h.make();
    const auto& printers = TolvaCore::PrinterProfile::all();
    ASSERT_GE(printers.size(), 2u);
    // Choosing a printer may replace only the id; 0.6, 0.3 and 7 must come back unchanged.
    editor->setPrintSettings({0.6, 0.3, printers[0].id, 7});
    const auto items = tab(*editor, RibbonTab::analyse);
    EXPECT_EQ(titles(items), (std::vector<std::string>{"Measure", "|", "Print Check", "Fit", "Overhangs", "Layers",
                                                       "Bed", "printer", "Section"}));
    EXPECT_EQ(toolNamed(items, "Bed").help, "Show the printer's bed under the model (" + printers[0].name + ")");

    // Also the printer in force goes through the setter: stored again and redrawn.
    for (const auto& printer : {printers[1], printers[1]}) {
        // Hidden again in each pass, so the second one shows that choosing the same printer also
        // brings the bed back.
        editor->showBed = false;
        const int64_t revision = editor->sceneRevision;
        // Emptied first, so a key found afterwards was stored by this very call.
        h.settings.values.clear();
        choosePrinter(*editor, printer.id);
        EXPECT_EQ(editor->printSettings().get(), (TolvaCore::PrintSettings{0.6, 0.3, printer.id, 7}));
        EXPECT_TRUE(editor->showBed.get());
        EXPECT_GT(editor->sceneRevision.get(), revision);
        EXPECT_TRUE(h.settings.values.count(std::string(Editor::printerKey)));
    }
    // The help text is made when the row is built; `items` still names the first printer.
    EXPECT_EQ(toolNamed(tab(*editor, RibbonTab::analyse), "Bed").help,
              "Show the printer's bed under the model (" + printers[1].name + ")");
}

TEST(Ribbon, SectionSwitchesBetweenNoneAndTheFrontPlane) {
    Harness h;
    auto editor = h.make();
    const SectionView front{StandardPlane::xz, 0, false};
    struct Case {
        std::optional<SectionView> before, after;
    };
    // A press clears whatever section is shown, also one on another plane: yz at 5 goes to none,
    // not to the front plane. Only from none does it set the front plane at offset 0.
    for (const Case& c : {Case{std::nullopt, front}, Case{front, std::nullopt},
                          Case{SectionView{StandardPlane::yz, 5, true}, std::nullopt}}) {
        editor->section = c.before;
        const int64_t revision = editor->sceneRevision;
        EXPECT_EQ(toolNamed(tab(*editor, RibbonTab::analyse), "Section").on, c.before.has_value());
        toolNamed(tab(*editor, RibbonTab::analyse), "Section").action(*editor);
        EXPECT_EQ(editor->section.get(), c.after);
        EXPECT_EQ(editor->sceneRevision.get(), revision + 1);
    }
}

TEST(Ribbon, StartsOfLaterPartsSayTheyAreNotInThisBuild) {
    Harness h;
    auto editor = h.make();
    // An earlier test in the process may have installed its own hooks, and those would answer in
    // place of the messages expected here.
    commandHooks() = CommandHooks::defaults();
    struct Case {
        RibbonTab tab;
        std::string button, message;
    };
    for (const Case& c : {Case{RibbonTab::generate, "Texture", "Texture is not part of this build yet."},
                          Case{RibbonTab::arrange, "Arrange", "Arrange on Bed is not part of this build yet."},
                          Case{RibbonTab::code, "Script", "The script panel is not part of this build yet."}}) {
        // Cleared so that a message left by the case before cannot satisfy this one.
        editor->message = std::nullopt;
        toolNamed(tab(*editor, c.tab), c.button).action(*editor);
        EXPECT_EQ(editor->message.get(), c.message);
    }
}

std::shared_ptr<Editor> sketching(Harness& h) {
    auto editor = h.make();
    // The random id names no sketch in the project; the tests built on this need only the mode,
    // not any geometry.
    editor->mode = EditorMode::sketch(UUID::random());
    return editor;
}

TEST(SketchRibbon, OutsideSketchModeTheToolsWaitForASketch) {
    Harness h;
    auto editor = h.make();
    for (const EditorMode& mode : {EditorMode::model(), EditorMode::pickSketchFace()}) {
        editor->mode = mode;
        const auto items = tab(*editor, RibbonTab::sketch);
        EXPECT_EQ(titles(items),
                  (std::vector<std::string>{"Create Sketch", "|", "Select", "Line", "Rectangle", "Circle", "Arc",
                                            "Polygon", "Ellipse", "Slot", "Spline", "Text", "Point", "Trim", "|",
                                            "Move / Copy", "|", "Insert SVG", "Photo Outline"}));
        for (const RibbonItem& item : items) {
            if (!item.is<RibbonTool>()) continue;
            const RibbonTool& tool = item.get<RibbonTool>();
            const bool waits =
                tool.title != "Create Sketch" && tool.title != "Insert SVG" && tool.title != "Photo Outline";
            EXPECT_EQ(tool.enabled, !waits) << tool.title;
            EXPECT_FALSE(tool.on) << tool.title;
        }
        EXPECT_EQ(trailingButton(*editor), std::nullopt);
    }
}

TEST(SketchRibbon, FamilyButtonsShowTheirLastTool) {
    Harness h;
    auto editor = sketching(h);
    struct Case {
        SketchToolFamily family;
        std::string title, help;
        size_t variants;
    };
    // The title is the family's and the help names the current tool, as in Rectangle and 2-Point
    // Rectangle. The edit family is different: its title follows the tool, so it reads Trim here
    // and Fillet after a corner fillet.
    for (const Case& c :
         {Case{SketchToolFamily::rectangle, "Rectangle", "2-Point Rectangle", 2},
          Case{SketchToolFamily::circle, "Circle", "Center Circle", 3},
          Case{SketchToolFamily::arc, "Arc", "3-Point Arc", 2},
          Case{SketchToolFamily::spline, "Spline", "Fit Point Spline", 2},
          Case{SketchToolFamily::text, "Text", "Text", 2}, Case{SketchToolFamily::edit, "Trim", "Trim", 2},
          Case{SketchToolFamily::select, "Select", "Select", 0},
          Case{SketchToolFamily::polygon, "Polygon", "Polygon", 0}}) {
        const RibbonTool b = familyButton(*editor, c.family);
        EXPECT_EQ(b.title, c.title);
        EXPECT_EQ(b.help, c.help);
        EXPECT_EQ(b.variants.size(), c.variants) << c.title;
    }
    EXPECT_TRUE(familyButton(*editor, SketchToolFamily::line).on);

    // Tangent Arc from the menu, then on to the line: the arc button keeps the tangent arc.
    familyButton(*editor, SketchToolFamily::arc).variants[1].action(*editor);
    familyButton(*editor, SketchToolFamily::line).action(*editor);
    RibbonTool arc = familyButton(*editor, SketchToolFamily::arc);
    EXPECT_EQ(arc.help, "Tangent Arc");
    EXPECT_EQ(arc.icon, RibbonIcon(ToolGlyph::tangentArc));
    EXPECT_FALSE(arc.on);
    arc.action(*editor);
    EXPECT_EQ(editor->tool.get(), SketchTool::tangentArc);
}

TEST(SketchRibbon, TheActiveToolBringsItsOptions) {
    Harness h;
    auto editor = sketching(h);
    struct Case {
        SketchTool tool;
        std::string edit;
        bool editOn;
        std::string options;
    };
    // The order of the cases matters, as they share one editor. The fillet case leaves Fillet on
    // the edit button, the trim case puts Trim back, and the last two then find Trim there
    // although another tool is active.
    for (const Case& c :
         {Case{SketchTool::cornerFillet, "Fillet", true, "radius"}, Case{SketchTool::trim, "Trim", true, ""},
          Case{SketchTool::polygon, "Trim", false, "polygon"}, Case{SketchTool::line, "Trim", false, ""}}) {
        editor->selectTool(c.tool);
        // In sketch mode the row begins at Select, so the twelve family buttons take places 0 to
        // 11 and place 12 holds the options or, without any, the divider.
        const auto row = titles(tab(*editor, RibbonTab::sketch));
        const RibbonTool edit = familyButton(*editor, SketchToolFamily::edit);
        EXPECT_EQ(edit.title, c.edit);
        EXPECT_EQ(edit.on, c.editOn);
        // The options follow the family buttons, before the divider.
        EXPECT_EQ(row[12], c.options.empty() ? "|" : c.options);
        EXPECT_EQ(row.front(), "Select");
    }
    ASSERT_TRUE(trailingButton(*editor));
    EXPECT_EQ(trailingButton(*editor)->title, "Finish Sketch");
    EXPECT_TRUE(trailingButton(*editor)->on);
    // The sketch is still open; leaving the sketch tab is enough to lose Finish Sketch.
    editor->ribbonTab = RibbonTab::modify;
    EXPECT_EQ(trailingButton(*editor), std::nullopt);
    editor->ribbonTab = RibbonTab::code;
    // On the code tab the panel decides, even while a sketch is being edited.
    editor->scriptPanelOpen = true;
    EXPECT_EQ(trailingButton(*editor)->title, "Close Script");
}

std::vector<std::pair<std::string, std::string>> keysOf(const Editor& editor) {
    std::vector<std::pair<std::string, std::string>> out;
    // The order is kept because the tests depend on it, both in the comparisons and when they
    // press a shortcut by its place.
    for (const RibbonShortcut& s : ribbonShortcuts(editor)) out.emplace_back(s.title, s.keys);
    return out;
}

TEST(RibbonShortcuts, FollowTheMode) {
    CommandHarness h;
    auto editor = h.open();
    using Keys = std::vector<std::pair<std::string, std::string>>;
    for (const EditorMode& mode : {EditorMode::model(), EditorMode::pickSketchFace()}) {
        editor->mode = mode;
        EXPECT_EQ(keysOf(*editor), (Keys{{"Create Sketch", "S"},
                                         {"Move / Copy", "M"},
                                         {"Hole", "H"},
                                         {"Fillet", "F"},
                                         {"Measure", "I"},
                                         {"Extrude", "E"},
                                         {"Script", "Ctrl+Alt+S"}}));
    }
    ribbonShortcuts(*editor)[1].action(*editor);
    EXPECT_EQ(editor->command.get()->kind, Command::Kind::move);

    editor->mode = EditorMode::sketch(UUID::random());
    EXPECT_EQ(keysOf(*editor), (Keys{{"Move / Copy Curves", "M"},
                                     {"Finish Sketch", "Ctrl+Return"},
                                     {"Extrude", "E"},
                                     {"Script", "Ctrl+Alt+S"}}));
}

TEST(RibbonShortcuts, TheScriptChordOpensAndCloses) {
    Harness h;
    auto editor = h.make();
    int opened = 0;
    // The hook has to open the panel itself; the second press depends on that flag to close it.
    commandHooks().openScriptPanel = [&](Editor& e, const std::optional<std::string>& script) {
        EXPECT_EQ(script, std::nullopt);
        ++opened;
        e.scriptPanelOpen = true;
    };
    const auto chord = [&] { ribbonShortcuts(*editor).back().action(*editor); };
    chord();
    EXPECT_TRUE(editor->scriptPanelOpen.get());
    chord();
    EXPECT_FALSE(editor->scriptPanelOpen.get());
    // Closing does not go through the opening hook, so the count stays at 1.
    EXPECT_EQ(opened, 1);
    // The hook holds a reference to this test's counter, so it must be gone before the counter is.
    commandHooks() = CommandHooks::defaults();
}

} // namespace
} // namespace Quarvel
