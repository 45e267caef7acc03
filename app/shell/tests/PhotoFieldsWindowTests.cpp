// The photo outline command's fields in a real window: the photo with its sheet, the line about
// the trace, a slider dragged with the mouse that traces once when let go. The pictures are kept
// in the temporary folder for a look.
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "app/commands/CommandHooks.h"
#include "app/features/PhotoCommand.h"
#include "app/panelviews/CommandPanel.h"
#include "app/panelviews/PanelRowWidgets.h"
#include "app/panelviews/PhotoOutlineFieldsView.h"
#include "app/shell/ProjectWindow.h"
#include "app/shell/QtHost.h"
#include "app/shell/tests/PanelWindow.h"

namespace Quarvel {
namespace {

namespace fs = std::filesystem;
using namespace WindowFixtures;

// Reads a test photo whole, in binary mode so that no byte is changed. A file that cannot be
// opened gives an empty vector and no error, which is why tracePhoto checks for emptiness before
// it starts the command.
std::vector<uint8_t> photo(const std::string& name) {
    // The editor's tests keep the photos.
    std::ifstream in(std::string(QUARVEL_TEST_DATA) + "/../../../tests/data/photo/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The program's window with the hooks it installs at start-up, tracing a photo of one object.
struct PhotoWindow : ::testing::Test, StartUpHooks {
    // The order of these members matters: the services are built on the settings and the window on
    // the services, and they go in reverse. The hooks are a base class, so they are installed
    // before the window is made and put back only after it is gone.
    QtSettings settings;
    ShellServices services{settings};
    std::unique_ptr<ProjectWindow> window;

    PhotoWindow() {
        window = std::make_unique<ProjectWindow>(TolvaCore::Project{}, std::nullopt, services);
        window->resize(1300, 900);
        window->show();
    }

    /// The fields of the photo outline once its first trace is shown.
    PhotoOutlineFieldsView* tracePhoto() {
        const auto bytes = photo("one-object-and-a-speck.png");
        EXPECT_FALSE(bytes.empty());
        Editor& editor = window->editor();
        startPhotoOutline(editor, bytes, "keys.png");
        PhotoOutlineFieldsView* fields = nullptr;
        // The fields are looked up afresh at each poll, because the panel may appear only after
        // the command has started. The wait's own result is not used: fields that never showed
        // come back as null, and the tests assert on that.
        waitFor([&] {
            fields = window->findChild<PhotoOutlineFieldsView*>();
            return fields && fields->isVisible() && !editor.regenerating.get();
        });
        return fields && fields->isVisible() ? fields : nullptr;
    }
};

TEST_F(PhotoWindow, ShowTheSheetAndTraceOnceWhenASliderIsLetGo) {
    Editor& editor = window->editor();
    PhotoOutlineFieldsView* fields = tracePhoto();
    ASSERT_TRUE(fields);
    EXPECT_TRUE(fields->picture()->isVisible());
    EXPECT_FALSE(fields->picture()->pixmap().isNull());
    // Measured in device-independent pixels, so the limit holds on a scaled display too.
    EXPECT_LE(fields->picture()->pixmap().deviceIndependentSize().height(), 150);
    EXPECT_EQ(fields->summary()->text(), "A4 sheet, 1 outline, 1 speck left out");
    const fs::path screens = freshFolder("photo-outline");
    window->grab().save(QString::fromStdString((screens / "photo-outline.png").string()));

    // Dragging the Sensitivity slider back and forth traces once, on release.
    // Each new sensitivity the draft takes is one trace.
    std::vector<double> traced;
    // Notifications that leave the sensitivity alone are skipped: values of 0.5, 0.5, 0.62, 0.62
    // would record only 0.62. The callback holds a reference to `traced` and reads the open
    // command's photo, so it is unsubscribed before the command is cancelled.
    const auto id = editor.command.subscribe([&] {
        const double now = editor.command.get()->photo->settings.sensitivity;
        if (traced.empty() ? now != 0.5 : now != traced.back()) traced.push_back(now);
    });
    QSlider* slider = fields->sensitivity();
    // initFrom fills in only the general widget state. Range and position are set by hand, or the
    // style would work out the handle's place for another value and the press would miss it.
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = Qt::Horizontal;
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.sliderPosition = slider->value();
    option.sliderValue = slider->value();
    const QPoint handle =
        slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider).center();
    QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, handle);
    // The offsets count from the pressed point, not from the last move. The drag ends 10 to the
    // right of its start, so the value let go is above 0.5.
    for (const int dx : {30, -20, 40, 10}) QTest::mouseMove(slider, handle + QPoint(dx, 0));
    EXPECT_TRUE(traced.empty());
    QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, handle + QPoint(10, 0));
    EXPECT_EQ(traced.size(), 1u);
    editor.command.unsubscribe(id);
    const double stored = editor.command.get()->photo->settings.sensitivity;
    EXPECT_GT(stored, 0.5);
    // The sensitivity is kept in whole hundredths, the slider's own steps: 0.57 is position 57.
    EXPECT_EQ(stored, std::round(stored * 100) / 100);
    ASSERT_TRUE(waitFor([&] { return !editor.regenerating.get(); }));
    // Looked up again rather than trusting the pointer from before the new trace.
    fields = window->findChild<PhotoOutlineFieldsView*>();
    ASSERT_TRUE(fields);
    EXPECT_EQ(fields->sensitivity()->value(), int(std::lround(stored * 100)));
    window->grab().save(QString::fromStdString((screens / "photo-outline-traced.png").string()));
    editor.cancelCommand();
}

TEST_F(PhotoWindow, OKAndMakeBinPlacesTheBinBesideTheOutlines) {
    Editor& editor = window->editor();
    PhotoOutlineFieldsView* fields = tracePhoto();
    ASSERT_TRUE(fields);
    // Both start far outside the drawing, so the first point replaces them.
    double maxX = -1e9, minY = 1e9;
    for (const auto& outline : editor.command.get()->photo->traced->outlines)
        for (const auto& p : outline) {
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
        }
    PanelRowWidget* row = fields->row("button:OK and Make Bin…");
    ASSERT_TRUE(row);
    auto* button = row->findChild<QAbstractButton*>();
    ASSERT_TRUE(button);
    QTest::mouseClick(button, Qt::LeftButton);
    // The click closes one command and opens another, so the command may be null or still the
    // photo's while polling; both are ruled out before the library draft is read.
    ASSERT_TRUE(waitFor([&] {
        const auto& open = editor.command.get();
        return open && open->library && !open->library->building && !editor.regenerating.get();
    }));
    const LibraryDraft& draft = *editor.command.get()->library;
    EXPECT_EQ(draft.part.title, "Bin for Outlines");
    // The bin stands 10 right of the outlines' greatest x, rounded to a tenth: 43.27 gives 53.27,
    // then 53.3. Its y is their least y, rounded the same way.
    EXPECT_NEAR(draft.position.x, std::round((maxX + 10) * 10) / 10, 1e-9);
    EXPECT_NEAR(draft.position.y, std::round(minY * 10) / 10, 1e-9);
    ASSERT_TRUE(draft.preview) << draft.error.value_or("");
    EXPECT_EQ(draft.preview->features.back().name, "Place Bin for Outlines");
    ASSERT_EQ(editor.project->features.size(), 1u); // the photo outline was kept first
    EXPECT_EQ(editor.project->features[0].name, "Photo Outline 1");
    window->grab().save(QString::fromStdString((freshFolder("photo-bin") / "photo-bin.png").string()));
    editor.cancelCommand();
}

} // namespace
} // namespace Quarvel
