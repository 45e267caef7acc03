#include "app/shell/ProgramStart.h"

#include <QSurfaceFormat>

#include "app/shell/InstalledHooks.h"

namespace Quarvel {

namespace {

constexpr int glMajor = 3, glMinor = 3;
constexpr int depthBits = 24;
constexpr int multisamples = 4;

} // namespace

std::unique_ptr<QApplication> startProgram(int& argc, char** argv) {
    // Before the application: every view's context takes this format.
    QSurfaceFormat format;
    format.setVersion(glMajor, glMinor);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setDepthBufferSize(depthBits);
    format.setSamples(multisamples);
    QSurfaceFormat::setDefaultFormat(format);

    auto app = std::make_unique<QApplication>(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Quarvel"));
    QApplication::setApplicationName(QStringLiteral("Quarvel"));
    QApplication::setDesktopFileName(QStringLiteral("quarvel"));
    installCommandHooks();
    return app;
}

} // namespace Quarvel
