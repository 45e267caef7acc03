#pragma once
// Where the editor's regenerations run: one worker thread that evaluates projects in turn.
#include <functional>

#include "core/document/Project.h"
#include "core/regen/RegenResult.h"

namespace Quarvel {

class RegenBackend {
public:
    virtual ~RegenBackend() = default;

    /// Runs `job` on the backend's one worker thread, after every job handed over before it.
    /// Callable from the main thread.
    virtual void run(std::function<void()> job) = 0;
    /// Rebuilds a project; called only from inside a job. May throw.
    virtual TolvaCore::RegenResult evaluate(const TolvaCore::Project& project) = 0;
};

} // namespace Quarvel
