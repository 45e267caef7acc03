/*
 * Runs the photo outline command from the bytes of an image to a sketch draft, inside an editor
 * opened by a test harness. A test starts the command with startPhotoOutline and then reads the
 * result from the editor's open command, which carries both the photo's settings with their trace
 * and the draft sketch. Setters change those settings on the same open command. Camera moves play
 * out on the harness's loop, so a test has to advance that loop before it compares cameras.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "app/commands/CommandModel.h"
#include "app/features/PhotoCommand.h"
#include "app/tests/CommandFixtures.h"

namespace Quarvel {
namespace {

using namespace CommandTests;
using namespace std::chrono_literals;

// A photo of a sheet of A4 lying across a dark table: one object of about 63 × 40 mm and a
// speck of about 4 mm on it, or nothing.
std::vector<uint8_t> photo(const std::string& name) {
    // Binary mode keeps the image bytes unaltered on every platform. A file that cannot be opened
    // gives an empty vector here, not an error.
    std::ifstream in(std::string(QUARVEL_TEST_DATA) + "/photo/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}
const std::string withObject = "one-object-and-a-speck.png", blank = "blank-sheet.png";

// Dereferences without a check, so a command with a photo must be open. Tests call this again
// after a setter instead of holding the reference across the change.
const PhotoDraft& draftPhoto(const std::shared_ptr<Editor>& editor) { return *editor->command.get()->photo; }

TEST(PhotoOutline, APhotoThatCannotBeReadChangesNothing) {
    CommandHarness h;
    auto editor = h.open();
    // Another command is opened first, so that the test can tell whether a failed start closes or
    // replaces it.
    begin(*editor, commandOf(Kind::extrude, Extrude{}));
    const UUID open = editor->command.get()->id;
    const Project before = editor->project.get();
    EXPECT_THROW(startPhotoOutline(*editor, {1, 2, 3}, "x.png"), PhotoOutline::Failure);
    EXPECT_EQ(editor->command.get()->id, open);
    EXPECT_EQ(editor->project.get(), before);
}

TEST(PhotoOutline, TracesTheObjectsIntoASketchOfOutlinesOnTheSheet) {
    CommandHarness h;
    Project project;
    // The name with number 1 is taken already, which is why the draft below is expected to get
    // number 2.
    project.append(Sketch{}, "Photo Outline 1");
    auto editor = h.open(project);
    startPhotoOutline(*editor, photo(withObject), "/home/me/Keys.png");
    const Command& open = *editor->command.get();
    EXPECT_EQ(open.kind, Kind::photoOutline);
    EXPECT_EQ(open.draft->name, "Photo Outline 2");
    const PhotoDraft& draft = draftPhoto(editor);
    // The folder and the extension are dropped: "/home/me/Keys.png" becomes "Keys".
    EXPECT_EQ(draft.name, "Keys");
    ASSERT_TRUE(draft.thumbnail);
    EXPECT_EQ(draft.thumbnail->width, 320);
    // Stops the test here if there is no trace, since the lines below dereference it; the draft's
    // error is printed as the reason.
    ASSERT_TRUE(draft.traced) << draft.error.value_or("");
    EXPECT_EQ(draft.traced->paper, PhotoOutline::Paper::a4);
    EXPECT_EQ(draft.traced->outlines.size(), 1u);
    EXPECT_EQ(draft.traced->dropped, 1);
    EXPECT_FALSE(draft.error);
    EXPECT_TRUE(isReady(open));
    const Sketch& sketch = open.draft->operation.get<Sketch>();
    EXPECT_EQ(sketch.plane, PlaneRef::standard(StandardPlane::xy));
    // Four construction entities for the sheet come first, then the one outline. The checks go by
    // index, so they depend on this order.
    ASSERT_EQ(sketch.entities.size(), 5u);
    for (size_t i = 0; i < 4; ++i) EXPECT_TRUE(sketch.entities[i].construction);
    EXPECT_FALSE(sketch.entities[4].construction);
}

TEST(PhotoOutline, ANothingFoundTraceKeepsTheSheetAndMovesTheCameraOnce) {
    CommandHarness h;
    auto editor = h.open();
    const Camera before = editor->camera.get();
    startPhotoOutline(*editor, photo(blank), "blank.png");
    const PhotoDraft& draft = draftPhoto(editor);
    ASSERT_TRUE(draft.traced);
    // A trace and an error stand side by side here: the sheet was found, so its four entities are
    // still drawn, but without an outline the command is not ready.
    EXPECT_EQ(draft.error, nothingFoundOnPaper);
    EXPECT_FALSE(isReady(*editor->command.get()));
    const Sketch& sketch = editor->command.get()->draft->operation.get<Sketch>();
    EXPECT_EQ(sketch.entities.size(), 4u);
    h.loop.advance(1s);
    EXPECT_NE(editor->camera.get(), before);
    EXPECT_EQ(editor->camera->rotation, Camera::rotationLookingFrom({0, -0.35, 1}));

    // The camera is put back by hand, so that a move caused by the second trace would show as a
    // difference.
    editor->camera = before;
    setPhotoSensitivity(*editor, 0.7);
    h.loop.advance(1s);
    EXPECT_EQ(editor->camera.get(), before);
    EXPECT_EQ(draftPhoto(editor).settings.sensitivity, 0.7);
}

TEST(PhotoOutline, TypedSizesKeepToTheirRanges) {
    CommandHarness h;
    auto editor = h.open();
    startPhotoOutline(*editor, photo(blank), "blank.png");
    EXPECT_TRUE(draftPhoto(editor).growWithFit);
    EXPECT_EQ(draftPhoto(editor).settings.grow, 0.2);
    // Grow is held between -2 and 10, so 12 becomes 10 and -5 becomes -2. Typing a value also
    // stops it from following the fit.
    for (const auto& [typed, kept] : {std::pair{12.0, 10.0}, {-5.0, -2.0}}) {
        setPhotoGrow(*editor, typed);
        EXPECT_EQ(draftPhoto(editor).settings.grow, kept) << typed;
        EXPECT_FALSE(draftPhoto(editor).growWithFit);
    }
    for (const auto& [typed, kept] : {std::pair{0.1, 0.5}, {250.0, 100.0}}) {
        setPhotoMinSize(*editor, typed);
        EXPECT_EQ(draftPhoto(editor).settings.minSize, kept) << typed;
    }
    // NaN is neither below nor above a bound, so limiting alone would not catch it. The 100 left
    // by the loop's last case has to stay.
    setPhotoMinSize(*editor, NAN);
    EXPECT_EQ(draftPhoto(editor).settings.minSize, 100);
    // Following the fit again takes up its gap; leaving it keeps the grow.
    setPhotoGrowWithFit(*editor, true);
    EXPECT_EQ(draftPhoto(editor).settings.grow, 0.2);
    setPhotoGrowWithFit(*editor, false);
    EXPECT_EQ(draftPhoto(editor).settings.grow, 0.2);
}

TEST(PhotoOutline, ANegativePrinterOffsetLeavesNoGap) {
    CommandHarness h;
    Project project;
    project.fit = FitSettings{-0.3};
    auto editor = h.open(project);
    // An offset of -0.3 gives a gap of 0, not a negative one, and the grow starts from that gap.
    EXPECT_EQ(slideFitGap(*editor), 0);
    startPhotoOutline(*editor, photo(blank), "blank.png");
    EXPECT_EQ(draftPhoto(editor).settings.grow, 0);
}

TEST(PhotoOutline, CancelLeavesNoTraceOfThePhoto) {
    CommandHarness h;
    auto editor = h.open();
    const Project before = editor->project.get();
    startPhotoOutline(*editor, photo(withObject), "keys.png");
    editor->cancelCommand();
    // Regeneration is finished before the comparison, so that a change arriving late would be seen
    // too.
    h.finishRegeneration();
    EXPECT_EQ(editor->project.get(), before);
    EXPECT_FALSE(editor->command.get());
}

} // namespace
} // namespace Quarvel
