// The window sessions' program: the real program's start, then the sessions, one window at a time,
// on a display.
#include <QDir>
#include <QWindow>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "app/shell/ProgramStart.h"
#include "app/shell/sessions/TestPlatform.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    const bool chosen = Quarvel::TestPlatform::chosen();
    const std::unique_ptr<QApplication> app = Quarvel::startProgram(argc, argv);
    if (!Quarvel::TestPlatform::ready(chosen)) return 1;
    const int result = RUN_ALL_TESTS();
    // Ends without closing the display: Mesa's software driver can wait for ever on one of its
    // threads while the connection closes, after every test has passed.
    std::fflush(nullptr);
    std::_Exit(result);
}
