// The Part Library: its list of built-in parts, summaries, search and user parts.
#include "core/script/PartLibrary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <unordered_set>

namespace TolvaCore {
namespace {

// Keeps the list's order, so comparing ids also checks the order of the parts.
std::vector<std::string> ids(const std::vector<LibraryPart>& parts) {
    std::vector<std::string> out;
    for (const auto& part : parts) out.push_back(part.id);
    return out;
}

// Filters with LibraryPart::matches and keeps library order. Expected results therefore have to be
// written in library order too, not by relevance.
std::vector<std::string> found(const std::vector<LibraryPart>& parts, std::string_view search) {
    std::vector<LibraryPart> kept;
    std::copy_if(parts.begin(), parts.end(), std::back_inserter(kept),
                 [&](const LibraryPart& part) { return part.matches(search); });
    return ids(kept);
}

TEST(PartLibrary, ListsTheBuiltInPartsInOrder) {
    const std::vector<std::string> expected{
        "stackable-box", "drawer-tray",  "gridfinity-bin", "gridfinity-baseplate", "screw-jar",
        "hinged-box",    "bottle-cap",   "mason-lid",      "board-enclosure",      "snap-enclosure",
        "spur-gear",     "knob",         "wall-hook",      "cable-comb",           "plant-pot",
        "name-tag",      "hose-adapter", "fit-test",       "thread-fit-test"};
    EXPECT_EQ(ids(PartLibrary::builtIn()), expected);
    // The two narrower lists are compared in full, so a new screw lid or thread test has to be
    // added here as well as above.
    EXPECT_EQ(ids(PartLibrary::screwLids()), (std::vector<std::string>{"bottle-cap", "mason-lid"}));
    EXPECT_EQ(ids(PartLibrary::threadTests()), std::vector<std::string>{"thread-fit-test"});
    for (const auto& part : PartLibrary::builtIn()) {
        EXPECT_NE(part.group, LibraryPart::Group::mine) << part.id;
        // Every script starts with its title and a colon, and the summary is the rest.
        EXPECT_EQ(part.source.rfind("# " + part.title + ": ", 0), 0u) << part.id;
        // front() needs a summary that is not empty. The cast is needed because isupper is
        // undefined for a negative char, which a UTF-8 byte can be.
        EXPECT_TRUE(std::isupper(static_cast<unsigned char>(part.summary().front()))) << part.id;
        EXPECT_NE(part.source.back(), '\n') << part.id;
    }
}

TEST(PartLibrary, BuildsItsListOnceEvenWhenFirstAskedFromManyThreads) {
    // The futures carry the list's address rather than a copy, since equal addresses show that the
    // threads got the same list object.
    std::vector<std::future<const std::vector<LibraryPart>*>> askers;
    for (int i = 0; i < 8; ++i)
        askers.push_back(std::async(std::launch::async, [] { return &PartLibrary::builtIn(); }));
    const auto* first = askers.front().get();
    // Starts at 1 because a future gives its result only once and the first was already taken.
    for (size_t i = 1; i < askers.size(); ++i) EXPECT_EQ(askers[i].get(), first);
    EXPECT_EQ(first->size(), 19u);
}

TEST(PartLibrary, SummarisesTheDescriptionAfterTheTitle) {
    EXPECT_EQ(PartLibrary::part("fit-test")->summary(),
              "Five holes, each a step looser, and pegs to try in them. The loosest snug fit is your clearance.");
    struct Case {
        std::string title, source, summary;
    };
    // The part's own title is cut off whatever its case, together with the colon and spaces, and
    // the rest gets a capital. Another word before a colon stays. Comment lines are joined with a
    // space until the first line that is not a comment, and code on the first line means no
    // summary. The last case needs case folding beyond ASCII, for Ö as well as ü.
    const std::vector<Case> cases{
        {"Peg", "# peg:  a round peg\nx = 1", "A round peg"},
        {"Peg", "# Bolt: a bolt", "Bolt: a bolt"},
        {"Peg", "# A peg without a colon", "A peg without a colon"},
        {"Peg", "#   Peg: two\n# lines\n\n# not this one", "Two lines"},
        {"Peg", "x = 1\n# Peg: too late", ""},
        {"Ölkanne", "# ölkanne: über alles", "Über alles"},
    };
    for (const auto& c : cases)
        EXPECT_EQ((LibraryPart{"p", c.title, LibraryPart::Group::mine, "s", {}, c.source}.summary()), c.summary)
            << c.source;
}

TEST(PartLibrary, SearchesTitlesGroupsSummariesAndKeywordsInAnyCase) {
    const auto& parts = PartLibrary::builtIn();
    // A search of nothing but white space counts as no search and keeps the whole list.
    EXPECT_EQ(found(parts, "   \t"), ids(parts));
    EXPECT_EQ(found(parts, "THREAD"), found(parts, "thread"));
    EXPECT_EQ(found(parts, "  Thread "), found(parts, "thread"));
    // The lists are complete, so a keyword added to another part can break a row here. "fit test"
    // is found inside "Thread fit test" as well.
    const std::vector<std::pair<std::string, std::vector<std::string>>> searches{
        {"metric", {"thread-fit-test"}},
        {"kerr", {"mason-lid"}},
        {"1881", {"bottle-cap"}},
        {"fit test", {"fit-test", "thread-fit-test"}},
        // The id is not searched.
        {"fit-test", {}},
        {"electronics", {"board-enclosure", "snap-enclosure"}},
    };
    for (const auto& [search, expected] : searches) EXPECT_EQ(found(parts, search), expected) << search;
    // These check only that the cap is found, leaving room for other parts to match the same
    // words.
    for (const auto* search : {"1881", "PET", "hose"})
        EXPECT_TRUE(PartLibrary::part("bottle-cap")->matches(search)) << search;
    for (const auto* id : {"bottle-cap", "mason-lid", "thread-fit-test"})
        EXPECT_TRUE(PartLibrary::part(id)->matches("thread")) << id;
}

TEST(PartLibrary, MyPartsFindsOnlyTheUsersParts) {
    // A copy, so that adding user parts leaves the shared built-in list as it was.
    std::vector<LibraryPart> parts = PartLibrary::builtIn();
    parts.push_back(PartLibrary::userPart("bracket", "# Bracket: holds a shelf\nw = 10"));
    parts.push_back(PartLibrary::userPart("spacer", "w = 10"));
    // Neither title nor script contains "my parts", so the match can only come from the name of
    // the group.
    EXPECT_EQ(found(parts, "my parts"), (std::vector<std::string>{"mine/bracket", "mine/spacer"}));
    EXPECT_EQ(found(parts, "MY PARTS"), found(parts, "my parts"));
}

TEST(PartLibrary, WrapsAUserScriptAsAPart) {
    const LibraryPart plain = PartLibrary::userPart("spacer", "w = 10\nbox w, w, w");
    // Without a leading comment the file name serves as title. The id is that name behind "mine/",
    // which keeps it apart from the built-in ids.
    EXPECT_EQ(plain,
              (LibraryPart{
                  "mine/spacer", "spacer", LibraryPart::Group::mine, "person.crop.square", {}, "w = 10\nbox w, w, w"}));
    EXPECT_EQ(plain.summary(), "");

    const LibraryPart described = PartLibrary::userPart("b", "# Shelf bracket: holds a shelf to the wall\nw = 1");
    // The text before the colon replaces the file name "b" as title, and the text after it becomes
    // the summary.
    EXPECT_EQ(described.title, "Shelf bracket");
    EXPECT_EQ(described.summary(), "Holds a shelf to the wall");

    const LibraryPart long_ = PartLibrary::userPart("b", "# " + std::string(50, 'x') + ": text");
    // The title is 50 characters long in the script and is cut to 40.
    EXPECT_EQ(long_.title, std::string(40, 'x'));
    // A description printed above a timeline is no title.
    EXPECT_EQ(PartLibrary::userPart("b", "# Change a value and press Run.\nw = 1").title, "b");
}

TEST(PartLibrary, FindsOnlyBuiltInPartsByTheirExactId) {
    EXPECT_EQ(PartLibrary::part("bottle-cap")->title, "Soda-bottle cap");
    EXPECT_EQ(PartLibrary::part("thread-fit-test")->title, "Thread fit test");
    // In turn: a wrong case, an unknown id, the id form of a user part, and no id. Each gives an
    // empty optional, not a failure.
    for (const auto* id : {"Bottle-Cap", "no-such-part", "mine/spacer", ""})
        EXPECT_FALSE(PartLibrary::part(id).has_value()) << id;
}

TEST(PartLibrary, GroupsHaveTheirNamesInWindowOrder) {
    std::vector<std::string_view> names;
    for (const auto& [group, name] : LibraryPart::groups) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string_view>{"Storage", "Containers", "Electronics", "Mechanisms", "Mounting",
                                                    "Home", "Calibration", "My Parts"}));
    // Unlike the search, this lookup distinguishes upper and lower case.
    EXPECT_EQ(LibraryPart::groupNamed("My Parts"), LibraryPart::Group::mine);
    EXPECT_FALSE(LibraryPart::groupNamed("my parts").has_value());
}

TEST(PartLibrary, EqualPartsHashAlikeAndEveryFieldCounts) {
    const LibraryPart part = *PartLibrary::part("knob");
    const std::hash<LibraryPart> hash;
    // The two parts come from separate lookups, so the hash has to depend on content and not on an
    // address.
    EXPECT_EQ(hash(part), hash(*PartLibrary::part("knob")));
    std::unordered_set<LibraryPart> set(PartLibrary::builtIn().begin(), PartLibrary::builtIn().end());
    // A set drops equal elements, so 19 entries mean that no two built-in parts are equal.
    EXPECT_EQ(set.size(), 19u);
    LibraryPart moved = part;
    // Joined together, both keyword lists read "knobdial". The hash must therefore take in where
    // one keyword ends, not just the characters.
    moved.keywords = {"knobdial"};
    LibraryPart split = part;
    split.keywords = {"knob", "dial"};
    EXPECT_NE(moved, split);
    EXPECT_NE(hash(moved), hash(split));
}

} // namespace
} // namespace TolvaCore
