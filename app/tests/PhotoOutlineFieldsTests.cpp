/*
 * Checks what the photo panel's fields show for a draft and what they pass on to the editor. The
 * fields are made from an editor and a draft, which is either filled in by hand or taken from a
 * command started on a real image. They go on showing the draft they were made from, so a setting
 * they have sent must be read from the open command.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "app/features/PhotoCommand.h"
#include "app/panels/PhotoOutlineFields.h"
#include "app/tests/CommandFixtures.h"

namespace Quarvel {
namespace {

using namespace CommandTests;

TEST(PhotoOutlineFields, TheSummaryCountsOutlinesAndSpecks) {
    CommandHarness h;
    auto editor = h.open();
    struct Case {
        PhotoOutline::Paper paper;
        size_t outlines;
        int dropped;
        const char* line;
    };
    // One takes the singular, while zero and more take the plural. With nothing dropped, the part
    // about specks is left out altogether.
    const Case cases[] = {{PhotoOutline::Paper::a4, 1, 1, "A4 sheet, 1 outline, 1 speck left out"},
                          {PhotoOutline::Paper::letter, 3, 2, "Letter sheet, 3 outlines, 2 specks left out"},
                          {PhotoOutline::Paper::a4, 0, 0, "A4 sheet, 0 outlines"}};
    for (const Case& c : cases) {
        PhotoDraft photo;
        // The outlines are default-made, as the summary needs only how many there are.
        photo.traced =
            PhotoOutline::Traced{c.paper, {210, 297}, std::vector<PhotoOutline::Outline>(c.outlines), c.dropped};
        EXPECT_EQ(PhotoOutlineFields(*editor, photo).summary(), c.line);
    }
    // A draft without a trace has no summary at all, which differs from a trace with 0 outlines.
    EXPECT_EQ(PhotoOutlineFields(*editor, PhotoDraft{}).summary(), std::nullopt);
}

TEST(PhotoOutlineFields, ThePaperShownIsTheChosenOneElseTheGuess) {
    CommandHarness h;
    auto editor = h.open();
    PhotoDraft photo;
    photo.sheet.guess = PhotoOutline::Paper::letter;
    EXPECT_EQ(PhotoOutlineFields(*editor, photo).paper(), PhotoOutline::Paper::letter);
    // The guess is still letter at this point, so the result shows that the choice wins over it.
    photo.settings.paper = PhotoOutline::Paper::a4;
    EXPECT_EQ(PhotoOutlineFields(*editor, photo).paper(), PhotoOutline::Paper::a4);
}

TEST(PhotoOutlineFields, ASliderTracesOnceWhenLetGo) {
    std::ifstream in(std::string(QUARVEL_TEST_DATA) + "/photo/one-object-and-a-speck.png", std::ios::binary);
    const std::vector<uint8_t> image{std::istreambuf_iterator<char>(in), {}};
    CommandHarness h;
    auto editor = h.open();
    startPhotoOutline(*editor, image, "keys.png");
    int traces = 0;
    // Subscribed after the start, so that only notifications caused by the slider are counted.
    editor->command.subscribe([&] { ++traces; });
    PhotoOutlineFields fields(*editor, *editor->command.get()->photo);
    // Dragging changes just the value held in the fields. The last position, 0.6749, is rounded to
    // two decimals and gives 0.67.
    for (const double at : {0.2, 0.914, 0.333, 0.6749}) fields.slideSensitivity(at);
    EXPECT_EQ(fields.sensitivity(), 0.67);
    EXPECT_EQ(traces, 0);
    fields.releaseSensitivity();
    // The counter counts notifications of the command rather than traces as such, so the check
    // asks for more than none instead of exactly one.
    EXPECT_GT(traces, 0);
    EXPECT_EQ(editor->command.get()->photo->settings.sensitivity, 0.67);
    EXPECT_EQ(fields.sensitivity(), 0.5); // back to the copy the fields were made from
    const int after = traces;
    fields.releaseSmoothing(); // never dragged
    EXPECT_EQ(traces, after);
}

TEST(PhotoOutlineFields, MakeBinWaitsForOutlines) {
    std::ifstream in(std::string(QUARVEL_TEST_DATA) + "/photo/blank-sheet.png", std::ios::binary);
    CommandHarness h;
    auto editor = h.open();
    startPhotoOutline(*editor, {std::istreambuf_iterator<char>(in), {}}, "blank.png");
    PhotoOutlineFields fields(*editor, *editor->command.get()->photo);
    // The blank sheet is traced but yields no outlines, and a bin needs at least one.
    EXPECT_FALSE(fields.canMakeBin());
    EXPECT_TRUE(fields.growEditable() == !editor->command.get()->photo->growWithFit);
}

} // namespace
} // namespace Quarvel
