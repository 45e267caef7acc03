// The photo outline command's fields in a real window: the photo with its sheet, the line about
// the trace, a slider dragged with the mouse that traces once when let go. The pictures are kept
// in the temporary folder for a look.
#include <QApplication>
#include <QLabel>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "app/commands/CommandHooks.h"
#include "app/features/PhotoCommand.h"
#include "app/panelviews/CommandPanel.h"
#include "app/panelviews/PanelRowWidgets.h"
#include "app/panelviews/PhotoOutlineFieldsView.h"
#include "app/shell/InstalledHooks.h"
#include "app/shell/ProjectWindow.h"
#include "app/shell/QtHost.h"
#include "app/shell/tests/WindowFixtures.h"

namespace Quarvel {
namespace {

namespace fs = std::filesystem;
using namespace WindowFixtures;

std::vector<uint8_t> photo(const std::string& name) {
    // The editor's tests keep the photos.
    std::ifstream in(std::string(QUARVEL_TEST_DATA) + "/../../../tests/data/photo/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(PhotoOutlineFields, ShowTheSheetAndTraceOnceWhenASliderIsLetGo) {
    installCommandHooks();
    // The tests after this one find the hooks as the program has them before start-up.
    struct Defaults {
        ~Defaults() { commandHooks() = CommandHooks::defaults(); }
    } defaults;
    QtSettings settings;
    ShellServices services{settings};
    ProjectWindow window(TolvaCore::Project{}, std::nullopt, services);
    window.resize(1300, 900);
    window.show();
    Editor& editor = window.editor();
    const auto bytes = photo("one-object-and-a-speck.png");
    ASSERT_FALSE(bytes.empty());
    startPhotoOutline(editor, bytes, "keys.png");
    PhotoOutlineFieldsView* fields = nullptr;
    ASSERT_TRUE(waitFor([&] {
        fields = window.findChild<PhotoOutlineFieldsView*>();
        return fields && fields->isVisible() && !editor.regenerating.get();
    }));
    EXPECT_TRUE(fields->picture()->isVisible());
    EXPECT_FALSE(fields->picture()->pixmap().isNull());
    EXPECT_LE(fields->picture()->pixmap().deviceIndependentSize().height(), 150);
    EXPECT_EQ(fields->summary()->text(), "A4 sheet, 1 outline, 1 speck left out");
    const fs::path screens = freshFolder("photo-outline");
    window.grab().save(QString::fromStdString((screens / "photo-outline.png").string()));

    // Dragging the Sensitivity slider back and forth traces once, on release.
    // Each new sensitivity the draft takes is one trace.
    std::vector<double> traced;
    const auto id = editor.command.subscribe([&] {
        const double now = editor.command.get()->photo->settings.sensitivity;
        if (traced.empty() ? now != 0.5 : now != traced.back()) traced.push_back(now);
    });
    QSlider* slider = fields->sensitivity();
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
    for (const int dx : {30, -20, 40, 10}) QTest::mouseMove(slider, handle + QPoint(dx, 0));
    EXPECT_TRUE(traced.empty());
    QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, handle + QPoint(10, 0));
    EXPECT_EQ(traced.size(), 1u);
    editor.command.unsubscribe(id);
    const double stored = editor.command.get()->photo->settings.sensitivity;
    EXPECT_GT(stored, 0.5);
    EXPECT_EQ(stored, std::round(stored * 100) / 100);
    ASSERT_TRUE(waitFor([&] { return !editor.regenerating.get(); }));
    fields = window.findChild<PhotoOutlineFieldsView*>();
    ASSERT_TRUE(fields);
    EXPECT_EQ(fields->sensitivity()->value(), int(std::lround(stored * 100)));
    window.grab().save(QString::fromStdString((screens / "photo-outline-traced.png").string()));
    editor.cancelCommand();
}

} // namespace
} // namespace Quarvel
