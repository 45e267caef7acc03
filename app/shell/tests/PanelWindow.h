#pragma once
// The real project window as the command panel tests drive it: shown, active and built, its
// panel's controls found by the names a screen reader gives them.
#include <QTest>

#include <optional>

#include <gtest/gtest.h>

#include "app/commands/CommandHooks.h"
#include "app/panelviews/CommandPanel.h"
#include "app/shell/InstalledHooks.h"
#include "app/shell/ProjectWindow.h"
#include "app/shell/QtHost.h"
#include "app/shell/Viewport.h"
#include "app/shell/tests/WindowFixtures.h"

namespace Quarvel::WindowFixtures {

/// The command hooks the program installs at start-up, while this lives; the tests after find
/// them as the program has them before start-up.
struct StartUpHooks {
    StartUpHooks() { installCommandHooks(); }
    ~StartUpHooks() { commandHooks() = CommandHooks::defaults(); }
    StartUpHooks(const StartUpHooks&) = delete;
    StartUpHooks& operator=(const StartUpHooks&) = delete;
};

struct PanelWindow {
    QtSettings settings;
    ShellServices services{settings};
    ProjectWindow window;

    /// Shown at `size` (the window's own without one) once the project's first build is done.
    explicit PanelWindow(TolvaCore::Project project = {}, std::optional<QSize> size = std::nullopt)
        : window(std::move(project), std::nullopt, services) {
        if (size) window.resize(*size);
        window.show();
        EXPECT_TRUE(waitUntilActive(window));
        EXPECT_TRUE(waitFor([&] { return !editor().regenerating.get(); }));
    }
    Editor& editor() { return window.editor(); }
    CommandPanel* panel() { return window.viewport().findChild<CommandPanel*>(); }
    /// The panel's shown control of that name, or none.
    template <class Control>
    Control* control(const QString& name) {
        for (Control* c : panel()->findChildren<Control*>())
            if (c->accessibleName() == name && c->isVisible()) return c;
        return nullptr;
    }
};

} // namespace Quarvel::WindowFixtures
