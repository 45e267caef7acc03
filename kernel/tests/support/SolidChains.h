#pragma once
// Chains of booleans on turned boxes, prisms and balls. Most solids of a chain sit on one turned
// integer grid, so faces, caps, centres and corners coincide up to the rounding of the turn; the
// rest are turned on their own. Each step checks the union, the intersection and both differences
// of the shape so far with the step's solid, then goes on with one of them. Chains are kept as
// text, one step a line, so a failing one can be replayed exactly.
#include "kernel/tests/support/MeshFixtures.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numeric>
#include <optional>
#include <random>
#include <sstream>
#include <vector>

namespace TolvaKernel::geo::fixtures {

/// One solid of a chain and how the chain goes on with it. The solid is a box (corners lo, hi),
/// a prism (base centre, radius, height, sides) or a ball (centre, radius, slices, stacks) built
/// around the z axis; its coordinates are then cycled `axes` times (x, y, z to z, x, y), turned by
/// `angle` about `axis` and moved by `offset`.
struct SolidStep {
    enum Shape { box, prism, ball };
    BooleanKind op = BooleanKind::add;
    Shape shape = box;
    std::array<double, 6> params{};
    int axes = 0;
    Vec3 axis{0, 0, 1};
    double angle = 0;
    Vec3 offset{};

    TaggedMesh mesh(uint32_t origin) const {
        const auto& p = params;
        TaggedMesh m = shape == box     ? fixtures::box({p[0], p[1], p[2]}, {p[3], p[4], p[5]}, origin)
                       : shape == prism ? cylinder({p[0], p[1], p[2]}, p[3], p[4], int(p[5]), origin)
                                        : sphere({p[0], p[1], p[2]}, p[3], int(p[4]), int(p[5]), origin);
        const Mat3 turn = rotation(axis, angle);
        for (Vec3& q : m.points) {
            for (int k = 0; k < axes; ++k) q = {q.z, q.x, q.y};
            q = turn * q + offset;
        }
        return m;
    }
};

using SolidChain = std::vector<SolidStep>;

/// A chain of `steps` solids: three in four on the chain's grid (integer box corners in 0..4,
/// prism axes through half-integer points, ball centres on integer points, radii and side counts
/// from short lists, so shapes share faces, caps, centres and sides), the rest of any size and
/// turn; one in eight repeats an earlier solid.
inline SolidChain randomSolidChain(std::mt19937& rng, int steps) {
    std::uniform_real_distribution<double> u(-1, 1);
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    auto direction = [&] {
        Vec3 d;
        do d = {u(rng), u(rng), u(rng)};
        while (length(d) < 0.1);
        return d;
    };
    const Vec3 gridAxis = direction(), gridOffset{u(rng), u(rng), u(rng)};
    const double gridAngle = pick(5) == 0 ? 0 : 3 * u(rng); // some chains stay axis-aligned
    const BooleanKind kinds[] = {BooleanKind::add, BooleanKind::subtract, BooleanKind::intersect};
    const int prismSides[] = {6, 8, 12, 16, 24}, slices[] = {8, 12, 16, 24}, stacks[] = {4, 6, 8, 12};
    SolidChain chain;
    for (int step = 0; step < steps; ++step) {
        SolidStep s;
        s.op = step == 0 ? BooleanKind::add : kinds[pick(3)];
        if (step > 0 && pick(8) == 0) {
            const BooleanKind op = s.op;
            s = chain[size_t(pick(step))];
            s.op = op;
            chain.push_back(s);
            continue;
        }
        s.shape = SolidStep::Shape(pick(3));
        if (pick(4) != 0) {
            s.axis = gridAxis, s.angle = gridAngle, s.offset = gridOffset, s.axes = pick(3);
            if (s.shape == SolidStep::box) {
                for (int k = 0; k < 3; ++k) {
                    int lo, hi;
                    do lo = pick(5), hi = pick(5);
                    while (lo == hi);
                    s.params[size_t(k)] = std::min(lo, hi), s.params[size_t(k) + 3] = std::max(lo, hi);
                }
            } else if (s.shape == SolidStep::prism) {
                const int z = pick(4);
                s.params = {0.5 * (2 + pick(5)), 0.5 * (2 + pick(5)),     double(z),
                            0.5 * (1 + pick(3)), double(1 + pick(4 - z)), double(prismSides[pick(5)])};
            } else {
                s.params = {double(1 + pick(3)), double(1 + pick(3)),     double(1 + pick(3)),
                            0.5 * (1 + pick(4)), double(slices[pick(4)]), double(stacks[pick(4)])};
            }
        } else {
            // Built around the origin, turned on its own and moved to a point of the grid's cube.
            s.axis = direction(), s.angle = 3 * u(rng);
            const Mat3 grid = rotation(gridAxis, gridAngle);
            s.offset = grid * Vec3{2 + 1.5 * u(rng), 2 + 1.5 * u(rng), 2 + 1.5 * u(rng)} + gridOffset;
            const double a = 0.65 + 0.5 * u(rng), b = 0.65 + 0.5 * u(rng), c = 0.65 + 0.5 * u(rng);
            if (s.shape == SolidStep::box)
                s.params = {-a, -b, -c, a, b, c};
            else if (s.shape == SolidStep::prism)
                s.params = {0, 0, -b, a, 2 * b, double(8 + pick(33))};
            else
                s.params = {0, 0, 0, a, double(8 + pick(25)), double(4 + pick(13))};
        }
        chain.push_back(s);
    }
    return chain;
}

/// Seeds and length of the quick runs of the main and oracle suites (the stress run takes more).
inline std::vector<unsigned> quickSolidChainSeeds() {
    std::vector<unsigned> seeds(120);
    std::iota(seeds.begin(), seeds.end(), 0u);
    return seeds;
}
inline constexpr int quickSolidChainSteps = 8;

/// What went wrong first in a chain: at which step, which class of fault ("throws", "open",
/// "self-intersection" or "volume") and the details.
struct ChainFailure {
    size_t step = 0;
    std::string kind;
    std::string detail;
    std::string what() const { return "step " + std::to_string(step) + ": " + kind + ": " + detail; }
};

/// How the shape so far goes into a chain's next step: numbered as a caller of the C interface
/// hands its solid in (operand 0, one number per face), or as the engine's results carry it (each
/// triangle its solid's operand and face, as in a tree of unions).
enum class ShapeNumbers { asCaller, kept };

/// The mesh as a caller hands its solid to the C interface: operand 0, one number per face (each
/// operand and face number it carried).
inline TaggedMesh numberedAsOneOperand(TaggedMesh m) {
    std::vector<uint64_t> keys(m.tris.size());
    for (size_t t = 0; t < m.tris.size(); ++t) keys[t] = uint64_t(m.origin[t]) << 32 | m.faceIDs[t];
    std::vector<uint64_t> distinct = keys;
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    for (size_t t = 0; t < m.tris.size(); ++t)
        m.faceIDs[t] = uint32_t(std::lower_bound(distinct.begin(), distinct.end(), keys[t]) - distinct.begin()),
        m.origin[t] = 0;
    return m;
}

/// Replays a chain; at each step the union, the intersection and both differences of the shape
/// so far and the step's solid must be closed and index-manifold, must pass `selfIntersection`
/// (which names a fault, or gives "") when given, and their volumes must add up (union +
/// intersection = both operands, each difference = its first operand - intersection) to a
/// tolerance fitting rounding. The chain is placed in `frame`; volumes and self-intersections are
/// judged in the shapes' own units (`selfIntersection` is given the length of one of them), since
/// a result scaled with its operands is no less sound. Returns the first failure, if any.
inline std::optional<ChainFailure>
solidChainFailure(const SolidChain& chain,
                  const std::function<std::string(const TaggedMesh&, double unit)>& selfIntersection = {},
                  ShapeNumbers numbers = ShapeNumbers::asCaller, const Frame& frame = {}) {
    TaggedMesh shape;
    double volume = 0;
    for (size_t step = 0; step < chain.size(); ++step) {
        const SolidStep& s = chain[step];
        if (numbers == ShapeNumbers::asCaller) shape = numberedAsOneOperand(std::move(shape));
        const TaggedMesh solid = frame(s.mesh(1));
        struct Result {
            const char* name;
            const TaggedMesh* a;
            const TaggedMesh* b;
            BooleanKind kind;
            TaggedMesh mesh;
            double volume;
        };
        Result results[] = {{"union", &shape, &solid, BooleanKind::add, {}, 0},
                            {"intersection", &shape, &solid, BooleanKind::intersect, {}, 0},
                            {"difference", &shape, &solid, BooleanKind::subtract, {}, 0},
                            {"reversed difference", &solid, &shape, BooleanKind::subtract, {}, 0}};
        for (Result& r : results) {
            auto fail = [&](const char* kind, const std::string& detail) {
                return ChainFailure{step, kind, std::string(r.name) + ": " + detail};
            };
            try {
                r.mesh = booleanMeshes(*r.a, *r.b, r.kind);
            } catch (const std::exception& e) {
                return fail("throws", e.what());
            }
            if (const std::string p = problem(r.mesh); !p.empty()) return fail("open", p);
            if (selfIntersection)
                if (const std::string x = selfIntersection(r.mesh, frame.scale); !x.empty())
                    return fail("self-intersection", x);
            r.volume = frame.volume(r.mesh);
        }
        const double vs = volume, vt = frame.volume(solid), vu = results[0].volume, vi = results[1].volume;
        const double tol = 1e-9 * (vs + vt) + 1e-12;
        auto off = [&](const char* what, double got, double expected) -> std::optional<ChainFailure> {
            if (std::fabs(got - expected) <= tol) return std::nullopt;
            std::ostringstream d;
            d.precision(12);
            d << what << " " << got << " instead of " << expected;
            return ChainFailure{step, "volume", d.str()};
        };
        if (auto f = off("union + intersection", vu + vi, vs + vt)) return f;
        if (auto f = off("difference", results[2].volume, vs - vi)) return f;
        if (auto f = off("reversed difference", results[3].volume, vt - vi)) return f;
        if (auto f = off("intersection larger than an operand", vi, std::min({vi, vs, vt}))) return f;
        for (const Result& r : results) {
            if (auto f = off((r.name + std::string(" of negative volume")).c_str(), std::min(r.volume, 0.0), 0))
                return f;
            if (auto f = off((r.name + std::string(" known volume")).c_str(), frame.knownVolume(r.mesh), r.volume))
                return f;
        }
        const size_t next = s.op == BooleanKind::add ? 0 : s.op == BooleanKind::intersect ? 1 : 2;
        shape = std::move(results[next].mesh);
        volume = results[next].volume;
    }
    return std::nullopt;
}

/// "union|difference|intersection box|prism|ball p0..p5 axes n turn ax ay az angle move ox oy oz"
/// per step; numbers written to round-trip exactly.
inline void writeSolidChain(const std::filesystem::path& path, const SolidChain& chain) {
    std::ofstream out(path);
    out.precision(17);
    for (const SolidStep& s : chain) {
        out << (s.op == BooleanKind::add        ? "union"
                : s.op == BooleanKind::subtract ? "difference"
                                                : "intersection")
            << ' '
            << (s.shape == SolidStep::box     ? "box"
                : s.shape == SolidStep::prism ? "prism"
                                              : "ball");
        for (double p : s.params) out << ' ' << p;
        out << " axes " << s.axes << " turn " << s.axis.x << ' ' << s.axis.y << ' ' << s.axis.z << ' ' << s.angle
            << " move " << s.offset.x << ' ' << s.offset.y << ' ' << s.offset.z << '\n';
    }
}

inline SolidChain readSolidChain(const std::filesystem::path& path) {
    std::ifstream in(path);
    SolidChain chain;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string op, shape, axesWord, turnWord, moveWord;
        SolidStep s;
        words >> op >> shape;
        for (double& p : s.params) words >> p;
        words >> axesWord >> s.axes >> turnWord >> s.axis.x >> s.axis.y >> s.axis.z >> s.angle >> moveWord >>
            s.offset.x >> s.offset.y >> s.offset.z;
        if (!words) continue;
        s.op = op == "union" ? BooleanKind::add : op == "difference" ? BooleanKind::subtract : BooleanKind::intersect;
        s.shape = shape == "box" ? SolidStep::box : shape == "prism" ? SolidStep::prism : SolidStep::ball;
        chain.push_back(s);
    }
    return chain;
}

} // namespace TolvaKernel::geo::fixtures
