#pragma once
// The editor's regenerations and print checks on threads of their own, for the window to hand
// to its editor.
#include "app/editor/PrintAnalyzer.h"
#include "app/editor/RegenBackend.h"
#include "app/editor/WorkerThread.h"
#include "core/regen/Regenerator.h"

namespace Quarvel {

/// Runs the editor's jobs in turn on one `Regenerator`, whose per-step cache carries from one run
/// to the next.
class RegeneratorBackend final : public RegenBackend {
public:
    void run(std::function<void()> job) override { worker_.run(std::move(job)); }
    TolvaCore::RegenResult evaluate(const TolvaCore::Project& project) override {
        return regenerator_.evaluate(project);
    }

private:
    TolvaCore::Regenerator regenerator_;
    // Last, so that it stops before the regenerator goes.
    WorkerThread worker_;
};

/// The print check.
class PrintCheckAnalyzer final : public PrintAnalyzer {
public:
    void run(std::function<void()> job) override { worker_.run(std::move(job)); }
    TolvaCore::PrintReport analyze(const std::vector<TolvaCore::PrintCheck::CheckedBody>& bodies,
                                   const std::map<TolvaCore::UUID, TolvaKernel::ShapeRef>& shapes,
                                   const TolvaCore::PrintSettings& settings, int maxSamples) override {
        return TolvaCore::PrintCheck::analyze(bodies, shapes, settings, maxSamples);
    }

private:
    WorkerThread worker_;
};

} // namespace Quarvel
