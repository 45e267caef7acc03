/*
 * Checks the byte format that stores a Body in a cache, both in memory and on disk. Helpers build
 * a one-triangle body and a much richer one, and the tests encode them, cut or alter the bytes,
 * and decode again. Bad input has to surface as a KernelError of kind io, whose message tells
 * cut-short data, a foreign header and inconsistent content apart. Several tests patch fixed byte
 * offsets or expect exact sizes, so a change of layout means working those numbers out again.
 */
#include "kernel/core/BodyCache.h"
#include "kernel/core/BodyCacheInternal.h"

#include "Fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace TolvaKernel;

namespace {

// Turns the outcome of a decode into text to compare: the error's message, or "read" when decoding
// succeeds, which matches none of the expected sentences. Exceptions of another type pass through
// and fail the test.
std::string readFailure(const std::vector<std::uint8_t>& bytes) {
    try {
        decodeBodyCache(bytes.data(), bytes.size());
    } catch (const KernelError& e) {
        EXPECT_EQ(e.kind, KernelError::Kind::io);
        return e.message;
    }
    return "read";
}

// Dropping the square's fourth point leaves indices 0 to 2 for a single triangle on face 0. The
// patched offsets below rely on exactly three points, one triangle and one face.
Body triangle() {
    Body b = Fixtures::square();
    b.points.pop_back();
    b.tris = {0, 1, 2};
    b.triFace = {0};
    return b;
}

// A body with every surface kind, flipped faces, profiles with arcs and every wire kind.
Body everything() {
    Body b = Fixtures::cylinder(2, 4, 16);
    b.faces[0].flipped = true;
    b.faces[2].profile =
        profiles(Plane::xy(),
                 {{Segment::circle({0, 0}, 2)},
                  {Segment::line({0, 0}, {1, 0}), Segment::line({1, 0}, {1, 1}), Segment::line({1, 1}, {0, 0})}},
                 Tolerance::standard())[0];
    // A nonzero curve number on one edge of the circle's loop makes its loss visible in the
    // comparison.
    b.faces[2].profile->loops[0].info[3].curve = 7;
    b.faces.push_back({Surface::cone({0, 0, 9}, {0, 0, -1}, 0.3), false, std::nullopt});
    b.faces.push_back({Surface::sphere({1, 1, 1}, 3), true, std::nullopt});
    b.faces.push_back({Surface::torus({0, 0, 0}, {0, 0, 1}, 5, 1), false, std::nullopt});
    // Two by three points with only U closed: swapped counts or swapped flags would not compare
    // equal.
    b.faces.push_back({Surface::grid(GridSurface::make(
                           {{0, 0, 0}, {0, 1, 0}, {0, 2, 1}, {1, 0, 0}, {1, 1, 1}, {1, 2, 3}}, 2, 3, true, false)),
                       false, std::nullopt});
    b.faces.push_back({Surface::mesh(), false, std::nullopt});
    // Face 7 is the mesh face: the cylinder brings 0 to 2, and cone, sphere, torus and grid take 3
    // to 6.
    b.triFace[5] = 7;
    b.wires.push_back({{{{{1, 0, 0}, {0, 1, 0}}, Wire::Kind::arc({0, 0, 0}, {0, 0, 1}, 1)},
                        {{{0, 1, 0}, {0, 2, 0}}, Wire::Kind::line()},
                        {{{0, 2, 0}, {3, 3, 3}, {0.1, 0.2, 0.3}}, Wire::Kind::free()}}});
    // A wire without edges covers an edge count of zero.
    b.wires.push_back({});
    return b;
}

// Grid surfaces come back as new objects: compare them by content, everything else exactly.
void expectSameBody(const Body& a, const Body& b) {
    EXPECT_EQ(a.points, b.points);
    EXPECT_EQ(a.tris, b.tris);
    EXPECT_EQ(a.triFace, b.triFace);
    EXPECT_EQ(a.wires, b.wires);
    // A mismatch has to end the comparison here, because the loop indexes b.faces by the size of
    // a.faces.
    ASSERT_EQ(a.faces.size(), b.faces.size());
    for (std::size_t f = 0; f < a.faces.size(); ++f) {
        EXPECT_EQ(a.faces[f].flipped, b.faces[f].flipped) << f;
        EXPECT_EQ(a.faces[f].profile, b.faces[f].profile) << f;
        if (a.faces[f].surface.is<Surface::Grid>()) {
            ASSERT_TRUE(b.faces[f].surface.is<Surface::Grid>());
            const GridSurface &g = *a.faces[f].surface.get<Surface::Grid>().grid,
                              &h = *b.faces[f].surface.get<Surface::Grid>().grid;
            EXPECT_EQ(g.points(), h.points());
            EXPECT_EQ(std::tuple(g.nu(), g.nv(), g.closedU(), g.closedV()),
                      std::tuple(h.nu(), h.nv(), h.closedU(), h.closedV()));
        } else {
            EXPECT_EQ(a.faces[f].surface, b.faces[f].surface) << f;
        }
    }
}

} // namespace

TEST(BodyCache, ExactSizes) {
    const auto empty = encodeBodyCache({});
    EXPECT_EQ(empty.size(), 24u);
    EXPECT_EQ(std::vector<std::uint8_t>(empty.begin(), empty.begin() + 8),
              (std::vector<std::uint8_t>{'C', 'B', 'V', 'Q', 1, 0, 0, 0}));
    EXPECT_EQ(decodeBodyCache(empty.data(), empty.size()), Body{});
    EXPECT_EQ(encodeBodyCache(triangle()).size(), 187u);
}

TEST(BodyCache, RoundTripOfEverySurfaceKind) {
    const Body b = everything();
    auto bytes = encodeBodyCache(b);
    expectSameBody(decodeBodyCache(bytes.data(), bytes.size()), b);
    bytes.insert(bytes.end(), {1, 2, 3}); // trailing bytes are ignored
    expectSameBody(decodeBodyCache(bytes.data(), bytes.size()), b);
}

TEST(BodyCache, PlanesAreNormalisedAndCurveNumbersKeepLow32Bits) {
    Body b = triangle();
    b.faces[0].surface = Surface::plane({{0, 0, 0}, {0, 0, 2}, {3, 0, 0}});
    b.faces[0].profile = profiles(Plane::xy(), {{Segment::circle({1, 2}, 3)}}, Tolerance::standard())[0];
    // The upper half holds 5 and the lower half 9, so 9 is what has to come back.
    b.faces[0].profile->loops[0].info[0].curve = (std::int64_t(5) << 32) + 9;
    const auto bytes = encodeBodyCache(b);
    const Body r = decodeBodyCache(bytes.data(), bytes.size());
    EXPECT_EQ(r.faces[0].surface.get<Plane>().normal, (Vec3{0, 0, 1}));
    EXPECT_EQ(r.faces[0].surface.get<Plane>().xDir, (Vec3{1, 0, 0}));
    const Loop& loop = r.faces[0].profile->loops[0];
    EXPECT_EQ(loop.info[0].curve, 9);
    EXPECT_EQ(loop.info[1], (EdgeInfo{0, CurveTag::arc({1, 2}, 3)}));
}

TEST(BodyCache, FailureSentences) {
    const auto valid = encodeBodyCache(everything());
    // Each shorter prefix, from zero bytes up, has to be reported as cut short, so the decoder
    // must notice missing bytes before it judges the content. Using the rich body puts the cuts
    // inside many kinds of record.
    for (std::size_t cut = 0; cut < valid.size(); ++cut)
        ASSERT_EQ(readFailure({valid.begin(), valid.begin() + cut}), "The body cache is cut short") << cut;

    auto other = valid;
    other[0] ^= 1;
    EXPECT_EQ(readFailure(other), "This body cache was written by another kernel");
    other = valid;
    other[4] = 2;
    EXPECT_EQ(readFailure(other), "This body cache was written by another kernel");

    // Single triangle: indices at byte 88, its face number at 100.
    auto bytes = encodeBodyCache(triangle());
    // Indices take 4 bytes each, so this patches the third one. With three points the valid values
    // are 0 to 2, and 3 is the first beyond them.
    bytes[88 + 8] = 3;
    EXPECT_EQ(readFailure(bytes), "The body cache is damaged");
    bytes = encodeBodyCache(triangle());
    // The body has one face, so 0 is the sole valid face number.
    bytes[100] = 1;
    EXPECT_EQ(readFailure(bytes), "The body cache is damaged");

    // A count that promises more than the file holds fails before anything is allocated for it.
    bytes = encodeBodyCache(triangle());
    // All four bytes set makes the count 4294967295, in a file of 187 bytes.
    bytes[8] = bytes[9] = bytes[10] = bytes[11] = 0xff;
    EXPECT_EQ(readFailure(bytes), "The body cache is cut short");
}

TEST(BodyCache, InconsistentContentIsDamage) {
    const std::filesystem::path dir = std::filesystem::path(QUARVEL_TEST_DATA) / "body_cache";
    int files = 0;
    // Files added to this directory become test cases by themselves. Each has to be complete
    // enough to get past the cut-short checks; one that cannot be opened gives zero bytes and
    // fails with the wrong sentence.
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
        EXPECT_EQ(readFailure(bytes), "The body cache is damaged") << entry.path().filename();
        ++files;
    }
    // Without this, an empty directory would let the test pass with nothing checked.
    EXPECT_GE(files, 12);
}

TEST(BodyCache, Files) {
    // The process id keeps test runs at the same time out of each other's directory.
    const auto dir = std::filesystem::temp_directory_path() / ("body-cache-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto path = dir / "body.qvbc";
    const Body b = everything();
    Kernel::writeCache(Shape(b), path);
    expectSameBody(Kernel::readCache(path)->body(), b);
    Kernel::writeCache(Shape(triangle()), path); // replaces the older file
    // The exact size shows that nothing of the longer first file is left behind the new content.
    EXPECT_EQ(std::filesystem::file_size(path), 187u);
    // A single entry means that writing left no extra file beside the cache.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);

    try {
        Kernel::writeCache(Shape(b), dir / "missing" / "body.qvbc");
        FAIL();
    } catch (const KernelError& e) {
        EXPECT_EQ(e.kind, KernelError::Kind::io);
        // Only the start is compared, as the rest of the sentence depends on the cause of the
        // failure.
        EXPECT_EQ(e.message.rfind("The body cache could not be written: ", 0), 0u) << e.message;
    }
    try {
        Kernel::readCache(dir / "missing.qvbc");
        FAIL();
    } catch (const KernelError& e) {
        EXPECT_EQ(e.kind, KernelError::Kind::io);
        EXPECT_EQ(e.message, "The body cache could not be read: No such file or directory");
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
    std::filesystem::remove_all(dir);
}
