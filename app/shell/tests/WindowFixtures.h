#pragma once
// What the window tests share: a fresh folder for files and pictures, and waiting on the event loop.
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QLocale>
#include <QTest>
#include <QThread>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace Quarvel::WindowFixtures {

/// The temporary folder of this test process's own, so that two runs at once keep apart.
inline std::filesystem::path processFolder() {
    return std::filesystem::temp_directory_path() / ("quarvel-tests-" + std::to_string(::getpid()));
}

/// An empty folder named after the test's subject, in the process's own folder.
inline std::filesystem::path freshFolder(const std::string& name) {
    const std::filesystem::path dir = processFolder() / ("quarvel-shell-" + name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

/// Runs a test in `locale` and puts the default back afterwards.
struct LocaleScope {
    explicit LocaleScope(const QLocale& locale) { QLocale::setDefault(locale); }
    ~LocaleScope() { QLocale::setDefault(QLocale::c()); }
};

/// Runs the event loop until `done` or a few seconds have passed.
template <class Done>
bool waitFor(Done done) {
    for (int i = 0; i < 500 && !done(); ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(10);
    }
    return done();
}

/// Runs the event loop until `window` is the active window, the one the keyboard types into. Test
/// processes may share one display without a window manager, where the window that asked last
/// holds the keyboard: while another holds it, this one asks again.
inline bool waitUntilActive(QWidget& window) {
    return waitFor([&] {
        if (!window.isActiveWindow()) window.activateWindow();
        return window.isActiveWindow();
    });
}

/// Runs the event loop until `widget` has the keyboard, asking for its window again while another
/// holds it.
inline bool waitForKeyboard(QWidget& widget) {
    return waitFor([&] {
        if (!widget.isActiveWindow()) widget.window()->activateWindow();
        return widget.hasFocus();
    });
}

/// Types into a field as the user does: click, select all, type, then the finishing key.
inline void typeInto(QLineEdit& field, const QString& text, Qt::Key finish = Qt::Key_Return) {
    QTest::mouseClick(&field, Qt::LeftButton);
    field.setFocus(Qt::MouseFocusReason);
    QTest::keyClick(&field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(&field, text);
    QTest::keyClick(&field, finish);
}

/// Pixels of the picture near a colour, per channel within `tolerance`.
inline int pixelsNear(const QImage& image, const QColor& color, int tolerance) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor p = image.pixelColor(x, y);
            if (std::abs(p.red() - color.red()) <= tolerance && std::abs(p.green() - color.green()) <= tolerance &&
                std::abs(p.blue() - color.blue()) <= tolerance)
                ++count;
        }
    return count;
}

} // namespace Quarvel::WindowFixtures
