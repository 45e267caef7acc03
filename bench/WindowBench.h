#pragma once
// The application and services of the benchmarks that open project windows.
#include <QApplication>

#include "app/shell/InstalledHooks.h"
#include "app/shell/ProjectWindow.h"
#include "app/shell/QtHost.h"

namespace Quarvel::BenchFixtures {

/// One application for every run, never released, with the command hooks installed, as in the
/// program.
inline ShellServices shellServices() {
    static int argc = 1;
    static char name[] = "QuarvelBench";
    static char* argv[] = {name, nullptr};
    [[maybe_unused]] static auto* app = [] {
        auto* made = new QApplication(argc, argv);
        QCoreApplication::setOrganizationName(QStringLiteral("QuarvelBench"));
        installCommandHooks();
        return made;
    }();
    static QtSettings settings;
    return {settings};
}

} // namespace Quarvel::BenchFixtures
