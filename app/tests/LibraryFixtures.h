#pragma once
// The editor with the part library's commands installed, a small part, and a way to let a part's
// build end.
#include <gtest/gtest.h>

#include "app/commands/CommandHooks.h"
#include "app/scripts/ScriptHooks.h"
#include "app/tests/CommandFixtures.h"
#include "core/script/PartLibrary.h"

namespace Quarvel::Fixtures {

inline const char* blockScript = "# Block: a plain block.\nw = 20  # Width (10 to 80)\nbox w, 10, 5 on xy at (0, 0)\n";

inline TolvaCore::LibraryPart block(std::string id = "block") {
    return TolvaCore::LibraryPart{std::move(id), "Block", TolvaCore::LibraryPart::Group::home, "cube", {}, blockScript};
}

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
