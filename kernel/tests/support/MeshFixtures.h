#pragma once
// Closed test meshes (boxes, cylinders, spheres) and checks of boolean results, shared by the
// kernel tests, the oracle tests, the benchmarks and the fuzz target.
#include "kernel/core/Parallel.h"
#include "kernel/geo/TolvaGeo.h"
#include "kernel/geo/engine/LadderInternal.h"
#include "kernel/geo/engine/MeshBoolean.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iomanip>
#include <iostream>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

namespace TolvaKernel::geo::fixtures {

inline TaggedMesh box(Vec3 lo, Vec3 hi, uint32_t origin = 0) {
    TaggedMesh m;
    for (int i = 0; i < 8; ++i) m.points.push_back({i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z});
    m.tris = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
              {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
    m.origin.assign(12, origin);
    for (uint32_t f = 0; f < 12; ++f) m.faceIDs.push_back(f / 2);
    return m;
}

/// A prism of `n` sides around the z axis through `base`, from base.z to base.z + height.
inline TaggedMesh cylinder(Vec3 base, double radius, double height, int n, uint32_t origin = 0) {
    TaggedMesh m;
    for (int k = 0; k < 2; ++k)
        for (int i = 0; i < n; ++i) {
            const double a = 2 * std::numbers::pi * i / n;
            m.points.push_back(base + Vec3{radius * std::cos(a), radius * std::sin(a), k * height});
        }
    m.points.push_back(base);
    m.points.push_back(base + Vec3{0, 0, height});
    const uint32_t c0 = 2 * n, c1 = 2 * n + 1, un = uint32_t(n);
    for (uint32_t i = 0; i < un; ++i) {
        const uint32_t j = (i + 1) % un;
        m.tris.push_back({c0, j, i});
        m.faceIDs.push_back(0);
        m.tris.push_back({c1, un + i, un + j});
        m.faceIDs.push_back(1);
        m.tris.push_back({i, j, un + j});
        m.tris.push_back({i, un + j, un + i});
        m.faceIDs.push_back(2), m.faceIDs.push_back(2);
    }
    m.origin.assign(m.tris.size(), origin);
    return m;
}

/// A latitude-longitude sphere with `slices` around and `stacks` from pole to pole.
inline TaggedMesh sphere(Vec3 centre, double radius, int slices, int stacks, uint32_t origin = 0) {
    TaggedMesh m;
    m.points.push_back(centre + Vec3{0, 0, -radius});
    for (int s = 1; s < stacks; ++s) {
        const double phi = std::numbers::pi * s / stacks - std::numbers::pi / 2;
        for (int i = 0; i < slices; ++i) {
            const double a = 2 * std::numbers::pi * i / slices;
            m.points.push_back(centre + Vec3{radius * std::cos(phi) * std::cos(a), radius * std::cos(phi) * std::sin(a),
                                             radius * std::sin(phi)});
        }
    }
    m.points.push_back(centre + Vec3{0, 0, radius});
    const uint32_t top = uint32_t(m.points.size() - 1), ns = uint32_t(slices);
    auto ring = [&](int s, uint32_t i) { return 1 + uint32_t(s - 1) * ns + i % ns; };
    for (uint32_t i = 0; i < ns; ++i) {
        m.tris.push_back({0, ring(1, i + 1), ring(1, i)});
        m.tris.push_back({top, ring(stacks - 1, i), ring(stacks - 1, i + 1)});
        for (int s = 1; s + 1 < stacks; ++s) {
            m.tris.push_back({ring(s, i), ring(s, i + 1), ring(s + 1, i + 1)});
            m.tris.push_back({ring(s, i), ring(s + 1, i + 1), ring(s + 1, i)});
        }
    }
    m.origin.assign(m.tris.size(), origin);
    m.faceIDs.assign(m.tris.size(), 0);
    return m;
}

/// A torus around the z axis through `centre`: `ring` segments around the axis, `tube` around
/// the tube of radius `minor` whose centre line has radius `major`.
inline TaggedMesh torus(Vec3 centre, double major, double minor, int ring, int tube, uint32_t origin = 0) {
    TaggedMesh m;
    for (int i = 0; i < ring; ++i)
        for (int j = 0; j < tube; ++j) {
            const double a = 2 * std::numbers::pi * i / ring, b = 2 * std::numbers::pi * j / tube;
            const double w = major + minor * std::cos(b);
            m.points.push_back(centre + Vec3{w * std::cos(a), w * std::sin(a), minor * std::sin(b)});
        }
    auto at = [&](int i, int j) { return uint32_t((i % ring) * tube + j % tube); };
    for (int i = 0; i < ring; ++i)
        for (int j = 0; j < tube; ++j) {
            m.tris.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
            m.tris.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
        }
    m.origin.assign(m.tris.size(), origin);
    m.faceIDs.assign(m.tris.size(), 0);
    return m;
}

/// A ramp winding `turns` times around the z axis, rising `pitch` a turn: a slab between radii
/// `inner` and `outer`, `thickness` high, with `segments` steps a turn.
inline TaggedMesh ramp(double inner, double outer, double thickness, double pitch, int turns, int segments,
                       uint32_t origin = 0) {
    TaggedMesh m;
    const int steps = turns * segments;
    for (int i = 0; i <= steps; ++i) {
        const double a = 2 * std::numbers::pi * i / segments, z = pitch * i / segments;
        const Vec3 u{std::cos(a), std::sin(a), 0};
        for (const Vec3& p : {u * inner + Vec3{0, 0, z}, u * outer + Vec3{0, 0, z},
                              u * outer + Vec3{0, 0, z + thickness}, u * inner + Vec3{0, 0, z + thickness}})
            m.points.push_back(p);
    }
    auto at = [](int i, int k) { return uint32_t(4 * i + k % 4); };
    for (int i = 0; i < steps; ++i)
        for (int k = 0; k < 4; ++k) {
            m.tris.push_back({at(i, k), at(i, k + 1), at(i + 1, k + 1)});
            m.tris.push_back({at(i, k), at(i + 1, k + 1), at(i + 1, k)});
        }
    m.tris.push_back({at(0, 3), at(0, 2), at(0, 1)}), m.tris.push_back({at(0, 3), at(0, 1), at(0, 0)});
    m.tris.push_back({at(steps, 0), at(steps, 1), at(steps, 2)}),
        m.tris.push_back({at(steps, 0), at(steps, 2), at(steps, 3)});
    if (meshVolume(m) < 0)
        for (auto& t : m.tris) std::swap(t[1], t[2]);
    m.origin.assign(m.tris.size(), origin);
    m.faceIDs.assign(m.tris.size(), 0);
    return m;
}

inline TaggedMesh transformed(TaggedMesh m, const Mat3& linear, Vec3 offset) {
    for (auto& p : m.points) p = linear * p + offset;
    m.knownVolume.reset();
    return m;
}

inline Mat3 rotation(Vec3 axis, double angle) {
    const Vec3 k = normalize(axis);
    const double c = std::cos(angle), s = std::sin(angle);
    auto col = [&](Vec3 e) { return e * c + cross(k, e) * s + k * (dot(k, e) * (1 - c)); };
    return {{col({1, 0, 0}), col({0, 1, 0}), col({0, 0, 1})}};
}

inline GeoMeshIn view(const TaggedMesh& m) {
    static_assert(sizeof(Vec3) == 3 * sizeof(double));
    return {reinterpret_cast<const double*>(m.points.data()), uint32_t(m.points.size()),
            reinterpret_cast<const uint32_t*>(m.tris.data()), uint32_t(m.tris.size()), m.faceIDs.data()};
}

/// A mesh the geo_ interface handed out, with its tags.
inline TaggedMesh taggedOf(const GeoMeshOut& out) {
    TaggedMesh r;
    for (uint32_t i = 0; i < out.vertCount; ++i)
        r.points.push_back({out.xyz[3 * i], out.xyz[3 * i + 1], out.xyz[3 * i + 2]});
    for (uint32_t t = 0; t < out.triCount; ++t) {
        r.tris.push_back({out.tris[3 * t], out.tris[3 * t + 1], out.tris[3 * t + 2]});
        r.origin.push_back(out.origin[t]), r.faceIDs.push_back(out.faceIDs[t]);
    }
    return r;
}

/// Empty when the mesh is closed, oriented and index-manifold, else the reason.
inline std::string problem(const TaggedMesh& m) {
    const GeoMeshIn in = view(m);
    char err[256] = {};
    if (geo_check(&in, err) != 0) return err;
    if (m.origin.size() != m.tris.size() || m.faceIDs.size() != m.tris.size()) return "tags missing";
    return {};
}

/// The meshes of a mesh pair file: "# ..." comment lines, then per mesh "mesh <points>
/// <triangles>", one "x y z" line per point and one "i j k" line per triangle; mesh i is operand i.
inline std::vector<TaggedMesh> readMeshes(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::vector<TaggedMesh> meshes;
    for (std::string word; in >> word;) {
        if (word[0] == '#') {
            std::getline(in, word);
            continue;
        }
        size_t points = 0, tris = 0;
        in >> points >> tris;
        TaggedMesh m;
        m.points.resize(points);
        for (Vec3& p : m.points) in >> p.x >> p.y >> p.z;
        m.tris.resize(tris);
        for (auto& t : m.tris) in >> t[0] >> t[1] >> t[2];
        m.origin.assign(tris, uint32_t(meshes.size()));
        m.faceIDs.assign(tris, 0);
        meshes.push_back(std::move(m));
    }
    return meshes;
}

/// A whole-number setting of the stress runs from the environment, or `fallback` when unset.
inline int stressSetting(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v ? std::atoi(v) : fallback;
}

/// Runs `failure(seed)` for each seed of a stress run: QUARVEL_STRESS_COUNT of them (default
/// `count`) from QUARVEL_STRESS_FIRST (default 0) on, on QUARVEL_STRESS_THREADS threads (default
/// 1) through the kernel's runner; each tells what went wrong with its seed, or "". A seed whose
/// check throws is a failure too, and the others go on. Returns the failures in seed order, so
/// that a run reads the same however many threads it had.
inline std::vector<std::string> stressFailures(int count, const std::function<std::string(int seed)>& failure) {
    const int first = stressSetting("QUARVEL_STRESS_FIRST", 0);
    std::vector<std::string> found(size_t(std::max(0, stressSetting("QUARVEL_STRESS_COUNT", count))));
    parallelFor(found.size(), size_t(std::max(1, stressSetting("QUARVEL_STRESS_THREADS", 1))), [&](size_t i) {
        const int seed = first + int(i);
        try {
            found[i] = failure(seed);
        } catch (const std::exception& e) {
            found[i] = "seed " + std::to_string(seed) + " threw: " + e.what();
        }
    });
    std::erase(found, std::string());
    return found;
}

/// Where a stress run places its shapes: with QUARVEL_STRESS_FRAME "moved" they are moved by
/// (1000, 1000, 1000), with "large" scaled by 1000, with "small" by 0.001. A point's rounding grows
/// with its distance from the origin, so each frame meets other near ties.
struct Frame {
    double scale = 1;
    Vec3 offset{};
    Vec3 operator()(const Vec3& p) const { return p * scale + offset; }
    TaggedMesh operator()(TaggedMesh m) const {
        for (Vec3& p : m.points) p = (*this)(p);
        m.knownVolume.reset();
        return m;
    }
    /// A closed mesh's volume in the shapes' own units.
    double volume(const TaggedMesh& m) const { return meshVolume(m) / (scale * scale * scale); }
    /// The volume the mesh carries (volumeOf) in the shapes' own units.
    double knownVolume(const TaggedMesh& m) const { return volumeOf(m) / (scale * scale * scale); }
};

/// The frame of that name ("moved", "large", "small"); the shapes as built for any other.
inline Frame frameNamed(std::string_view name) {
    if (name == "moved") return {1, {1000, 1000, 1000}};
    if (name == "large") return {1000, {}};
    if (name == "small") return {0.001, {}};
    return {};
}

inline Frame stressFrame() {
    const char* v = std::getenv("QUARVEL_STRESS_FRAME");
    return frameNamed(v ? v : "");
}

/// While it lives, counts the booleans whose first run is refused by the check that refused it,
/// and prints the counts at its end. Where QUARVEL_STRESS_FIRST_RUNS names a folder, it writes
/// the operands of each there as a mesh pair file (see readMeshes), first_run_<n>.txt, its first
/// line naming the boolean and the check; n counts them as met, so a run on several threads
/// numbers the same files differently from run to run.
class RefusedFirstRuns {
public:
    RefusedFirstRuns() {
        const char* folder = std::getenv("QUARVEL_STRESS_FIRST_RUNS");
        watchFirstRuns([this, dir = std::filesystem::path(folder ? folder : "")](
                           const TaggedMesh& a, const TaggedMesh& b, BooleanKind kind, FirstRunFault fault) {
            const size_t n = refused++;
            ++counts[size_t(fault)];
            if (dir.empty()) return;
            std::ofstream out(dir / ("first_run_" + std::to_string(n) + ".txt"));
            out.precision(17);
            out << "# "
                << (kind == BooleanKind::add        ? "union"
                    : kind == BooleanKind::subtract ? "difference"
                                                    : "intersection")
                << ", first run refused: " << firstRunFaultNames[size_t(fault)] << "\n";
            for (const TaggedMesh* m : {&a, &b}) {
                out << "mesh " << m->points.size() << ' ' << m->tris.size() << '\n';
                for (const Vec3& p : m->points) out << p.x << ' ' << p.y << ' ' << p.z << '\n';
                for (const auto& t : m->tris) out << t[0] << ' ' << t[1] << ' ' << t[2] << '\n';
            }
        });
    }
    RefusedFirstRuns(const RefusedFirstRuns&) = delete;
    RefusedFirstRuns& operator=(const RefusedFirstRuns&) = delete;
    ~RefusedFirstRuns() {
        watchFirstRuns({});
        std::cout << "first runs refused: " << refused << "\n";
        for (size_t i = 0; i < counts.size(); ++i)
            if (counts[i] != 0)
                std::cout << std::setw(20) << firstRunFaultNames[i] << std::setw(10) << counts[i] << "\n";
    }

private:
    size_t refused = 0;
    std::array<size_t, size_t(FirstRunFault::count)> counts{};
};

/// Prints how many booleans each rung of the ladder gave since `before` was taken, and their share.
inline void printRungTable(const RungCounts& before) {
    const RungCounts now = rungCounts();
    uint64_t total = 0;
    for (size_t i = 0; i < now.size(); ++i) total += now[i] - before[i];
    std::cout << "booleans: " << total << "\n" << std::fixed << std::setprecision(3);
    for (size_t i = 0; i < now.size(); ++i)
        if (now[i] != before[i])
            std::cout << std::setw(20) << rungNames[i] << std::setw(10) << now[i] - before[i] << std::setw(9)
                      << 100.0 * double(now[i] - before[i]) / double(total) << " %\n";
}

} // namespace TolvaKernel::geo::fixtures
