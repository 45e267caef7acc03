// Booleans of meshes handed in as files that once took minutes, read from the hostile findings
// beside the source tree (../shared/hostile-findings/slow-boolean; a row is skipped where they are
// absent): a shell with a fan of 969 triangles around one point and eleven small shells, with a
// shell of two fans of 1,929; each passes through itself by a fold. Rows: union, difference and
// intersection of the two, and the union of the first with a copy of itself moved a little; on one
// core (threads:1) and on all (threads:0). Each boolean meets the meshes as new to the engine, as
// a program opening them does: the engine forgets the meshes it searched before each one.
#include "kernel/core/Parallel.h"
#include "kernel/geo/GeoBooleanInternal.h"
#include "kernel/geo/GeoOwned.h"
#include "kernel/geo/engine/Shells.h"
#include "kernel/tests/support/MeshFixtures.h"
#include "kernel/tests/support/ObjMesh.h"

#include <benchmark/benchmark.h>

#include <filesystem>

using namespace TolvaKernel;
using namespace TolvaKernel::geo;
using namespace TolvaKernel::geo::fixtures;

namespace {

std::optional<TaggedMesh> twin(const char* side) {
    return readObjFile(std::filesystem::path(QUARVEL_SOURCE_DIR) / ".." / "shared" / "hostile-findings" /
                       "slow-boolean" / (std::string("twin-") + side + ".obj"));
}

// op: 0 union, 1 difference, 2 intersection of the two files; 3 the left's union with its moved copy.
void twinBoolean(benchmark::State& state) {
    const int op = int(state.range(0));
    limitThreads(state.range(1) == 0 ? SIZE_MAX : size_t(state.range(1)));
    const std::optional<TaggedMesh> left = twin("left"), right = op == 3 ? left : twin("right");
    if (!left || !right) return state.SkipWithError("The meshes are not beside the source tree");
    TaggedMesh other = *right;
    if (op == 3)
        for (Vec3& p : other.points) p += Vec3{0.5, 0.25, 0.125};
    other.origin.assign(other.tris.size(), 1);
    const GeoMeshIn a = view(*left), b = view(other);
    size_t tris = 0;
    ResultRank rank = ResultRank::sound;
    for (auto _ : state) {
        forgetUncrossed();
        MeshOutPtr out;
        char err[256] = {};
        if (rankedBoolean(&a, &b, op == 3 ? 0 : op, out.receive(), err, &rank) != 0) return state.SkipWithError(err);
        tris = out->triCount;
    }
    state.counters["result_triangles"] = double(tris);
    state.counters["rank"] = double(rank);
}
BENCHMARK(twinBoolean)
    ->ArgNames({"op", "threads"})
    ->ArgsProduct({{0, 1, 2, 3}, {1, 0}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
