// A package as the window meets it: what the user put into it outlives Ctrl+S, an attachment that is
// there but cannot be read is named with the reason, and an opened project's attachments are held
// once however many copies of the project the window keeps.
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "app/editor/Editor.h"
#include "app/shell/ProjectWindow.h"
#include "app/shell/QtHost.h"
#include "app/shell/tests/WindowFixtures.h"

namespace Quarvel {
namespace {

namespace fs = std::filesystem;
using namespace WindowFixtures;

const fs::path data = QUARVEL_TEST_DATA;
const TolvaCore::UUID cylinder = *TolvaCore::UUID::fromString("0C1E3C2A-6B7D-4F0E-9A51-3E2B8D4C7A10");
const TolvaCore::UUID cyl = *TolvaCore::UUID::fromString("7F4A2D91-1C3B-4E8A-B6D2-5A9C0E7F3B24");

struct Services {
    QtSettings settings;
    ShellServices shell{settings};
};

// The user's package: notes and a reference picture beside the project, a STEP attachment, and
// where the second STEP step's file goes, a link the reader does not follow.
fs::path keepPackage(const std::string& name) {
    const fs::path package = freshFolder(name) / "Keep.quarvel";
    fs::copy(data / "Keep.quarvel", package, fs::copy_options::recursive);
    fs::create_symlink(data / "cylinder.step", package / "maps" / "cyl.step");
    return package;
}

// The window of `package`, shown, once its first regeneration has been applied.
std::unique_ptr<ProjectWindow> shownWindow(const fs::path& package, Services& s) {
    QString failure;
    std::unique_ptr<ProjectWindow> window(
        ProjectWindow::open(QString::fromStdString(package.string()), s.shell, failure));
    EXPECT_TRUE(window) << failure.toStdString();
    if (!window) return window;
    window->show();
    EXPECT_TRUE(waitFor([&] { return !window->editor().regenerating.get(); }));
    return window;
}

// Every entry below `folder` with its bytes, or where a link points.
std::map<std::string, std::string> contentsBelow(const fs::path& folder) {
    std::map<std::string, std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = entry.path().lexically_relative(folder).string();
        if (entry.is_symlink()) {
            found[name] = "-> " + fs::read_symlink(entry.path()).string();
        } else if (entry.is_regular_file()) {
            std::ifstream in(entry.path(), std::ios::binary);
            found[name] = {std::istreambuf_iterator<char>(in), {}};
        } else {
            found[name] = "folder";
        }
    }
    return found;
}

} // namespace

TEST(ProjectWindow, CtrlSKeepsWhatTheUserPutInThePackage) {
    Services s;
    const fs::path package = keepPackage("keep");
    std::unique_ptr<ProjectWindow> window = shownWindow(package, s);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->editor().status(cylinder), TolvaCore::FeatureStatus::ok());
    EXPECT_EQ(window->editor().status(cyl),
              TolvaCore::FeatureStatus::failed("The STEP file “cyl.step” could not be read: it is a symbolic link, "
                                               "and links in a package are not followed."));
    std::map<std::string, std::string> before = contentsBelow(package);
    before.erase("project.json");
    ASSERT_TRUE(waitUntilActive(*window));
    QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier);
    std::map<std::string, std::string> after = contentsBelow(package);
    after.erase("project.json");
    EXPECT_EQ(after, before);
    EXPECT_FALSE(window->isWindowModified());
}

// The window, its editor, the project as shown and the regeneration each hold a copy of the
// project: the attachments' bytes are one between them.
TEST(ProjectWindow, AnOpenedProjectHoldsEachAttachmentOnce) {
    Services s;
    std::unique_ptr<ProjectWindow> window = shownWindow(keepPackage("once"), s);
    ASSERT_TRUE(window);
    const auto bytesOf = [](const TolvaCore::Project& project) {
        return project.attachments.at("cylinder.step").data();
    };
    const uint8_t* held = bytesOf(window->document());
    EXPECT_EQ(bytesOf(*window->editor().project), held);
    EXPECT_EQ(bytesOf(window->editor().projectWithDraft()), held);
}

} // namespace Quarvel
