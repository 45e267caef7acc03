#include "kernel/geo/GeoOwned.h"
#include "kernel/geo/Triangulator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using TolvaKernel::Vec2;
using namespace TolvaKernel::geo;

namespace {

using Loops = std::vector<std::vector<Vec2>>;

struct Result {
    int status = 1;
    std::string error;
    std::vector<uint32_t> tris;
};

Result triangulate(const Loops& loops) {
    std::vector<double> xy;
    std::vector<uint32_t> offsets{0};
    for (const auto& loop : loops) {
        for (Vec2 p : loop) xy.insert(xy.end(), {p.x, p.y});
        offsets.push_back(uint32_t(xy.size() / 2));
    }
    Result r;
    TrianglesPtr tris;
    uint32_t count = 0;
    char err[256] = {};
    r.status = geo_triangulate(xy.data(), offsets.data(), uint32_t(loops.size()), tris.receive(), &count, err, -1);
    r.error = err;
    if (r.status == 0) {
        EXPECT_NE(tris, nullptr);
        r.tris.assign(tris.get(), tris.get() + 3 * size_t(count));
    }
    return r;
}

double orient(Vec2 a, Vec2 b, Vec2 c) { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); }

double loopArea(const std::vector<Vec2>& loop) {
    double sum = 0;
    for (size_t i = 0; i < loop.size(); ++i) sum += orient({0, 0}, loop[i], loop[(i + 1) % loop.size()]);
    return sum / 2;
}

Loops rect(double x0, double y0, double x1, double y1, bool clockwise = false) {
    std::vector<Vec2> r{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    if (clockwise) std::reverse(r.begin(), r.end());
    return {r};
}

Loops operator+(Loops a, const Loops& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

/// The precision the triangulator derives from the points: 1e-12 of their largest coordinate.
double precisionOf(const Loops& loops) {
    double scale = 0;
    for (const auto& loop : loops)
        for (Vec2 p : loop) scale = std::max({scale, std::abs(p.x), std::abs(p.y)});
    return 1e-12 * scale;
}

double perimeter(const std::vector<Vec2>& loop) {
    double sum = 0;
    for (size_t i = 0; i < loop.size(); ++i) sum += length(loop[(i + 1) % loop.size()] - loop[i]);
    return sum;
}

/// Checks that the triangles tile the loops exactly: the expected count where loops meet at most
/// at points (a loop clockwise by more than the precision is a hole, n points in h holes giving
/// n + 2h - 2 triangles per outline), every triangle turned counter-clockwise (up to rounding),
/// every loop edge used once in its direction and every other edge once each way, the area of
/// the loops, and no triangle folded over another: the unsigned areas add up to the loops' area
/// within precision times perimeter.
void expectTiling(const Loops& loops, const std::vector<uint32_t>& tris, const std::string& name,
                  bool loopsMeetAtPoints = true) {
    std::vector<Vec2> points;
    std::map<std::pair<uint32_t, uint32_t>, int> boundary;
    size_t n = 0, holes = 0, outers = 0;
    double area = 0, around = 0;
    const double precision = precisionOf(loops), scale = 1e12 * precision;
    for (const auto& loop : loops) {
        const uint32_t base = uint32_t(points.size());
        points.insert(points.end(), loop.begin(), loop.end());
        if (loop.size() < 3) continue;
        n += loop.size();
        const double a = loopArea(loop);
        (a < -precision * perimeter(loop) ? holes : outers)++;
        area += a;
        around += perimeter(loop);
        for (uint32_t i = 0; i < loop.size(); ++i) boundary[{base + i, base + (i + 1) % uint32_t(loop.size())}]++;
    }
    if (loopsMeetAtPoints) {
        ASSERT_EQ(tris.size(), 3 * (n + 2 * holes - 2 * outers)) << name;
    }
    std::map<std::pair<uint32_t, uint32_t>, int> edges;
    double sum = 0, unsignedSum = 0;
    for (size_t t = 0; t < tris.size(); t += 3) {
        const Vec2 a = points[tris[t]], b = points[tris[t + 1]], c = points[tris[t + 2]];
        const double o = orient(a, b, c);
        const double longest = std::sqrt(std::max({(b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y),
                                                   (c.x - b.x) * (c.x - b.x) + (c.y - b.y) * (c.y - b.y),
                                                   (a.x - c.x) * (a.x - c.x) + (a.y - c.y) * (a.y - c.y)}));
        EXPECT_GE(o, -1e-9 * scale * longest) << name << " triangle " << t / 3;
        sum += o / 2;
        unsignedSum += std::abs(o) / 2;
        for (int k = 0; k < 3; ++k) edges[{tris[t + k], tris[t + (k + 1) % 3]}]++;
    }
    for (const auto& [edge, count] : edges) {
        EXPECT_EQ(count, 1) << name << " edge " << edge.first << "-" << edge.second;
        if (boundary.count(edge)) continue;
        EXPECT_EQ(edges.count({edge.second, edge.first}), 1u)
            << name << " open edge " << edge.first << "-" << edge.second;
    }
    for (const auto& [edge, count] : boundary) EXPECT_EQ(edges.count(edge), 1u) << name << " missing edge";
    EXPECT_NEAR(sum, area, 1e-9 * std::max(1.0, std::abs(area))) << name;
    EXPECT_LE(unsignedSum - std::abs(area), precision * around + 1e-15 * std::max(1.0, std::abs(area)))
        << name << ": triangles folded over each other";
}

/// The loops turned by 180 degrees about the origin (exact in floating point).
Loops turned(Loops loops) {
    for (auto& loop : loops)
        for (Vec2& p : loop) p = -p;
    return loops;
}

/// The loops and a copy of them moved beside them, clear of them by their own width.
Loops duplicated(const Loops& loops) {
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (const auto& loop : loops)
        for (Vec2 p : loop) lo = std::min(lo, p.x), hi = std::max(hi, p.x);
    const Vec2 shift{2 * (hi - lo) + 1, 0};
    Loops both = loops;
    for (auto loop : loops) {
        for (Vec2& p : loop) p = p + shift;
        both.push_back(std::move(loop));
    }
    return both;
}

TEST(GeoTriangulate, SquareWithHoleInEitherOrder) {
    const Loops outer = rect(0, 0, 10, 10), hole = rect(3, 3, 7, 7, true);
    for (const Loops& loops : {outer + hole, hole + outer}) {
        const Result r = triangulate(loops);
        ASSERT_EQ(r.status, 0) << r.error;
        EXPECT_EQ(r.tris.size(), 8u * 3);
        expectTiling(loops, r.tris, "square with hole");
    }
}

TEST(GeoTriangulate, LoopsWithFewerThanThreePointsAreSkipped) {
    const Result none = triangulate({{{0, 0}, {1, 0}}, {{5, 5}}, {}});
    EXPECT_EQ(none.status, 0);
    EXPECT_TRUE(none.tris.empty());
    // Skipped loops keep their place in the numbering of the others.
    const Loops mixed = Loops{{{0, 0}, {1, 1}}} + rect(0, 0, 2, 1);
    const Result r = triangulate(mixed);
    ASSERT_EQ(r.status, 0);
    expectTiling(mixed, r.tris, "after a short loop");
    for (uint32_t index : r.tris) EXPECT_GE(index, 2u);
}

// Triangulates every polygon set of the files in `dir` as given, turned and duplicated beside
// itself; how many files it read.
size_t replayPolygons(const std::filesystem::path& dir, bool loopsMeetAtPoints = true) {
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path());
        Loops loops;
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#') continue;
            if (line == "loop") {
                loops.emplace_back();
                continue;
            }
            std::istringstream xy(line);
            Vec2 p;
            xy >> p.x >> p.y;
            loops.back().push_back(p);
        }
        const std::string name = entry.path().filename().string();
        for (const auto& [framing, framed] :
             {std::pair{"", loops}, std::pair{" turned", turned(loops)}, std::pair{" duplicated", duplicated(loops)}}) {
            const Result r = triangulate(framed);
            EXPECT_EQ(r.status, 0) << name << framing << ": " << r.error;
            if (r.status == 0) expectTiling(framed, r.tris, name + framing, loopsMeetAtPoints);
        }
        ++files;
    }
    return files;
}

const std::filesystem::path polygons = std::filesystem::path(QUARVEL_TEST_DATA) / "triangulation";

TEST(GeoTriangulate, AwkwardPolygonCorpus) { EXPECT_GE(replayPolygons(polygons), 15u); }

// Loops with repeated points that run along each other's sides, both ways: they are joined there
// by triangles of no area, so the count exceeds that of loops meeting at points.
TEST(GeoTriangulate, LoopsRunningAlongEachOtherTile) { EXPECT_EQ(replayPolygons(polygons / "joined", false), 6u); }

/// The loops as the boolean engine gives them, one index per distinct point, so that loops
/// touching at a corner share its index: every triangle uses three different indices, turns
/// counter-clockwise and the areas add up.
void expectSharedPointsTile(const Loops& loops, const std::string& name) {
    std::vector<Vec2> points;
    std::map<std::pair<double, double>, uint32_t> numbers;
    std::vector<std::vector<uint32_t>> indexLoops;
    double area = 0;
    for (const auto& loop : loops) {
        indexLoops.emplace_back();
        for (Vec2 p : loop) {
            const auto [at, added] = numbers.try_emplace({p.x, p.y}, uint32_t(points.size()));
            if (added) points.push_back(p);
            indexLoops.back().push_back(at->second);
        }
        area += loopArea(loop);
    }
    double sum = 0;
    for (const auto& t : TolvaKernel::geo::triangulatePolygons(points, indexLoops)) {
        EXPECT_TRUE(t[0] != t[1] && t[1] != t[2] && t[2] != t[0]) << name;
        const double o = orient(points[t[0]], points[t[1]], points[t[2]]);
        EXPECT_GE(o, -1e-9) << name;
        sum += o / 2;
    }
    EXPECT_NEAR(sum, area, 1e-9 * std::max(1.0, area)) << name;
}

/// Random unions of grid cells, turned by a random angle and shaken by noise below the
/// tolerance: outlines full of collinear runs, holes touching each other and the outline, and
/// points nearly on edges.
TEST(GeoTriangulate, RandomGridUnionsTileExactly) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> cell(0, 14), size(1, 3);
    std::uniform_real_distribution<double> angle(0, 2 * M_PI), noise(-3e-11, 3e-11);
    for (int round = 0; round < 1000; ++round) {
        std::vector<double> xy;
        std::vector<uint32_t> offsets{0};
        for (int k = 0; k < 30; ++k) {
            const double x = cell(random), y = cell(random), w = size(random), h = size(random);
            xy.insert(xy.end(), {x, y, x + w, y, x + w, y + h, x, y + h});
            offsets.push_back(uint32_t(xy.size() / 2));
        }
        PathsPtr united;
        ASSERT_EQ(geo_union(xy.data(), offsets.data(), uint32_t(offsets.size() - 1), 1, united.receive(), nullptr), 0);
        const double a = round % 3 == 0 ? 0 : angle(random), c = std::cos(a), s = std::sin(a);
        const bool shaken = round % 2 == 1;
        Loops loops;
        for (uint32_t i = 0; i < united->pathCount; ++i) {
            loops.emplace_back();
            for (uint32_t k = united->offsets[i]; k < united->offsets[i + 1]; ++k) {
                const double px = united->xy[2 * k], py = united->xy[2 * k + 1];
                const Vec2 shake = shaken ? Vec2{noise(random), noise(random)} : Vec2{};
                loops.back().push_back(Vec2{c * px - s * py + 100, s * px + c * py - 50} + shake);
            }
        }
        const Result r = triangulate(loops);
        ASSERT_EQ(r.status, 0) << "round " << round << ": " << r.error;
        expectTiling(loops, r.tris, "round " + std::to_string(round));
        if (!shaken) expectSharedPointsTile(loops, "round " + std::to_string(round));
        if (HasFailure()) return;
    }
}

/// Random outlines with a hole that runs back along a chain of their sides and closes through
/// points inside: the loops share those sides, one each way, and cross nowhere.
TEST(GeoTriangulate, RandomHolesRunningBackAlongTheirOutlineTile) {
    std::mt19937 random(11);
    std::uniform_real_distribution<double> unit(0, 1);
    auto crosses = [](const Loops& loops) {
        std::vector<std::pair<Vec2, Vec2>> sides;
        for (const auto& loop : loops)
            for (size_t i = 0; i < loop.size(); ++i) sides.push_back({loop[i], loop[(i + 1) % loop.size()]});
        for (size_t i = 0; i < sides.size(); ++i)
            for (size_t j = i + 1; j < sides.size(); ++j) {
                const auto [a, b] = sides[i];
                const auto [c, d] = sides[j];
                if (a == c || a == d || b == c || b == d) continue;
                if (orient(a, b, c) * orient(a, b, d) < 0 && orient(c, d, a) * orient(c, d, b) < 0) return true;
            }
        return false;
    };
    int tried = 0;
    for (int round = 0; tried < 300; ++round) {
        const int n = 8 + int(unit(random) * 40), chain = 2 + int(unit(random) * 5), inside = 1 + int(unit(random) * 3);
        const int from = int(unit(random) * n);
        Loops loops(2);
        for (int i = 0; i < n; ++i) {
            const double a = 2 * M_PI * i / n, r = 5 + 2 * unit(random);
            loops[0].push_back({r * std::cos(a), r * std::sin(a)});
        }
        for (int k = chain - 1; k >= 0; --k) loops[1].push_back(loops[0][(from + k) % n]);
        const Vec2 first = loops[0][from], last = loops[0][(from + chain - 1) % n];
        for (int k = 1; k <= inside; ++k)
            loops[1].push_back((first + (last - first) * (double(k) / (inside + 1))) * (0.6 + 0.3 * unit(random)));
        if (loopArea(loops[1]) >= 0 || crosses(loops)) continue;
        ++tried;
        for (const Loops& framed : {loops, turned(loops)}) {
            const Result r = triangulate(framed);
            ASSERT_EQ(r.status, 0) << "round " << round << ": " << r.error;
            expectTiling(framed, r.tris, "round " + std::to_string(round));
        }
        if (HasFailure()) return;
    }
}

// Loops that touch or cross each other by less than the precision (here 1e-11) mean the region
// they bound: a hole on its outline or on another hole at a point or along a run, teeth of a
// zig-zag kissing, slivers, runs folding back, each exactly touching and a fraction of the
// precision in or out. Loops crossing by more are refused.
TEST(GeoTriangulate, LoopsTouchingWithinThePrecisionTileTheirRegion) {
    const auto square = [](double x0, double y0, double x1, double y1, bool clockwise = false) {
        return rect(x0, y0, x1, y1, clockwise)[0];
    };
    const auto cases = [&](double d) -> std::vector<std::pair<std::string, Loops>> {
        const std::vector<Vec2> outline = square(0, 0, 10, 10);
        return {
            {"hole corner on the outline", {outline, {{5, d}, {4, 3}, {6, 3}}}},
            {"hole corner on another hole", {outline, {{2, 2}, {2, 4}, {4, 3 + d}}, {{4, 3 - d}, {6, 4}, {6, 2}}}},
            {"hole side along the outline", {outline, square(2, d, 5, 3, true)}},
            {"hole side partly along the outline", {outline, {{d, 2}, {d, 6}, {3, 4}}}},
            {"hole side along another hole", {outline, square(2, 2, 5, 5, true), square(5 + d, 3, 8, 7, true)}},
            {"hole corner on another hole's side", {outline, square(2, 2, 5, 6, true), {{5 + d, 4}, {8, 6}, {8, 2}}}},
            {"island corner on its hole", {outline, square(2, 2, 8, 8, true), {{5, 2 + d}, {7, 5}, {3, 5}}}},
            {"outline corner on its own side", {{{0, 0}, {10, 0}, {10, 10}, {5, d}, {0, 10}}}},
            {"zig-zag tip on the next tooth's tip",
             {{{0, 0}, {10, 0}, {10, 4}, {7, 4}, {5, 1 + d}, {3, 4}, {0, 4}, {0, 2}, {5, 1}, {0, 1}}}},
            {"zig-zag teeth kissing",
             {{{0, 0},
               {12, 0},
               {12, 5},
               {11, 5},
               {10, 2 + d},
               {9, 5},
               {8, 5},
               {9, 2},
               {7, 2 + d},
               {6, 5},
               {5, 5},
               {6, 2},
               {4, 2 + d},
               {3, 5},
               {0, 5}}}},
            {"slit into the outline", {{{0, 0}, {10, 0}, {10, 10}, {5, 10}, {5, 2 + d}, {5, 10}, {0, 10}}}},
            {"sliver", {{{0, 0}, {10, 0}, {10, 1e-11}, {0, 1e-11 + d}}}},
            {"run folding back", {{{0, 0}, {10, 0}, {10, 5}, {2, 5}, {8, 5 + d}, {4, 5}, {4, 10}, {0, 10}}}},
            {"run folding back twice",
             {{{0, 0}, {10, 0}, {10, 5}, {2, 5}, {8, 5 + d}, {3, 5}, {7, 5 - d}, {4, 5}, {4, 10}, {0, 10}}}},
        };
    };
    for (const double d : {0.0, 4e-12, -4e-12, 9e-12, -9e-12})
        for (const auto& [name, loops] : cases(d))
            for (const auto& [framing, framed] : {std::pair{"", loops}, std::pair{" turned", turned(loops)},
                                                  std::pair{" duplicated", duplicated(loops)}}) {
                const std::string label = name + framing + " by " + std::to_string(d);
                const Result r = triangulate(framed);
                EXPECT_EQ(r.status, 0) << label << ": " << r.error;
                if (r.status == 0) expectTiling(framed, r.tris, label, false);
            }
    for (const double d : {-1e-6, -1e-3})
        for (const size_t crossing : {0, 2, 7}) {
            const auto [name, loops] = cases(d)[crossing];
            EXPECT_EQ(triangulate(loops).error, "The outlines cross each other") << name << " by " << d;
        }
}

TEST(GeoTriangulate, CrossingOrMisplacedLoopsFailWithASentence) {
    const struct {
        const char* name;
        Loops loops;
        const char* message;
    } cases[] = {
        {"bow tie", {{{0, 0}, {10, 10}, {10, 0}, {0, 10}}}, "The outlines cross each other"},
        {"hole through the outline", rect(0, 0, 10, 10) + rect(5, 5, 15, 8, true), "The outlines cross each other"},
        {"overlapping outlines", rect(0, 0, 10, 10) + rect(5, 5, 15, 15), "The outlines cross each other"},
        {"hole beside the outline", rect(0, 0, 10, 10) + rect(20, 0, 25, 5, true),
         "A hole lies outside the outline around it"},
        {"hole alone", rect(0, 0, 10, 10, true), "A hole lies outside the outline around it"},
        {"not a number", {{{0, 0}, {NAN, 0}, {1, 1}}}, "A path has a point that is not a number"},
    };
    for (const auto& c : cases) {
        const Result r = triangulate(c.loops);
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_EQ(r.error, c.message) << c.name;
    }
}

TEST(GeoTriangulate, BadOffsetsAndNullErrorBuffer) {
    const double xy[] = {0, 0, 1, 0, 1, 1};
    const uint32_t backwards[] = {3, 0};
    TrianglesPtr tris;
    uint32_t count = 7;
    char err[256] = {};
    EXPECT_EQ(geo_triangulate(xy, backwards, 1, tris.receive(), &count, err, -1), 1);
    EXPECT_STREQ(err, "The path offsets run backwards");
    EXPECT_EQ(tris, nullptr);
    EXPECT_EQ(count, 7u);
    const double bowTie[] = {0, 0, 10, 10, 10, 0, 0, 10};
    const uint32_t offsets[] = {0, 4};
    EXPECT_EQ(geo_triangulate(bowTie, offsets, 1, tris.receive(), &count, nullptr, -1), 1);
    EXPECT_EQ(tris, nullptr);
}

TEST(Triangulator, IndexLoopsIntoSharedPoints) {
    // The points of a face as the boolean engine holds them: loops pick indices in any order,
    // and some points belong to no loop.
    const std::vector<Vec2> points{{9, 9}, {0, 0}, {7, 3}, {10, 0}, {3, 3}, {10, 10}, {7, 7}, {0, 10}, {3, 7}};
    const std::vector<std::vector<uint32_t>> loops{{4, 8, 6, 2}, {1, 3, 5, 7}};
    const auto tris = TolvaKernel::geo::triangulatePolygons(points, loops);
    ASSERT_EQ(tris.size(), 8u);
    double area = 0;
    for (const auto& t : tris) {
        for (uint32_t i : t) EXPECT_NE(i, 0u);
        const double o = orient(points[t[0]], points[t[1]], points[t[2]]);
        EXPECT_GT(o, 0);
        area += o / 2;
    }
    EXPECT_DOUBLE_EQ(area, 84);
    EXPECT_THROW(TolvaKernel::geo::triangulatePolygons(points, {{1, 5, 3, 7}}), std::runtime_error);
}

TEST(Triangulator, LoopsSharingAnIndexGiveNoTriangleUsingItTwice) {
    // A hole touching its outline at a shared corner, and an outline pinched at one point.
    const std::vector<Vec2> points{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {5, 5},
                                   {5, 8}, {8, 8},  {8, 5},   {20, 0}, {20, 10}};
    const struct {
        const char* name;
        std::vector<std::vector<uint32_t>> loops;
        double area;
    } cases[] = {
        {"touching hole", {{0, 1, 2, 3}, {2, 7, 4, 5}}, 85},
        {"pinched outline", {{0, 1, 8, 9, 1, 2, 3}}, 150},
    };
    for (const auto& c : cases) {
        const auto tris = TolvaKernel::geo::triangulatePolygons(points, c.loops);
        double area = 0;
        for (const auto& t : tris) {
            EXPECT_TRUE(t[0] != t[1] && t[1] != t[2] && t[2] != t[0]) << c.name;
            const double o = orient(points[t[0]], points[t[1]], points[t[2]]);
            EXPECT_GE(o, 0) << c.name;
            area += o / 2;
        }
        EXPECT_DOUBLE_EQ(area, c.area) << c.name;
    }
}

} // namespace
