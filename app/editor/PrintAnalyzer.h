#pragma once
// Where the editor's print checks and exports run, away from the main thread.
#include <functional>
#include <map>
#include <vector>

#include "core/print/PrintCheck.h"

namespace Quarvel {

class PrintAnalyzer {
public:
    virtual ~PrintAnalyzer() = default;

    /// Runs `job` away from the main thread. Callable from the main thread.
    virtual void run(std::function<void()> job) = 0;
    /// Checks the bodies; called only from inside a job. May throw.
    virtual TolvaCore::PrintReport analyze(const std::vector<TolvaCore::PrintCheck::CheckedBody>& bodies,
                                           const std::map<TolvaCore::UUID, TolvaKernel::ShapeRef>& shapes,
                                           const TolvaCore::PrintSettings& settings, int maxSamples) = 0;
};

} // namespace Quarvel
