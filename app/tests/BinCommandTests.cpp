#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "app/commands/CommandHooks.h"
#include "app/features/BinCommand.h"
#include "app/features/PhotoCommand.h"
#include "core/export/PhotoRegions.h"
#include "app/tests/CommandFixtures.h"

namespace Quarvel {
namespace {

using namespace CommandTests;

// The library command as the part library opens it, keeping the parts it was asked to place.
struct LibraryStandIn {
    std::vector<LibraryPart> placed;
    LibraryStandIn() {
        commandHooks().placeLibraryPart = [this](Editor& editor, const LibraryPart& part) {
            placed.push_back(part);
            Command command;
            command.kind = Kind::libraryPart;
            command.library = LibraryDraft{};
            begin(editor, std::move(command));
        };
    }
};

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
    EXPECT_EQ(part.source, PhotoOutline::bin({rectangle({-20.04, -7.36}, {12.34, 5})}, 15, 4).source);
}

TEST(BinForOutlines, NoOutlinesNoBin) {
    CommandHarness h;
    auto editor = h.open();
    LibraryStandIn library;
    placeBin(*editor, {});
    EXPECT_EQ(editor->message.get(), "There are no closed outlines to make pockets for.");
    EXPECT_TRUE(library.placed.empty());
}

TEST(BinForOutlines, ABinBiggerThanTheBedIsPlacedWithAWarning) {
    CommandHarness h;
    auto editor = h.open();
    PrintSettings settings = editor->printSettings();
    settings.printer = "prusa-mini";
    editor->setPrintSettings(settings);
    LibraryStandIn library;
    // Outlines that need five grid units across, then four.
    const auto across = [](double width) { return std::vector<PhotoOutline::Outline>{rectangle({0, 0}, {width, 20})}; };
    double five = 150, four = 150;
    while (PhotoOutline::bin(across(five), 15, 4).units[0] < 5) five += 1;
    while (PhotoOutline::bin(across(four), 15, 4).units[0] > 4) four -= 1;
    placeBin(*editor, across(five));
    EXPECT_EQ(library.placed.size(), 1u);
    EXPECT_EQ(editor->message.get(),
              "The bin is 5 × 1 units (209.5 × 41.5 mm): bigger than the Prusa MINI bed (180 × 180 mm). After OK, "
              "Split to Bed cuts it into pieces that fit, or make two bins.");
    editor->message = std::nullopt;
    placeBin(*editor, across(four));
    EXPECT_EQ(library.placed.size(), 2u);
    EXPECT_EQ(editor->message.get(), std::nullopt);
}

// On xy: a photo outline's rectangle, a later sketch's rectangle, then a photo outline of an open line.
struct Sketches {
    Project project;
    UUID photo, later, open;
    Sketches() {
        photo = project.append(Sketch{{}, Sketch::rectangle({0, 0}, {10, 10})}, "Photo Outline 1");
        later = project.append(Sketch{{}, Sketch::rectangle({0, 0}, {130, 20})}, "Sketch 1");
        open = project.append(Sketch{{}, {line({0, 0}, {40, 0})}}, "Photo Outline 2");
    }
};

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
             e.updateProject([&](Project& p) {
                 for (Feature& f : p.features)
                     if (f.id == s.photo) f.name = "Sketch 0";
             });
         },
         false},
        {"before the rollback marker",
         [](Sketches& s, Editor& e) {
             e.selectedFeature = s.later;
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

std::vector<uint8_t> photoOfOneObject() {
    std::ifstream in(std::string(QUARVEL_TEST_DATA) + "/photo/one-object-and-a-speck.png", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(BinForOutlines, OKAndMakeBinPlacesTheBinOnceTheOutlinesAreKept) {
    for (const bool waits : {false, true}) {
        CommandHarness h;
        auto editor = h.open();
        LibraryStandIn library;
        startPhotoOutline(*editor, photoOfOneObject(), "keys.png");
        if (!waits) h.finishRegeneration();
        ASSERT_EQ(editor->regenerating.get(), waits);
        const UUID draft = editor->command.get()->draft->id;
        commitAndMakeBin(*editor);
        EXPECT_EQ(library.placed.size(), waits ? 0u : 1u) << waits;
        h.finishRegeneration();
        h.loop.advance(std::chrono::milliseconds(100));
        EXPECT_TRUE(editor->project.get()[draft]) << waits;
        EXPECT_EQ(library.placed.size(), 1u) << waits;
        EXPECT_EQ(editor->command.get()->kind, Kind::libraryPart) << waits;
    }
}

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
