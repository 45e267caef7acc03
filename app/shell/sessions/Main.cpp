// The window sessions' program: the real program's start, then the sessions, one window at a time,
// on a display.
#include <QDir>
#include <QWindow>

#include <gtest/gtest.h>

#include "app/shell/ProgramStart.h"
#include "app/shell/sessions/TestPlatform.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    const bool chosen = Quarvel::TestPlatform::chosen();
    const std::unique_ptr<QApplication> app = Quarvel::startProgram(argc, argv);
    if (!Quarvel::TestPlatform::ready(chosen)) return 1;
    Quarvel::TestPlatform::end(RUN_ALL_TESTS());
}
