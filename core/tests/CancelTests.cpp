// Long generators stop soon after a cancellation through the runner: no result, and nothing they
// keep between runs left half done.
#include "core/tests/LongWork.h"
#include "kernel/modelling/Booleans.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace TolvaCore;

namespace {

// Runs `work` under a cancellation made `after` into it; whether it stopped with Cancelled.
bool stoppedByCancel(const std::function<void()>& work,
                     std::chrono::milliseconds after = std::chrono::milliseconds(30)) {
    TolvaKernel::Cancellation cancel;
    std::thread canceller([&] {
        std::this_thread::sleep_for(after);
        cancel.cancel();
    });
    bool stopped = false;
    try {
        const TolvaKernel::CancellationScope scope(&cancel);
        work();
    } catch (const TolvaKernel::Cancelled&) {
        stopped = true;
    }
    canceller.join();
    return stopped;
}

} // namespace

// Each runs for seconds uncancelled; cancelled 30 ms in, it returns no result. A kernel call
// inside that reports its cancellation as a failure must not make the step fail instead.
TEST(Cancel, EveryLongGeneratorStopsMidway) {
    const auto scratch = std::filesystem::temp_directory_path() / ("quarvel-cancel-" + UUID::random().string());
    std::filesystem::create_directories(scratch);
    for (const auto& generator : LongWork::generators(scratch)) {
        EXPECT_TRUE(stoppedByCancel(generator.run)) << generator.name;
        // A stopped export leaves no file behind, not even the part it had written.
        std::vector<std::filesystem::path> left;
        for (const auto& entry : std::filesystem::directory_iterator(scratch)) left.push_back(entry.path().filename());
        EXPECT_EQ(left, std::vector<std::filesystem::path>{"long-work-source.step"}) << generator.name;
    }
    std::filesystem::remove_all(scratch);
}

// A cancelled run keeps the steps it finished, each beside its own step: the next run reuses the
// cube and builds again from the split, with the result of an uncancelled run.
TEST(Cancel, CancelledRegenerationKeepsOnlyFinishedSteps) {
    Project project = LongWork::bedSplitProject();
    Regenerator regenerator;
    EXPECT_TRUE(stoppedByCancel([&] { regenerator.evaluate(project); }));
    project.features.pop_back();
    const RegenResult again = regenerator.evaluate(project), fresh = Regenerator().evaluate(project);
    EXPECT_EQ(regenerator.lastApplied(), 0);
    EXPECT_EQ(again.status, fresh.status);
    ASSERT_EQ(again.bodies.size(), 1u);
    EXPECT_EQ(again.bodies[0].id, fresh.bodies[0].id);
    EXPECT_DOUBLE_EQ(again.bodies[0].shape->volume(), 600.0 * 600 * 600);
}

// The engine's C interface reports a cancellation as a failure; the kernel's boolean gives it back
// as Cancelled, or a generator without a step around it would hand its caller a failure instead.
TEST(Cancel, KernelBooleanStoppedReportsCancelled) {
    const auto a = TolvaKernel::Kernel::sphere(10, TolvaKernel::Plane::xy());
    const auto b = TolvaKernel::Kernel::box({10, 10, 10}, TolvaKernel::Plane::xy());
    TolvaKernel::Cancellation cancel;
    cancel.cancel();
    const TolvaKernel::CancellationScope scope(&cancel);
    EXPECT_THROW(TolvaKernel::Kernel::boolean(*a, *b, TolvaKernel::BooleanOp::cut), TolvaKernel::Cancelled);
}
