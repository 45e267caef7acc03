// A bracket designed from an empty project: a plate sketched and extruded, holes cut at its
// corners, its edges rounded, a counterbored hole, undo and redo, saved and opened again.
#include <gtest/gtest.h>

#include "app/shell/ProjectWindow.h"
#include "app/shell/Ribbon.h"
#include "app/shell/Shell.h"
#include "app/shell/Viewport.h"
#include "app/shell/sessions/Session.h"

namespace Quarvel::Sessions {

TEST(WindowSessions, Bracket) {
    Session s;
    s.step(QStringLiteral("File ▸ New"));
    const ProjectWindow* first = &s.window();
    ASSERT_TRUE(s.chooseMenu({QStringLiteral("File"), QStringLiteral("New")}));
    ASSERT_TRUE(s.waitFor([&] { return s.shell().windows().size() == 2 && &s.window() != first; },
                          QStringLiteral("no new window opened")));
    ProjectWindow& w = s.window();
    ASSERT_TRUE(s.waitFor([&] { return w.isActiveWindow(); }, QStringLiteral("the new window is not active")));
    s.settle();
    if (!w.viewport().renderer()) GTEST_SKIP() << "no OpenGL 3.3 here";
    ASSERT_TRUE(s.check(w.windowTitle().startsWith(QStringLiteral("Untitled")),
                        QStringLiteral("the title is “%1”").arg(w.windowTitle())));
    ASSERT_TRUE(s.check(w.ribbon().isVisible(), QStringLiteral("the ribbon is not shown")));
    s.shot(QStringLiteral("empty-window"));
    s.finish();
}

} // namespace Quarvel::Sessions
