#pragma once
// The window's regenerator behind the editor's backend interface: one worker thread that runs
// the editor's jobs in turn and evaluates them on one `Regenerator`, whose per-step cache carries
// from one run to the next.
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "app/editor/RegenBackend.h"
#include "core/regen/Regenerator.h"

namespace Quarvel {

class RegeneratorBackend final : public RegenBackend {
public:
    RegeneratorBackend();
    /// Finishes the job under way; jobs still waiting are dropped.
    ~RegeneratorBackend() override;

    void run(std::function<void()> job) override;
    TolvaCore::RegenResult evaluate(const TolvaCore::Project& project) override;

private:
    void work();

    TolvaCore::Regenerator regenerator_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::thread worker_;
};

} // namespace Quarvel
