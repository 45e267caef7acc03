// The program: one window per open project, projects named on the command line opened at start.
#include <QApplication>
#include <QMessageBox>

#include <cstdio>

#include "app/shell/ProgramStart.h"
#include "app/shell/QtHost.h"
#include "app/shell/Shell.h"

int main(int argc, char** argv) {
    using namespace Quarvel;
    const std::unique_ptr<QApplication> app = startProgram(argc, argv);
    QtSettings settings;
    Shell shell(ShellServices{settings});
    const QStringList paths = QApplication::arguments().mid(1);
    QStringList failures;
    for (const QString& path : paths) {
        QString failure;
        if (shell.openPath(path, failure)) continue;
        std::fprintf(stderr, "Quarvel: %s\n", qUtf8Printable(failure));
        failures.append(failure);
    }
    if (paths.isEmpty()) shell.newWindow();
    // A start that opened nothing ends here, never as a process without a window.
    if (shell.windows().isEmpty()) return 1;
    if (!failures.isEmpty())
        QMessageBox::warning(shell.windows().front(), QObject::tr("The project could not be opened"),
                             failures.join(QLatin1Char('\n')));
    return QApplication::exec();
}
