// The engine's booleans on the scanned, sculpted and CAD meshes that the packaged geometry
// library ships with its demos (libcgal-demo), run as the geometry interface runs them, timed
// against its corefinement, and every result checked. The meshes that are closed and consistently
// oriented are each joined with a copy of themselves turned a little and moved (operands
// overlapping everywhere, as a user's copy is), and in pairs of different meshes scaled to one box
// and moved to overlap; each pair gets its union, intersection and difference. A result fails
// where the engine throws, where it is open or ranks below sound, where its volume differs from
// the corefinement's, or where the three volumes break vol(A∪B) + vol(A∩B) = vol(A) + vol(B) or
// vol(A−B) = vol(A) − vol(A∩B). Each time is the median of three runs (one for runs over a
// second); the corefinement is timed on copies of meshes built beforehand, the engine from its own
// input. The engine runs on one core, or with "--all-cores" on all of them (the corefinement runs
// on one either way); any other argument runs only the pairs whose name contains it
// ("bunny+bunny"). The meshes are read from the package at run time. Booleans whose operand passes
// through itself are checked but not compared: the corefinement is not defined there and refuses
// them.
#include "bench/SurfaceMesh.h"
#include "kernel/core/Parallel.h"
#include "kernel/geo/GeoBooleanInternal.h"
#include "kernel/geo/GeoOwned.h"
#include "kernel/geo/engine/EngineInternal.h"
#include "kernel/geo/engine/LadderInternal.h"
#include "kernel/tests/support/MeshFixtures.h"
#include "kernel/tests/support/OffMesh.h"

#include <CGAL/Polygon_mesh_processing/corefinement.h>
#include <CGAL/Polygon_mesh_processing/measure.h>
#include <CGAL/Polygon_mesh_processing/self_intersections.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using namespace TolvaKernel;
using namespace TolvaKernel::geo;

namespace {

using BenchFixtures::surfaceMesh;
using Mesh = BenchFixtures::SurfaceMesh;
namespace PMP = CGAL::Polygon_mesh_processing;

constexpr const char* meshArchive = "/usr/share/doc/libcgal-dev/data.tar.gz";
constexpr std::string_view meshFolder = "data/meshes/";
constexpr size_t tarBlock = 512;

/// Pairs of operands, each run as a union, an intersection and a difference: the self pairs
/// first, pairs of different meshes up to this count.
constexpr size_t pairCount = 88;
/// A self pair's copy is turned by this many radians and moved by this share of the box along
/// each axis: overlapping almost wholly, crossing everywhere.
constexpr double selfTurn = 0.05;
constexpr Vec3 selfShift{0.07, 0.05, 0.03};
/// A pair of different meshes: the second turned further and moved a little more.
constexpr double pairTurn = 0.3;
constexpr Vec3 pairShift{0.15, 0.1, 0.05};
/// A skew axis, so that no face of a copy stays parallel to its original.
constexpr Vec3 turnAxis{1, 2, 3};
/// Volumes that agree within this times the cube of the operands' span agree: far above
/// rounding, far below the volume of the smallest piece a result could wrongly keep or lose.
constexpr double volumeAgreement = 1e-9;
constexpr int timedRuns = 3;
/// A run longer than this is not repeated.
constexpr double longRunMs = 1000;
constexpr double slowRatio = 10;
constexpr size_t worstShown = 5;

constexpr std::pair<BooleanKind, std::string_view> kindNames[] = {
    {BooleanKind::add, "union"}, {BooleanKind::intersect, "intersection"}, {BooleanKind::subtract, "difference"}};

// --- The meshes ---

struct GzClose {
    void operator()(gzFile_s* f) const { gzclose(f); }
};

/// The .off files of the archive's mesh folder by name; absent where the archive cannot be read.
std::optional<std::map<std::string, std::string>> archivedMeshes() {
    std::unique_ptr<gzFile_s, GzClose> gz(gzopen(meshArchive, "rb"));
    if (!gz) return std::nullopt;
    std::map<std::string, std::string> files;
    std::array<char, tarBlock> block{};
    while (gzread(gz.get(), block.data(), tarBlock) == int(tarBlock) && block[0] != '\0') {
        const std::string name(block.data(), strnlen(block.data(), 100));
        uint64_t size = 0; // octal, at offset 124
        for (size_t i = 124; i < 136 && block[i] >= '0' && block[i] <= '7'; ++i)
            size = size * 8 + uint64_t(block[i] - '0');
        const bool regular = block[156] == '0' || block[156] == '\0';
        const bool wanted = regular && name.starts_with(meshFolder) && name.ends_with(".off");
        std::string body;
        for (uint64_t left = (size + tarBlock - 1) / tarBlock * tarBlock; left > 0;) {
            const int n = gzread(gz.get(), block.data(), tarBlock);
            if (n <= 0) return files; // cut short: keep what was whole
            if (wanted) body.append(block.data(), size_t(n));
            left -= uint64_t(n);
        }
        if (wanted) files[name.substr(meshFolder.size())] = body.substr(0, size);
    }
    return files;
}

struct SourceMesh {
    std::string name;
    TaggedMesh mesh; // turned outwards
    Box box;
    double volume = 0;
    /// Whether it passes through itself: the engine takes its positive winding, the corefinement
    /// is not defined there, and its volume is not its solid's.
    bool selfCrossing = false;
};

/// The meshes that are closed and consistently oriented, by name; the others are counted by why.
std::vector<SourceMesh> closedMeshes(const std::map<std::string, std::string>& files) {
    std::vector<SourceMesh> found;
    std::map<std::string, int> refused;
    for (const auto& [file, text] : files) {
        SourceMesh s{file.substr(0, file.size() - 4)};
        try {
            s.mesh = fixtures::readOff(text);
        } catch (const fixtures::OffError& e) {
            ++refused[e.what()];
            continue;
        }
        if (const std::string why = fixtures::problem(s.mesh); !why.empty()) {
            ++refused[why];
            continue;
        }
        s.volume = meshVolume(s.mesh);
        if (s.volume == 0) {
            ++refused["It encloses no volume."];
            continue;
        }
        if (s.volume < 0) {
            for (auto& t : s.mesh.tris) std::swap(t[1], t[2]);
            s.volume = -s.volume;
        }
        s.box = boxOf(s.mesh);
        try {
            s.selfCrossing = PMP::does_self_intersect(surfaceMesh(s.mesh));
        } catch (const std::exception&) {
            s.selfCrossing = true;
        }
        found.push_back(std::move(s));
    }
    std::cout << files.size() << " meshes, " << found.size() << " closed and consistently oriented; passing through"
              << " themselves:";
    for (const SourceMesh& s : found)
        if (s.selfCrossing) std::cout << " " << s.name;
    std::cout << "\nleft out:\n";
    for (const auto& [why, count] : refused) std::cout << std::setw(6) << count << "  " << why << "\n";
    return found;
}

// --- The cases ---

/// Two operands: `a` as it is, `b` scaled about its box's centre, turned about `turnAxis` and
/// placed at a's box's centre moved by `shift` times a's box.
struct Pair {
    const SourceMesh* a;
    const SourceMesh* b;
    double turn = 0;
    Vec3 shift;

    std::string name() const { return a->name + "+" + b->name; }
    double scale() const { return length(a->box.hi - a->box.lo) / length(b->box.hi - b->box.lo); }
    TaggedMesh second() const {
        const Mat3 r = fixtures::rotation(turnAxis, turn);
        const Vec3 from = (b->box.lo + b->box.hi) / 2,
                   to = (a->box.lo + a->box.hi) / 2 + componentwise(shift, a->box.hi - a->box.lo);
        TaggedMesh m = b->mesh;
        for (Vec3& p : m.points) p = r * ((p - from) * scale()) + to;
        m.origin.assign(m.tris.size(), 1);
        return m;
    }
    std::string howToRebuild() const {
        std::ostringstream s;
        s.precision(17);
        s << "A = " << a->name << ".off as read; B = " << b->name << ".off with each point p taken to R·((p − c_B)·"
          << scale() << ") + c_A + (" << shift.x << ", " << shift.y << ", " << shift.z << ")∘size_A, where R turns by "
          << turn << " rad about (1, 2, 3), c is a box's centre and size_A a's box";
        return s.str();
    }
    static Vec3 componentwise(Vec3 u, Vec3 v) { return {u.x * v.x, u.y * v.y, u.z * v.z}; }
};

/// Every mesh with its turned copy, then pairs of different meshes, each mesh with one half the
/// list away (further on each round), up to pairCount.
std::vector<Pair> pairsOf(const std::vector<SourceMesh>& meshes) {
    std::vector<Pair> pairs;
    const size_t n = meshes.size();
    for (size_t i = 0; i < n && pairs.size() < pairCount; ++i)
        pairs.push_back({&meshes[i], &meshes[i], selfTurn, selfShift});
    for (size_t i = 0; n > 1 && pairs.size() < pairCount; ++i) {
        const size_t j = (i % n + n / 2 + i / n) % n;
        if (j != i % n) pairs.push_back({&meshes[i % n], &meshes[j], pairTurn, pairShift});
    }
    return pairs;
}

// --- Timing and checks ---

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

/// The median of up to timedRuns runs of `run` (one where the first is long), in ms.
template <class F>
double medianMs(F&& run) {
    std::vector<double> ms;
    for (int i = 0; i < timedRuns && (ms.empty() || ms[0] < longRunMs); ++i) {
        const auto t0 = Clock::now();
        run();
        ms.push_back(msSince(t0));
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

struct Outcome {
    std::string name;
    size_t trianglesIn = 0;
    std::optional<double> oursMs, cgalMs;
    std::optional<double> oursVolume, cgalVolume;
    std::string state; // the rank, flags and problems of our result, or why it failed
    std::string cgalFailure;
    bool oursSound = false;
    /// Whether the corefinement's time and volume count: not where an operand crosses itself.
    bool compared = true;
};

struct Failure {
    std::string name, what, rebuild;
};

/// First runs refused so far, by the check that refused them (watchFirstRuns).
std::array<std::atomic<uint64_t>, size_t(FirstRunFault::count)> refusedSoFar;

/// Which rung of the ladder gave each of the engine's booleans, and why first runs were refused,
/// over the first run of every case: the interface's unions of meshes with themselves included.
struct LadderTally {
    RungCounts rungs{};
    std::array<uint64_t, size_t(FirstRunFault::count)> refused{};
};

Outcome runOurs(const TaggedMesh& a, const TaggedMesh& b, BooleanKind kind, LadderTally& tally) {
    Outcome o;
    try {
        // Through the geometry interface, as the modelling calls it: operands whose shells
        // overlap or that pass through themselves are made their solids there.
        const GeoMeshIn viewA = fixtures::view(a), viewB = fixtures::view(b);
        const int op = kind == BooleanKind::add ? 0 : kind == BooleanKind::subtract ? 1 : 2;
        MeshOutPtr out;
        ResultRank rank = ResultRank::sound;
        char err[256] = {};
        const RungCounts rungsBefore = rungCounts();
        std::array<uint64_t, size_t(FirstRunFault::count)> refusedBefore{};
        for (size_t k = 0; k < refusedBefore.size(); ++k) refusedBefore[k] = refusedSoFar[k];
        bool counted = false;
        o.oursMs = medianMs([&] {
            out = MeshOutPtr();
            const bool failed = rankedBoolean(&viewA, &viewB, op, out.receive(), err, &rank) != 0;
            if (!std::exchange(counted, true)) {
                const RungCounts rungs = rungCounts();
                for (size_t k = 0; k < rungs.size(); ++k) tally.rungs[k] += rungs[k] - rungsBefore[k];
                for (size_t k = 0; k < refusedBefore.size(); ++k)
                    tally.refused[k] += refusedSoFar[k] - refusedBefore[k];
            }
            if (failed) throw std::runtime_error(err);
        });
        const TaggedMesh result = fixtures::taggedOf(*out);
        o.oursVolume = meshVolume(result);
        const std::string open = fixtures::problem(result);
        o.state = rank == ResultRank::sound ? "sound" : rank == ResultRank::mended ? "mended" : "flawed";
        if (!open.empty()) o.state += ", " + open;
        o.oursSound = rank == ResultRank::sound && open.empty();
    } catch (const std::exception& e) {
        o.state = std::string("threw: ") + e.what();
    }
    return o;
}

void runCgal(Outcome& o, const Mesh& a, const Mesh& b, BooleanKind kind, bool selfCrossing) {
    try {
        Mesh out;
        bool done = true;
        o.cgalMs = medianMs([&] {
            Mesh ca = a, cb = b;
            out = Mesh();
            // Where an operand passes through itself the corefinement is not defined; it is asked
            // to refuse rather than crash.
            const auto np = CGAL::parameters::throw_on_self_intersection(selfCrossing);
            done = kind == BooleanKind::add         ? PMP::corefine_and_compute_union(ca, cb, out, np)
                   : kind == BooleanKind::intersect ? PMP::corefine_and_compute_intersection(ca, cb, out, np)
                                                    : PMP::corefine_and_compute_difference(ca, cb, out, np);
        });
        if (!done) {
            o.cgalMs.reset();
            o.cgalFailure = "refused (non-manifold result)";
        } else {
            o.cgalVolume = PMP::volume(out);
        }
    } catch (const std::exception& e) {
        o.cgalMs.reset();
        o.cgalFailure = std::string("threw: ") + e.what();
    }
}

/// A column of the table: the value, or "-" where there is none (NaN).
std::string cell(double value, int width, int precision) {
    std::ostringstream s;
    s << std::fixed << std::setprecision(precision) << std::setw(width);
    std::isnan(value) ? s << "-" : s << value;
    return s.str();
}

std::string loadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one, five;
    in >> one >> five;
    return one + " (1 min), " + five + " (5 min)";
}

} // namespace

int main(int argc, char** argv) {
    std::string filter;
    bool allCores = false;
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--all-cores")
            allCores = true;
        else
            filter = argv[i];
    }
    const auto files = archivedMeshes();
    if (!files || files->empty()) {
        std::cout << "No meshes to run: " << meshArchive << " (package libcgal-demo) is not installed.\n";
        return 0;
    }
    limitThreads(allCores ? SIZE_MAX : 1);
    watchFirstRuns(
        [](const TaggedMesh&, const TaggedMesh&, BooleanKind, FirstRunFault fault) { ++refusedSoFar[size_t(fault)]; });
    LadderTally tally;
    std::cout << "load average at the start: " << loadAverage() << "\n";
    const std::vector<SourceMesh> meshes = closedMeshes(*files);
    const std::vector<Pair> pairs = pairsOf(meshes);

    std::vector<Outcome> outcomes;
    std::vector<Failure> failures;
    size_t cgalSkipped = 0;
    std::cout << std::fixed << std::left << std::setw(44) << "case" << std::right << std::setw(10) << "tris in"
              << std::setw(11) << "ours ms" << std::setw(11) << "CGAL ms" << std::setw(9) << "ratio"
              << "  result\n";
    for (const Pair& pair : pairs) {
        if (pair.name().find(filter) == std::string::npos) continue;
        const TaggedMesh& a = pair.a->mesh;
        const TaggedMesh b = pair.second();
        const bool selfCrossing = pair.a->selfCrossing || pair.b->selfCrossing;
        std::optional<Mesh> sa, sb;
        std::string cgalRefusal;
        try {
            sa = surfaceMesh(a), sb = surfaceMesh(b);
        } catch (const std::exception& e) {
            cgalRefusal = e.what();
        }
        Box both = pair.a->box;
        both.add(boxOf(b));
        const double span = length(both.hi - both.lo);
        const double tolerance = volumeAgreement * span * span * span;
        auto fail = [&](const std::string& name, const std::string& what) {
            failures.push_back({name, what, pair.howToRebuild()});
        };
        std::map<BooleanKind, std::optional<double>> volumes;
        for (const auto& [kind, word] : kindNames) {
            Outcome o = runOurs(a, b, kind, tally);
            o.name = pair.name() + " " + std::string(word);
            o.trianglesIn = a.tris.size() + b.tris.size();
            if (sa)
                runCgal(o, *sa, *sb, kind, selfCrossing);
            else
                o.cgalFailure = cgalRefusal;
            if (!o.oursSound) fail(o.name, o.state);
            if (o.oursVolume && o.oursSound) volumes[kind] = o.oursVolume;
            if (selfCrossing) {
                ++cgalSkipped; // its volume and time are not compared
                o.compared = false;
                o.state += ", not compared: an operand crosses itself";
            } else if (o.oursVolume && o.cgalVolume && std::abs(*o.oursVolume - *o.cgalVolume) > tolerance) {
                std::ostringstream s;
                s.precision(10);
                s << "volume " << *o.oursVolume << " against the corefinement's " << *o.cgalVolume;
                o.state += ", " + s.str();
                fail(o.name, s.str());
            }
            const double none = std::nan(""),
                         ratio = o.compared ? o.oursMs.value_or(none) / o.cgalMs.value_or(none) : none;
            std::cout << std::left << std::setw(44) << o.name << std::right << std::setw(10) << o.trianglesIn
                      << cell(o.oursMs.value_or(none), 11, 1) << cell(o.cgalMs.value_or(none), 11, 1)
                      << cell(ratio, 9, 2) << "  " << o.state
                      << (o.cgalFailure.empty() ? "" : "; CGAL " + o.cgalFailure) << "\n"
                      << std::flush;
            outcomes.push_back(std::move(o));
        }
        // vol(A∪B) + vol(A∩B) = vol(A) + vol(B), vol(A−B) = vol(A) − vol(A∩B), for solids that do
        // not pass through themselves (where a mesh's volume is its solid's).
        const auto u = volumes[BooleanKind::add], i = volumes[BooleanKind::intersect],
                   d = volumes[BooleanKind::subtract];
        if (!selfCrossing && u && i && d) {
            const double va = pair.a->volume, vb = meshVolume(b);
            std::ostringstream s;
            s.precision(10);
            if (std::abs(*u + *i - va - vb) > tolerance)
                s << "vol(A∪B) + vol(A∩B) = " << *u + *i << " against vol(A) + vol(B) = " << va + vb;
            else if (std::abs(*d - (va - *i)) > tolerance)
                s << "vol(A−B) = " << *d << " against vol(A) − vol(A∩B) = " << va - *i;
            if (!s.str().empty()) fail(pair.name(), s.str());
        }
    }

    std::vector<const Outcome*> timed;
    for (const Outcome& o : outcomes)
        if (o.oursMs && o.cgalMs && o.compared) timed.push_back(&o);
    auto ratio = [](const Outcome* o) { return *o->oursMs / *o->cgalMs; };
    std::sort(timed.begin(), timed.end(), [&](const Outcome* x, const Outcome* y) { return ratio(x) < ratio(y); });
    double logSum = 0;
    for (const Outcome* o : timed) logSum += std::log(ratio(o));
    const size_t ours =
        size_t(std::count_if(outcomes.begin(), outcomes.end(), [](const Outcome& o) { return !o.oursSound; }));
    const size_t threw =
        size_t(std::count_if(outcomes.begin(), outcomes.end(), [](const Outcome& o) { return !o.oursMs; }));
    const size_t cgal = size_t(
        std::count_if(outcomes.begin(), outcomes.end(), [](const Outcome& o) { return !o.cgalFailure.empty(); }));

    std::cout << "\n"
              << outcomes.size() << " booleans on " << meshes.size() << " meshes, ours on "
              << (allCores ? "all cores" : "one core") << "\n";
    if (!timed.empty()) {
        std::cout << std::setprecision(2) << "ours/CGAL over " << timed.size() << " timed: geometric mean "
                  << std::exp(logSum / double(timed.size())) << ", median " << ratio(timed[timed.size() / 2])
                  << ", over " << int(slowRatio) << "x: "
                  << std::count_if(timed.begin(), timed.end(), [&](const Outcome* o) { return ratio(o) > slowRatio; })
                  << "\nworst:\n";
        for (size_t k = 0; k < std::min(worstShown, timed.size()); ++k) {
            const Outcome* o = timed[timed.size() - 1 - k];
            std::cout << "  " << std::setprecision(1) << o->name << ": " << *o->oursMs << " ms against " << *o->cgalMs
                      << " ms (" << ratio(o) << "x)\n";
        }
    }
    std::cout << "ours not sound: " << ours << " (" << threw << " threw); CGAL failed or refused: " << cgal
              << "; not compared (an operand passes through itself): " << cgalSkipped << "\n";
    std::cout << "the engine's booleans by the rung that gave them (the interface's unions of meshes with themselves"
                 " included):\n";
    for (size_t k = 0; k < tally.rungs.size(); ++k)
        if (tally.rungs[k] > 0) std::cout << "  " << rungNames[k] << ": " << tally.rungs[k] << "\n";
    std::cout << "first runs refused, by the check that refused them:\n";
    for (size_t k = 0; k < tally.refused.size(); ++k)
        if (tally.refused[k] > 0) std::cout << "  " << firstRunFaultNames[k] << ": " << tally.refused[k] << "\n";
    std::cout << "failures: " << failures.size() << "\n";
    for (const Failure& f : failures) std::cout << "  " << f.name << ": " << f.what << "\n    " << f.rebuild << "\n";
    std::cout << "load average at the end: " << loadAverage() << "\n";
}
