// Booleans on threads: the result does not depend on how many threads there are, a cancelled
// boolean stops with the cancellation, and an allocation that fails on a worker of the batch union
// comes back as a failure with a sentence instead of ending the process; the vertex normals a
// worker failed to work out are worked out again at the next ask.
#include "kernel/geo/engine/Motion.h"
#include "kernel/tests/support/MeshFixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <numeric>
#include <thread>

using namespace TolvaKernel;
using namespace TolvaKernel::geo;
using namespace TolvaKernel::geo::fixtures;

namespace {

// Allocation failure on demand: once armed, the allocations made on threads other than the one
// that armed it count down, and the one that finds the count at zero fails.
std::atomic<long> allocationsBeforeFailure{-1};
std::atomic<std::thread::id> armingThread;

void* allocate(std::size_t size) {
    if (allocationsBeforeFailure.load(std::memory_order_relaxed) >= 0 &&
        std::this_thread::get_id() != armingThread.load(std::memory_order_relaxed) &&
        allocationsBeforeFailure.fetch_sub(1) == 0)
        throw std::bad_alloc();
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

} // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

TEST(GeoBooleanThreads, ResultIsTheSameOnOneThreadAndOnAll) {
    if (hardwareThreads() < 2) GTEST_SKIP() << "no worker threads on one core";
    // Offset balls: large enough that every phase spreads over threads, the work on triangles
    // and the search trees over them are cut into several ranges, and the collapses along their
    // crease go in stretches side by side. A ball drilled in eight places far apart at once: its
    // clean-up runs in regions side by side.
    TaggedMesh drills;
    for (int i = 0; i < 8; ++i)
        drills.append(cylinder({i % 2 ? 0.45 : -0.45, i / 2 % 2 ? 0.45 : -0.45, i < 4 ? 0.4 : -1.4}, 0.12, 1, 32, 1));
    const struct {
        const char* name;
        TaggedMesh a, b;
    } cases[] = {
        {"offset balls", sphere({0, 0, 0}, 1, 192, 96), sphere({0.3, 0.2, 0.1}, 1, 192, 96, 1)},
        {"drilled ball", sphere({0, 0, 0}, 1, 192, 96), drills},
    };
    const size_t cores = hardwareThreads();
    for (const auto& c : cases)
        for (const BooleanKind kind : {BooleanKind::add, BooleanKind::subtract, BooleanKind::intersect}) {
            limitThreads(1);
            const TaggedMesh one = booleanMeshes(c.a, c.b, kind);
            limitThreads(cores);
            const TaggedMesh all = booleanMeshes(c.a, c.b, kind);
            EXPECT_EQ(one.points, all.points) << c.name << ' ' << int(kind);
            EXPECT_EQ(one.tris, all.tris) << c.name << ' ' << int(kind);
            EXPECT_EQ(one.origin, all.origin) << c.name << ' ' << int(kind);
            EXPECT_EQ(one.faceIDs, all.faceIDs) << c.name << ' ' << int(kind);
        }
}

// The batch union's blocks and the sets within them depend on the meshes alone.
TEST(GeoBooleanThreads, BatchUnionIsTheSameOnOneThreadAndOnAll) {
    if (hardwareThreads() < 2) GTEST_SKIP() << "no worker threads on one core";
    std::vector<TaggedMesh> grid;
    for (int i = 0; i < 216; ++i) {
        const Vec3 at{double(i % 6), double(i / 6 % 6), double(i / 36)};
        grid.push_back(box(at, at + Vec3{1.3, 1.2, 1.1}, uint32_t(i)));
    }
    const size_t cores = hardwareThreads();
    limitThreads(1);
    const TaggedMesh one = unionMeshes(grid);
    limitThreads(cores);
    const TaggedMesh all = unionMeshes(grid);
    EXPECT_EQ(one.points, all.points);
    EXPECT_EQ(one.tris, all.tris);
    EXPECT_EQ(one.origin, all.origin);
}

TEST(GeoBooleanThreads, CancelledBooleanStopsWithTheCancellation) {
    const TaggedMesh a = sphere({0, 0, 0}, 1, 256, 128), b = sphere({0.3, 0.2, 0.1}, 1, 256, 128, 1);
    Cancellation before;
    before.cancel();
    EXPECT_THROW(booleanMeshes(a, b, BooleanKind::add, &before), Cancelled);

    // Cancelled while it runs: it stops at the next check, between phases or chunks of the
    // crossing search (the bound is far above that, so a busy machine does not fail the test).
    Cancellation during;
    std::atomic<bool> cancelled{false};
    std::chrono::steady_clock::time_point asked;
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        asked = std::chrono::steady_clock::now();
        during.cancel();
    });
    try {
        booleanMeshes(a, b, BooleanKind::add, &during);
    } catch (const Cancelled&) {
        cancelled = true;
    }
    const auto returned = std::chrono::steady_clock::now();
    canceller.join();
    ASSERT_TRUE(cancelled) << "the boolean ran to its end";
    EXPECT_LT(returned - asked, std::chrono::seconds(2));

    std::vector<TaggedMesh> row;
    for (int i = 0; i < 8; ++i) row.push_back(box({0.5 * i, 0, 0}, {0.5 * i + 1, 1, 1}, uint32_t(i)));
    EXPECT_THROW(unionMeshes(row, &before), Cancelled);
}

TEST(GeoBooleanThreads, AllocationFailureOnAWorkerIsReported) {
    if (hardwareThreads() < 2) GTEST_SKIP() << "no worker threads on one core";
    // Long enough that its blocks of neighbours are joined on workers.
    std::vector<TaggedMesh> row;
    for (int i = 0; i < 256; ++i) row.push_back(box({0.5 * i, 0, 0}, {0.5 * i + 1, 1, 1}));
    std::vector<GeoMeshIn> views;
    for (const auto& b : row) views.push_back(view(b));
    GeoMeshOut* out = nullptr;
    char err[256] = {};
    armingThread = std::this_thread::get_id();
    allocationsBeforeFailure = 50;
    const int status = geo_union_all(views.data(), uint32_t(views.size()), &out, err);
    const bool failed = allocationsBeforeFailure.exchange(-1) < 0;
    ASSERT_TRUE(failed) << "no worker allocated";
    EXPECT_EQ(status, 1);
    EXPECT_EQ(out, nullptr);
    EXPECT_STREQ(err, "There was not enough memory for the operation");
}

// The motion a worker ran out of memory working out is worked out at the next ask as it would have
// been: the first try must leave what it reads as it was.
TEST(GeoBooleanThreads, MotionIsWorkedOutAgainAfterAnAllocationFailure) {
    const TaggedMesh ball = sphere({0, 0, 0}, 1, 16, 8);
    std::vector<uint32_t> region(ball.points.size());
    std::iota(region.begin(), region.end(), 0u);
    const std::vector<bool> outside(region.size(), false);
    const Vec3 expected = Motion(ball, region, outside, region)(0);
    const Motion motion(ball, region, outside, region);
    armingThread = std::this_thread::get_id();
    allocationsBeforeFailure = 1;
    bool threw = false;
    std::thread([&] {
        try {
            motion(0);
        } catch (const std::bad_alloc&) {
            threw = true;
        }
    }).join();
    allocationsBeforeFailure = -1;
    ASSERT_TRUE(threw) << "the first try did not run out of memory";
    EXPECT_EQ(motion(0), expected);
}

} // namespace
