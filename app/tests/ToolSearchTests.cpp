/*
 * Builds the command catalogue for an editor and checks what a typed query finds in it, in which
 * order, and what happens when an entry runs. The catalogue follows the editor's mode: model mode
 * gives 63 tools followed by 19 library parts, sketch mode gives 24 entries. Ranking takes such a
 * catalogue and returns the matching entries, whose titles the helpers collect for comparison. The
 * counts and title lists are exact, so adding or renaming a tool means updating them here,
 * including the total of 82 in the sketch test.
 */
#include <gtest/gtest.h>

#include "app/commands/CommandHooks.h"
#include "app/tests/CommandFixtures.h"
#include "app/tools/ToolSearch.h"
#include "core/script/PartLibrary.h"

namespace Quarvel {
namespace {

using namespace CommandTests;

std::vector<std::string> ranked(const Editor& editor, std::string_view query) {
    std::vector<std::string> out;
    for (const ToolCommand& c : rankTools(ToolCommand::catalogue(editor), query)) out.push_back(c.title);
    return out;
}

// The tools a query finds, without the library parts that follow them.
std::vector<std::string> tools(const Editor& editor, std::string_view query) {
    std::vector<std::string> out = ranked(editor, query);
    std::erase_if(out, [](const std::string& t) { return t.ends_with(" (Library)"); });
    return out;
}

TEST(ToolSearch, TitleWordsSplitAtSpacesSlashesAndOpeningParentheses) {
    using Words = std::vector<std::string>;
    // The opening parenthesis is dropped but the closing one stays on its word, so a query for
    // "curves" still matches the start of "curves)". A hyphen does not split, and the slash
    // between spaces leaves no empty word behind.
    EXPECT_EQ(titleWords("Circular Pattern (curves)"), (Words{"Circular", "Pattern", "curves)"}));
    EXPECT_EQ(titleWords("Move / Copy"), (Words{"Move", "Copy"}));
    EXPECT_EQ(titleWords("2-Point Rectangle"), (Words{"2-Point", "Rectangle"}));
    EXPECT_EQ(titleWords("  "), Words{});
}

TEST(ToolSearch, ModelCatalogueIsTheToolsThenTheLibrary) {
    Harness h;
    auto editor = h.make();
    const auto all = ToolCommand::catalogue(*editor);
    const auto& parts = TolvaCore::PartLibrary::builtIn();
    ASSERT_EQ(all.size(), 63 + parts.size());
    EXPECT_EQ(parts.size(), 19u);
    // Indices 0 to 62 are tools and 63 to 81 are library parts; the flag must change exactly at
    // that border.
    for (size_t i = 0; i < all.size(); ++i) EXPECT_EQ(all[i].later, i >= 63) << all[i].title;
    EXPECT_EQ(all[62].title, "Section View");
    EXPECT_EQ(all[63].title, parts[0].title + " (Library)");
    EXPECT_EQ(all[63].aliases[0], "library");

    // A blank query keeps every entry in catalogue order.
    for (std::string_view blank : {"", "   ", "\t", " \t "}) EXPECT_EQ(ranked(*editor, blank).size(), all.size());
}

TEST(ToolSearch, RanksByPrefixWordContainmentAndAlias) {
    Harness h;
    auto editor = h.make();
    using Titles = std::vector<std::string>;
    // The title that starts with the query comes first, then titles with a later word that starts
    // with it. "Fit & Clearance" does not contain "hole" at all, so it is found through an alias
    // and comes last.
    EXPECT_EQ(tools(*editor, "hole"), (Titles{"Hole", "Heat-Set Insert Hole", "Clearance Hole", "Counterbored Hole",
                                              "Pilot Hole", "Teardrop Hole", "Fit & Clearance"}));
    EXPECT_EQ(ranked(*editor, "hole").back(), "Fit test (Library)");
    // All the ranks in one query: "Extrude" and "Export…" start with "ex", "Texture" has it inside
    // a word, and "Data to 3D…" matches by alias.
    EXPECT_EQ(tools(*editor, "ex"), (Titles{"Extrude", "Export…", "Texture", "Data to 3D…"}));
    // Case and outer spaces are ignored, so this ranks as "split" does.
    EXPECT_EQ(tools(*editor, " SPLIT "), (Titles{"Split Body", "Split to Bed", "Twist Lock"}));
    // Inner spaces count; the library parts follow the alias match.
    EXPECT_EQ(ranked(*editor, "fit t"), (Titles{"Fit & Clearance", "Fit test (Library)", "Thread fit test (Library)"}));
    EXPECT_EQ(ranked(*editor, "xyz"), Titles{});
}

TEST(ToolSearch, SketchModeListsTheSketchTools) {
    Harness h;
    auto editor = h.make();
    // The random id names no sketch in the document; the mode alone decides which catalogue is
    // built.
    editor->mode = EditorMode::sketch(UUID::random());
    const auto all = ToolCommand::catalogue(*editor);
    ASSERT_EQ(all.size(), 24u);
    EXPECT_EQ(all.front().title, "Line");
    EXPECT_EQ(all.front().aliases, std::vector<std::string>{"line"});
    EXPECT_EQ(all[17].title, "Sketch Fillet");
    EXPECT_EQ(all[17].aliases, std::vector<std::string>{"edit"});
    EXPECT_EQ(all.back().title, "Finish Sketch");
    EXPECT_EQ(all.back().shortcut, "Ctrl+Return");

    using Titles = std::vector<std::string>;
    EXPECT_EQ(ranked(*editor, "curves"),
              (Titles{"Move / Copy Curves", "Rectangular Pattern (curves)", "Circular Pattern (curves)"}));
    // "Polygon" and "Point" start with the query, and the next two have a later word that does.
    // "2-Point" is one word because hyphens do not split, so those titles merely contain "po" and
    // rank lower; the circular pattern matches by alias.
    EXPECT_EQ(ranked(*editor, "po"),
              (Titles{"Polygon", "Point", "Fit Point Spline", "Control Point Curve", "2-Point Rectangle",
                      "2-Point Circle", "3-Point Circle", "3-Point Arc", "Circular Pattern (curves)"}));

    // Finishing the sketch brings back the model catalogue.
    rankTools(all, "finish").front().run(*editor);
    // The 63 tools and 19 library parts again.
    EXPECT_EQ(ToolCommand::catalogue(*editor).size(), 82u);
}

TEST(ToolSearch, EveryEntryRuns) {
    CommandHarness h;
    auto editor = h.open();
    for (const ToolCommand& c : ToolCommand::catalogue(*editor)) {
        ASSERT_TRUE(c.run) << c.title;
        EXPECT_NO_THROW(c.run(*editor)) << c.title;
        // An entry may leave the editor in another mode, so each one starts from model mode again.
        editor->mode = EditorMode::model();
    }
    editor->mode = EditorMode::sketch(UUID::random());
    for (const ToolCommand& c : ToolCommand::catalogue(*editor)) {
        EXPECT_NO_THROW(c.run(*editor)) << c.title;
        // Entries such as "Finish Sketch" leave the sketch, so the next one gets a fresh sketch
        // mode.
        editor->mode = EditorMode::sketch(UUID::random());
    }
}

TEST(ToolSearch, EntriesReachTheirTools) {
    CommandHarness h;
    auto editor = h.open();
    // Looks the title up in a newly built catalogue on each call, since an earlier entry may have
    // changed the editor. A title that is not found fails the test but returns from the lambda
    // alone, so the checks after the call still run.
    const auto run = [&](std::string_view title) {
        for (const ToolCommand& c : ToolCommand::catalogue(*editor))
            if (c.title == title) return c.run(*editor);
        FAIL() << title;
    };
    run("Magnet Pocket");
    EXPECT_EQ(draftRecord<Hole>(editor).fastener->kind, Fastener::Kind::magnet);
    run("Split to Bed");
    EXPECT_EQ(draftRecord<Split>(editor).mode, Split::Mode::bed);
    run("Section View");
    EXPECT_EQ(editor->section.get(), (SectionView{StandardPlane::xz, 0, false}));
    run("Export…");
    EXPECT_EQ(editor->exportRequest->value().kind, Exporter::Preset::Kind::visible);

    run("Edit Library Part");
    // With no library instance to edit, the entry explains itself in a message.
    EXPECT_EQ(editor->message.get(), "Select a step or a body that came from the Part Library.");
    LibraryInstance instance{UUID::random(), "fit-test", "Fit test"};
    std::optional<UUID> edited;
    // One hook supplies the instance and the other receives it, so the matching id at the end
    // shows that the entry passed it from the first to the second. Both capture locals by
    // reference and may be called only while those exist.
    commandHooks().libraryInstanceForSelection = [&](const Editor&) { return instance; };
    commandHooks().editLibraryInstance = [&](Editor&, const LibraryInstance& i) { edited = i.id; };
    run("Edit Library Part");
    EXPECT_EQ(edited, instance.id);
}

} // namespace
} // namespace Quarvel
