#pragma once
// The editor with the part library's commands installed, and a way to let a part's build end.
#include <gtest/gtest.h>

#include "app/commands/CommandHooks.h"
#include "app/scripts/ScriptHooks.h"
#include "app/tests/CommandFixtures.h"

namespace Quarvel::Fixtures {

struct LibraryHarness : CommandHarness {
    LibraryHarness() { installScriptHooks(commandHooks()); }

    const LibraryDraft& draft(const Editor& editor) { return *editor.command.get()->library; }

    /// Lets the build under way end, with the regenerations it hands over and asks for.
    void finishBuild(Editor& editor) {
        while (editor.command.get() && editor.command.get()->library && editor.command.get()->library->building) {
            finishRegeneration();
            if (!editor.command.get()->library->building) break;
            ASSERT_TRUE(loop.waitForPosted(std::chrono::seconds(20)));
            loop.runPosted();
        }
        finishRegeneration();
    }
};

} // namespace Quarvel::Fixtures
