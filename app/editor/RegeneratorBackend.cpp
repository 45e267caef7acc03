#include "app/editor/RegeneratorBackend.h"

namespace Quarvel {

RegeneratorBackend::RegeneratorBackend() : worker_([this] { work(); }) {}

RegeneratorBackend::~RegeneratorBackend() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        jobs_.clear();
    }
    wake_.notify_one();
    worker_.join();
}

void RegeneratorBackend::run(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

TolvaCore::RegenResult RegeneratorBackend::evaluate(const TolvaCore::Project& project) {
    return regenerator_.evaluate(project);
}

void RegeneratorBackend::work() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
            if (stopping_) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // No exception leaves the worker: a job that throws is dropped, and the editor's own jobs
        // catch their failures to report them.
        try {
            job();
        } catch (...) {}
    }
}

} // namespace Quarvel
