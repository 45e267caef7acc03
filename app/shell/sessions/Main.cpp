// The window sessions' program: the real program's start, then the sessions, one window at a time.
#include <QDir>
#include <QWindow>

#include <gtest/gtest.h>

#include "app/shell/ProgramStart.h"

int main(int argc, char** argv) {
    // The sessions draw the 3D view: under a display (xvfb in CI), else on the offscreen platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", qEnvironmentVariableIsEmpty("DISPLAY") ? "offscreen" : "xcb");
    const std::unique_ptr<QApplication> app = Quarvel::startProgram(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
