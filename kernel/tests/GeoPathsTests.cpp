/*
 * Feeds small hand-made polygons to the kernel's path functions geo_union, geo_clip and
 * geo_offset, and judges the results mostly by signed area, where a hole counts as negative. Input
 * goes from nested point lists through Flat into one coordinate array plus offsets; the result
 * arrives in a PathsPtr and unpack turns it back into point lists. A return of 0 means success and
 * 1 a refused input, whose message lands in the caller's buffer.
 */
#include "kernel/geo/GeoOwned.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using Path = std::vector<std::pair<double, double>>;
using TolvaKernel::geo::PathsPtr;

// Path i owns the points from offsets[i] up to offsets[i + 1], counted in points rather than
// doubles. The leading 0 makes offsets one longer than the path list, so no paths still gives a
// valid {0} and a count of 0. Two squares give offsets {0, 4, 8} and 16 doubles.
struct Flat {
    std::vector<double> xy;
    std::vector<uint32_t> offsets{0};
    explicit Flat(const std::vector<Path>& paths) {
        for (const auto& path : paths) {
            for (auto [x, y] : path) xy.insert(xy.end(), {x, y});
            // An empty path repeats the previous offset, which keeps it in the count with no
            // points.
            offsets.push_back(uint32_t(xy.size() / 2));
        }
    }
    uint32_t count() const { return uint32_t(offsets.size() - 1); }
};

// Reads through the pointer unchecked, so callers first make sure the call succeeded or that the
// result is not null.
std::vector<Path> unpack(const PathsPtr& paths) {
    std::vector<Path> out;
    for (uint32_t i = 0; i < paths->pathCount; ++i) {
        Path path;
        for (uint32_t k = paths->offsets[i]; k < paths->offsets[i + 1]; ++k)
            path.push_back({paths->xy[2 * k], paths->xy[2 * k + 1]});
        out.push_back(path);
    }
    return out;
}

// Shoelace sum: positive for a counter-clockwise path, negative for a clockwise one, 0 for an
// empty one. The modulo closes the path without a repeated first point. For square(0, 0, 10) the
// terms are 0, 100, 100 and 0, so the area is 100.
double area(const Path& path) {
    double sum = 0;
    for (size_t i = 0; i < path.size(); ++i) {
        const auto [x0, y0] = path[i];
        const auto [x1, y1] = path[(i + 1) % path.size()];
        sum += x0 * y1 - x1 * y0;
    }
    return sum / 2;
}

double totalArea(const std::vector<Path>& paths) {
    double sum = 0;
    for (const auto& path : paths) sum += area(path);
    return sum;
}

// Corners run counter-clockwise for a positive size, so the area is positive; reverse them to make
// a hole.
Path square(double x0, double y0, double size) {
    return {{x0, y0}, {x0 + size, y0}, {x0 + size, y0 + size}, {x0, y0 + size}};
}

// As the expected areas below show, op 0 unites, 1 subtracts the clip paths and 2 intersects. The
// check is an EXPECT because a gtest ASSERT cannot be used in a function that returns a value; a
// null result therefore becomes an empty list.
std::vector<Path> clip(const std::vector<Path>& subject, const std::vector<Path>& clipPaths, int op) {
    const Flat s(subject), c(clipPaths);
    PathsPtr out;
    char err[256] = {};
    EXPECT_EQ(geo_clip(s.xy.data(), s.offsets.data(), s.count(), c.xy.data(), c.offsets.data(), c.count(), op,
                       out.receive(), err),
              0)
        << err;
    return out ? unpack(out) : std::vector<Path>{};
}

TEST(GeoUnion, OverlappingSquaresBecomeOnePath) {
    const Flat in({square(0, 0, 10), square(5, 5, 10)});
    PathsPtr out;
    ASSERT_EQ(geo_union(in.xy.data(), in.offsets.data(), in.count(), 2, out.receive(), nullptr), 0);
    const auto paths = unpack(out);
    ASSERT_EQ(paths.size(), 1u);
    // 100 + 100 less the shared 5 x 5 corner.
    EXPECT_DOUBLE_EQ(area(paths[0]), 175);
}

TEST(GeoUnion, FillRulesDecideWhatIsInside) {
    // An outer square run counter-clockwise with a clockwise one inside: a ring under every
    // rule but negative, which keeps only clockwise regions.
    Path inner = square(2, 2, 6);
    // Clockwise now, its area is -36: the ring's winding is 1 between the squares and 0 inside the
    // inner one, leaving 100 - 36 = 64.
    std::reverse(inner.begin(), inner.end());
    const Flat ring({square(0, 0, 10), inner});
    // Two counter-clockwise copies of one square: wound twice.
    const Flat twice({square(0, 0, 10), square(0, 0, 10)});
    const struct {
        const char* name;
        // A reference is enough here, as ring and twice outlive the table.
        const Flat& in;
        int rule;
        double area;
    } cases[] = {
        {"ring even-odd", ring, 0, 64}, {"ring non-zero", ring, 1, 64},  {"ring positive", ring, 2, 64},
        {"ring negative", ring, 3, 0},  {"twice even-odd", twice, 0, 0}, {"twice positive", twice, 2, 100},
    };
    for (const auto& c : cases) {
        PathsPtr out;
        ASSERT_EQ(geo_union(c.in.xy.data(), c.in.offsets.data(), c.in.count(), c.rule, out.receive(), nullptr), 0)
            << c.name;
        EXPECT_NEAR(std::abs(totalArea(unpack(out))), c.area, 1e-9) << c.name;
    }
}

TEST(GeoUnion, NothingUsableIsAnEmptyUnion) {
    // No path, an empty path, or only flat or too-short ones: an empty result, not a failure.
    const std::vector<std::vector<Path>> cases = {{}, {{}}, {{{0, 0}, {1, 0}}}, {{{0, 0}, {1, 0}, {2, 0}}}};
    for (const auto& paths : cases) {
        const Flat flat(paths);
        PathsPtr out;
        char err[256] = {};
        ASSERT_EQ(geo_union(flat.xy.data(), flat.offsets.data(), flat.count(), 2, out.receive(), err), 0) << err;
        EXPECT_TRUE(unpack(out).empty());
    }
    EXPECT_TRUE(clip({}, {}, 2).empty());
    // With an empty subject, a union is just the 2 x 2 clip square.
    EXPECT_NEAR(totalArea(clip({}, {square(0, 0, 2)}, 0)), 4, 1e-9);
}

TEST(GeoClip, DifferenceAndIntersectionOfACorner) {
    EXPECT_DOUBLE_EQ(totalArea(clip({square(0, 0, 10)}, {square(5, 5, 5)}, 1)), 75);
    EXPECT_DOUBLE_EQ(totalArea(clip({square(0, 0, 10)}, {square(5, 5, 5)}, 2)), 25);
    EXPECT_DOUBLE_EQ(totalArea(clip({square(0, 0, 10)}, {square(5, 5, 10)}, 0)), 175);
    // Without clip paths the subject comes back as it is under the non-zero rule.
    EXPECT_DOUBLE_EQ(totalArea(clip({square(0, 0, 10)}, {}, 1)), 100);
    // A hole in the middle: an outer path and a clockwise one.
    const auto holed = clip({square(0, 0, 10)}, {square(3, 3, 4)}, 1);
    ASSERT_EQ(holed.size(), 2u);
    EXPECT_DOUBLE_EQ(totalArea(holed), 84);
}

TEST(GeoClip, KeepsMicronDetailAtTheFixedScale) {
    const auto paths = clip({square(0, 0, 1)}, {square(0.5, 0.5, 1)}, 1);
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_NEAR(area(paths[0]), 0.75, 1e-12);
    for (auto [x, y] : paths[0]) {
        // 1048576 is 2^20, so the multiplication is exact and equality means the coordinate is a
        // whole multiple of 1/2^20; 0.5 gives 524288.
        EXPECT_EQ(x * 1048576, std::round(x * 1048576));
        EXPECT_EQ(y * 1048576, std::round(y * 1048576));
    }
}

TEST(GeoPathsErrors, BadPointsAndOffsetsFailWithASentence) {
    const struct {
        const char* name;
        // Held by value, since each Flat is built as a temporary inside the table.
        Flat in;
        const char* message;
    } cases[] = {
        {"not a number", Flat({{{0, 0}, {NAN, 0}, {1, 1}}}), "A path has a point that is not a number"},
        {"infinite", Flat({{{0, 0}, {INFINITY, 0}, {1, 1}}}), "A path has a point that is not a number"},
        {"too far out", Flat({{{0, 0}, {1e13, 0}, {1, 1}}}), "A point lies too far from the origin"},
    };
    for (const auto& c : cases) {
        PathsPtr out;
        char err[256] = {};
        EXPECT_EQ(geo_union(c.in.xy.data(), c.in.offsets.data(), c.in.count(), 1, out.receive(), err), 1) << c.name;
        EXPECT_STREQ(err, c.message) << c.name;
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(geo_offset(c.in.xy.data(), c.in.offsets.data(), c.in.count(), 0, 0, out.receive(), nullptr, 1, 0.01),
                  1);
    }
    const double xy[] = {0, 0, 1, 0, 1, 1};
    // The path would start at point 2 and end at point 1. Both lie within the three points given,
    // so only their order is wrong.
    const uint32_t backwards[] = {2, 1};
    PathsPtr out;
    char err[256] = {};
    EXPECT_EQ(geo_clip(xy, backwards, 1, xy, backwards, 0, 1, out.receive(), err), 1);
    EXPECT_STREQ(err, "The path offsets run backwards");
}

TEST(GeoOffset, GrowsASquareByItsJoins) {
    const Flat in({square(0, 0, 10)});
    // Growing by 1 adds a 10 x 1 strip on each side, 40 in all, plus the corners: four unit
    // squares when mitered, or four quarter circles adding up to pi when round. Round corners come
    // back as short straight segments, hence the looser tolerance.
    const struct {
        int join;
        double area;
        double tolerance;
    } cases[] = {
        {1, 144, 1e-9},             // miter: a 12 x 12 square
        {0, 100 + 40 + M_PI, 0.01}, // round: corners become quarter circles
    };
    for (const auto& c : cases) {
        PathsPtr out;
        ASSERT_EQ(geo_offset(in.xy.data(), in.offsets.data(), in.count(), c.join, 0, out.receive(), nullptr, 1, 0.001),
                  0);
        EXPECT_NEAR(totalArea(unpack(out)), c.area, c.tolerance) << c.join;
    }
}

} // namespace
