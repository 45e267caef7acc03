#include "app/shell/ProgramStart.h"

#include <QSurfaceFormat>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

#include "app/shell/InstalledHooks.h"

namespace Quarvel {

namespace {

constexpr int glMajor = 3, glMinor = 3;
constexpr int depthBits = 24;
constexpr int multisamples = 4;
// How long a start waits for a display that refuses it: a virtual display resets in far less.
constexpr std::chrono::milliseconds displayPatience(5000);
constexpr std::chrono::milliseconds displayRetry(100);

// A connection to the display, once it takes one; none after `patience`.
xcb_connection_t* waitForDisplay(std::chrono::milliseconds patience) {
    for (auto waited = std::chrono::milliseconds(0);; waited += displayRetry) {
        xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection) == 0) return connection;
        xcb_disconnect(connection);
        if (waited >= patience) return nullptr;
        std::this_thread::sleep_for(displayRetry);
    }
}

QtMessageHandler previousHandler = nullptr;

// Qt's last word where no platform could start, which would end the process with SIGABRT.
void endWithoutPlatform(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type != QtFatalMsg) return previousHandler(type, context, message);
    std::fprintf(stderr, "Quarvel: No display could be reached, so no window can be shown.\n");
    std::_Exit(1);
}

} // namespace

std::unique_ptr<QApplication> makeApplication(int& argc, char** argv, std::chrono::milliseconds patience) {
    // Qt gives up at its first refused connection. Ours is kept until Qt has its own: were it the
    // display's last client, closing it could reset the display under Qt.
    xcb_connection_t* display = qEnvironmentVariableIsEmpty("DISPLAY") ? nullptr : waitForDisplay(patience);
    previousHandler = qInstallMessageHandler(endWithoutPlatform);
    auto app = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(previousHandler);
    if (display) xcb_disconnect(display);
    return app;
}

std::unique_ptr<QApplication> startProgram(int& argc, char** argv) {
    // Before the application: every view's context takes this format.
    QSurfaceFormat format;
    format.setVersion(glMajor, glMinor);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setDepthBufferSize(depthBits);
    format.setSamples(multisamples);
    QSurfaceFormat::setDefaultFormat(format);

    auto app = makeApplication(argc, argv, displayPatience);
    QApplication::setOrganizationName(QStringLiteral("Quarvel"));
    QApplication::setApplicationName(QStringLiteral("Quarvel"));
    QApplication::setDesktopFileName(QStringLiteral("quarvel"));
    installCommandHooks();
    return app;
}

} // namespace Quarvel
