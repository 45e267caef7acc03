// The program: one window per open project, projects named on the command line opened at start.
#include <QApplication>

#include "app/shell/ProgramStart.h"
#include "app/shell/QtHost.h"
#include "app/shell/Shell.h"

int main(int argc, char** argv) {
    using namespace Quarvel;
    const std::unique_ptr<QApplication> app = startProgram(argc, argv);
    QtSettings settings;
    Shell shell(ShellServices{settings});
    // A start that opened nothing ends here, never as a process without a window.
    if (!shell.openAtStart(QApplication::arguments().mid(1))) return 1;
    return QApplication::exec();
}
