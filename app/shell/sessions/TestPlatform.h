#pragma once
// The window test programs' platform: the display, or the one QT_QPA_PLATFORM names. Without a
// display they end with a sentence, rather than show their windows nowhere.
#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>

namespace Quarvel::TestPlatform {

/// Before the application: whether QT_QPA_PLATFORM names the platform. Where it does not, the
/// display is asked for, with the offscreen platform behind it only so that a display Qt cannot
/// reach is told apart by the application rather than ending the process.
inline bool chosen() {
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) return true;
    qputenv("QT_QPA_PLATFORM", "xcb;offscreen");
    return false;
}

/// After: whether the tests can run on the platform the application has; where not, says so.
inline bool ready(bool chosen) {
    if (chosen || QGuiApplication::platformName() == QLatin1String("xcb")) return true;
    const QByteArray display = qgetenv("DISPLAY");
    const QByteArray none = display.isEmpty() ? QByteArray("DISPLAY names none") : "none answered at “" + display + "”";
    std::fprintf(stderr,
                 "The window tests need a display, and %s: run them under xvfb-run, or name a platform in "
                 "QT_QPA_PLATFORM.\n",
                 none.constData());
    return false;
}

/// Ends the test program with `result` without closing the display: Mesa's software driver can
/// wait for ever on one of its threads while the connection closes, after every test has passed.
[[noreturn]] inline void end(int result) {
    std::fflush(nullptr);
    std::_Exit(result);
}

} // namespace Quarvel::TestPlatform
