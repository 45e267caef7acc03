/*
 * Checks how a library bin with pockets is made from outlines and put beside them. placeBin takes
 * outlines directly, makeBin finds them in a sketch of the project, and commitAndMakeBin first
 * keeps the photo outline being edited. Most tests replace the library's hooks with
 * LibraryStandIn, which records the parts and moves it is given; one runs the real library command
 * through LibraryHarness. Expected bins are compared by the source text that PhotoOutline::bin
 * gives for the same outlines.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <optional>
#include <iterator>

#include "app/commands/CommandHooks.h"
#include "app/features/BinCommand.h"
#include "app/features/PhotoCommand.h"
#include "core/export/PhotoRegions.h"
#include "app/tests/CommandFixtures.h"
#include "app/tests/LibraryFixtures.h"

namespace Quarvel {
namespace {

using namespace CommandTests;

// The library command as the part library opens it at `start`, keeping the parts it was asked to
// place and the positions it was moved to.
struct LibraryStandIn {
    // Both lists keep the order of the calls and grow over the whole test, so a second bin makes
    // the size 2.
    std::vector<LibraryPart> placed;
    std::vector<Vec2> moves;
    explicit LibraryStandIn(Vec2 start = {0, 0}) {
        // The hooks hold a pointer to this object, so it must stay in scope and in place while the
        // editor may call them. The hook also opens a library command at `start`, because placeBin
        // compares that position with the outlines before it decides on a move.
        commandHooks().placeLibraryPart = [this, start](Editor& editor, const LibraryPart& part) {
            placed.push_back(part);
            Command command;
            command.kind = Kind::libraryPart;
            command.library = LibraryDraft{.position = start};
            begin(editor, std::move(command));
        };
        commandHooks().setLibraryPartPosition = [this](Editor& editor, Vec2 position) {
            moves.push_back(position);
            // The open command is copied, changed and put back whole. It must be a library
            // command, since `library` is dereferenced without a check.
            Command command = *editor.command.get();
            command.library->position = position;
            editor.command = std::move(command);
        };
    }
};

// Gives the four corners counterclockwise when `from` is the lower left one. The first corner is
// not repeated at the end.
PhotoOutline::Outline rectangle(Vec2 from, Vec2 to) { return {from, {to.x, from.y}, to, {from.x, to.y}}; }

TEST(BinForOutlines, PlacesTheBinPartBesideTheOutlines) {
    CommandHarness h;
    auto editor = h.open();
    LibraryStandIn library;
    placeBin(*editor, {rectangle({-20.04, -7.36}, {12.34, 5})});
    ASSERT_EQ(library.placed.size(), 1u);
    const LibraryPart& part = library.placed[0];
    EXPECT_EQ(part.id, "outline-bin");
    EXPECT_EQ(part.title, "Bin for Outlines");
    EXPECT_EQ(part.group, LibraryPart::Group::storage);
    EXPECT_EQ(part.symbol, "tray");
    EXPECT_EQ(part.keywords, (std::vector<std::string>{"gridfinity", "photo", "outline", "pocket"}));
    // The 15 and 4 must be the values placeBin itself passes on, or the sources would differ.
    EXPECT_EQ(part.source, PhotoOutline::bin({rectangle({-20.04, -7.36}, {12.34, 5})}, 15, 4).source);
}

// The bin belongs 10 mm right of the outlines' largest x and level with their smallest y, both
// rounded to tenths. For the first case 12.34 + 10 = 22.34 gives 22.3, and -7.36 gives -7.4. It is
// moved there only if the library has put it further left than that limit.
TEST(BinForOutlines, TheBinMovesClearOfTheOutlinesUnlessTheBodiesPushedItFurther) {
    struct Case {
        const char* what;
        std::vector<PhotoOutline::Outline> outlines;
        // Where the library command opens, before placeBin has looked at the outlines.
        Vec2 placedAt;
        // Empty when the position must be left as it is, which also means that the move hook is
        // not called.
        std::optional<Vec2> movedTo;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Halves go away from zero: 10.05 becomes 10.1 and -7.25 becomes -7.3. A point with a NaN is
    // dropped whole, so its y of -50 does not pull the bin down. One outline without points still
    // gets a bin, at (10, 0). In the last case 12.5 + 10 equals the 22.5 already reached, and
    // equal is far enough.
    const Case cases[] = {
        {"right of the outlines, level with their lowest point, to tenths",
         {rectangle({-20.04, -7.36}, {12.34, 5})},
         {0, 0},
         Vec2{22.3, -7.4}},
        {"halves away from zero", {rectangle({0, -7.25}, {0.05, 5})}, {0, 0}, Vec2{10.1, -7.3}},
        {"over every outline", {rectangle({0, 0}, {5, 5}), rectangle({30, -2}, {40, 1})}, {0, 0}, Vec2{50, -2}},
        {"points the bin leaves out do not count", {{{nan, -50}, {4, 0}, {4, 4}, {0, 4}}}, {0, 0}, Vec2{14, 0}},
        {"no points at all", {{}}, {0, 0}, Vec2{10, 0}},
        {"the bodies pushed it further", {rectangle({0, 0}, {12.34, 5})}, {40, -3}, std::nullopt},
        {"the bodies pushed it just to the limit", {rectangle({0, 0}, {12.5, 5})}, {22.5, -3}, std::nullopt},
    };
    for (const Case& c : cases) {
        CommandHarness h;
        auto editor = h.open();
        LibraryStandIn library(c.placedAt);
        placeBin(*editor, c.outlines);
        ASSERT_EQ(library.placed.size(), 1u) << c.what;
        if (c.movedTo) {
            ASSERT_EQ(library.moves.size(), 1u) << c.what;
            EXPECT_NEAR(library.moves[0].x, c.movedTo->x, 1e-9) << c.what;
            EXPECT_NEAR(library.moves[0].y, c.movedTo->y, 1e-9) << c.what;
        } else {
            EXPECT_TRUE(library.moves.empty()) << c.what;
            EXPECT_EQ(editor->command.get()->library->position, c.placedAt) << c.what;
        }
    }
}

// Runs the real library command, so the position has to survive the build and end up in the steps.
// The preview is a project whose last step is the Move that carries the bin to its place, with z
// left at 0.
TEST(BinForOutlines, ThePlacedBinEndsBesideTheOutlines) {
    LibraryHarness h;
    auto editor = h.open();
    placeBin(*editor, {rectangle({-20.04, -7.36}, {12.34, 5})});
    h.finishBuild(*editor);
    const LibraryDraft& draft = h.draft(*editor);
    EXPECT_EQ(draft.part.title, "Bin for Outlines");
    EXPECT_EQ(draft.position, (Vec2{22.3, -7.4}));
    // Without a preview the build has failed, and its error is printed with the failure.
    ASSERT_TRUE(draft.preview) << draft.error.value_or("");
    const Feature& placed = draft.preview->features.back();
    EXPECT_EQ(placed.name, "Place Bin for Outlines");
    ASSERT_TRUE(placed.operation.is<Move>());
    EXPECT_EQ(placed.operation.get<Move>().translation, (Vec3{22.3, -7.4, 0}));
}

TEST(BinForOutlines, NoOutlinesNoBin) {
    CommandHarness h;
    auto editor = h.open();
    LibraryStandIn library;
    placeBin(*editor, {});
    EXPECT_EQ(editor->message.get(), "There are no closed outlines to make pockets for.");
    EXPECT_TRUE(library.placed.empty());
}

// Being too big is no reason to refuse: the part is placed and the message only warns. A bin of n
// units measures n × 42 - 0.5 mm, so five units take 209.5 mm and overrun the 180 mm bed, while
// four take 167.5 mm and fit.
TEST(BinForOutlines, ABinBiggerThanTheBedIsPlacedWithAWarning) {
    CommandHarness h;
    auto editor = h.open();
    PrintSettings settings = editor->printSettings();
    settings.printer = "prusa-mini";
    editor->setPrintSettings(settings);
    LibraryStandIn library;
    // Outlines that need five grid units across, then four.
    const auto across = [](double width) { return std::vector<PhotoOutline::Outline>{rectangle({0, 0}, {width, 20})}; };
    // The widths are searched for instead of written down, so the test does not depend on how much
    // room the bin adds around an outline. `five` grows by 1 mm until the bin has five units;
    // `four` shrinks until it has no more than four.
    double five = 150, four = 150;
    while (PhotoOutline::bin(across(five), 15, 4).units[0] < 5) five += 1;
    while (PhotoOutline::bin(across(four), 15, 4).units[0] > 4) four -= 1;
    placeBin(*editor, across(five));
    EXPECT_EQ(library.placed.size(), 1u);
    EXPECT_EQ(editor->message.get(),
              "The bin is 5 × 1 units (209.5 × 41.5 mm): bigger than the Prusa MINI bed (180 × 180 mm). After OK, "
              "Split to Bed cuts it into pieces that fit, or make two bins.");
    // Cleared so that the warning from the first bin cannot be taken for one from the second.
    editor->message = std::nullopt;
    placeBin(*editor, across(four));
    EXPECT_EQ(library.placed.size(), 2u);
    EXPECT_EQ(editor->message.get(), std::nullopt);
}

// On xy: a photo outline's rectangle, a later sketch's rectangle, then a photo outline of an open line.
struct Sketches {
    // The two rectangles differ in size, so their bins have different sources and a test can tell
    // which sketch was used. The open line gives no region, although its name is that of a photo
    // outline.
    Project project;
    UUID photo, later, open;
    Sketches() {
        photo = project.append(Sketch{{}, Sketch::rectangle({0, 0}, {10, 10})}, "Photo Outline 1");
        later = project.append(Sketch{{}, Sketch::rectangle({0, 0}, {130, 20})}, "Sketch 1");
        open = project.append(Sketch{{}, {line({0, 0}, {40, 0})}}, "Photo Outline 2");
    }
};

// A selected sketch comes first, then the last photo outline that has regions, then the last
// sketch that has regions. "Photo Outline 2" comes last in the project but is passed over each
// time, because a single line encloses nothing.
TEST(BinForOutlines, TakesTheSelectedSketchElseTheLastPhotoOutlineElseTheLastWithOutlines) {
    struct Case {
        const char* what;
        std::function<void(Sketches&, Editor&)> arrange;
        bool photoOutline;
    };
    const Case cases[] = {
        {"the last photo outline with regions", [](Sketches&, Editor&) {}, true},
        {"the selected sketch", [](Sketches& s, Editor& e) { e.selectedFeature = s.later; }, false},
        {"the last sketch with regions",
         [](Sketches& s, Editor& e) {
             // Renaming takes the photo outline out of the running, as it is known by its name.
             // "Photo Outline 2" still has the name but no regions, so the choice falls to "Sketch
             // 1".
             e.updateProject([&](Project& p) {
                 for (Feature& f : p.features)
                     if (f.id == s.photo) f.name = "Sketch 0";
             });
         },
         false},
        {"before the rollback marker",
         [](Sketches& s, Editor& e) {
             e.selectedFeature = s.later;
             // The selected sketch now lies after the rollback marker and does not count, so the
             // photo outline before it is taken.
             e.setRollback(s.photo);
         },
         true},
    };
    for (const Case& c : cases) {
        Sketches s;
        CommandHarness h;
        auto editor = h.open(s.project);
        LibraryStandIn library;
        c.arrange(s, *editor);
        // The regions come from the regenerated result, so the renaming and the rollback must have
        // gone through before makeBin looks.
        h.finishRegeneration();
        makeBin(*editor);
        ASSERT_EQ(library.placed.size(), 1u) << c.what;
        const UUID expected = c.photoOutline ? s.photo : s.later;
        EXPECT_EQ(
            library.placed[0].source,
            PhotoOutline::bin(PhotoOutline::outerOutlines(editor->result->sketchRegions.at(expected)), 15, 4).source)
            << c.what;
    }
}

TEST(BinForOutlines, WithoutASketchOfOutlinesMakeBinSaysWhy) {
    CommandHarness h;
    Project project;
    project.append(Sketch{{}, {line({0, 0}, {40, 0})}});
    auto editor = h.open(project);
    LibraryStandIn library;
    makeBin(*editor);
    EXPECT_EQ(editor->message.get(),
              "Make Bin needs a sketch with closed outlines: import a photo outline first, or select a sketch.");
    EXPECT_TRUE(library.placed.empty());
}

// Reads the file byte for byte; binary mode keeps line endings from being translated. A file that
// cannot be opened gives an empty vector, not an error.
std::vector<uint8_t> photoOfOneObject() {
    std::ifstream in(std::string(QUARVEL_TEST_DATA) + "/photo/one-object-and-a-speck.png", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// With the regeneration finished, the commit and the bin both happen within the call. While it
// still runs, the call only notes the wish: nothing is placed at first, and the bin follows once
// the outlines are in the project.
TEST(BinForOutlines, OKAndMakeBinPlacesTheBinOnceTheOutlinesAreKept) {
    for (const bool waits : {false, true}) {
        CommandHarness h;
        auto editor = h.open();
        LibraryStandIn library;
        startPhotoOutline(*editor, photoOfOneObject(), "keys.png");
        if (!waits) h.finishRegeneration();
        ASSERT_EQ(editor->regenerating.get(), waits);
        // The id is taken now, because the photo command is gone after the commit.
        const UUID draft = editor->command.get()->draft->id;
        commitAndMakeBin(*editor);
        EXPECT_EQ(library.placed.size(), waits ? 0u : 1u) << waits;
        h.finishRegeneration();
        // Gives work put off on the loop time to run. The count must still be 1 afterwards, so the
        // bin is not placed a second time.
        h.loop.advance(std::chrono::milliseconds(100));
        EXPECT_TRUE(editor->project.get()[draft]) << waits;
        EXPECT_EQ(library.placed.size(), 1u) << waits;
        EXPECT_EQ(editor->command.get()->kind, Kind::libraryPart) << waits;
    }
}

// Two ways for the commit to fail. Cancelling while it waits must also drop the bin that was to
// follow, even when the regeneration ends later. A command that is not ready refuses the commit
// and stays open.
TEST(BinForOutlines, ACommitThatIsNotMadePlacesNoBin) {
    CommandHarness h;
    auto editor = h.open();
    LibraryStandIn library;
    startPhotoOutline(*editor, photoOfOneObject(), "keys.png");
    commitAndMakeBin(*editor);
    editor->cancelCommand();
    h.finishRegeneration();
    h.loop.advance(std::chrono::milliseconds(100));
    EXPECT_TRUE(library.placed.empty());

    startPhotoOutline(*editor, photoOfOneObject(), "keys.png");
    h.finishRegeneration();
    setPhotoMinSize(*editor, 100); // nothing left: the command is not ready
    h.finishRegeneration();
    commitAndMakeBin(*editor);
    EXPECT_TRUE(library.placed.empty());
    EXPECT_EQ(editor->command.get()->kind, Kind::photoOutline);
}

} // namespace
} // namespace Quarvel
