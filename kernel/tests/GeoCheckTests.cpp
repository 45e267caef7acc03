/*
 * Feeds meshes to the kernel's mesh check and compares the answers with the expected status or
 * sentence. Faulty meshes are copies of sound tetrahedra with one thing broken, so the answer can
 * be traced to that change. They go through geo_check, which gives a return value and a message,
 * or through meshStatus, which also takes marks for the points to look around. The remaining tests
 * cover the status sentences, the wrapper that turns exceptions into a return value and text, and
 * freeing null.
 */
#include "kernel/geo/GeoInternal.h"
#include "kernel/geo/TolvaGeo.h"
#include "kernel/tests/support/FlatMesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Mesh = TolvaKernel::geo::fixtures::FlatMesh;

// Each of the six edges is run once in each direction by its two triangles: 0 to 2 by the first
// triangle, 2 to 0 by the last. The tests break this mesh by position in these arrays, so their
// indices depend on this order.
Mesh tetrahedron() { return {{0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 2, 1, 0, 1, 3, 1, 2, 3, 0, 3, 2}}; }

std::string checkMessage(const Mesh& mesh) {
    // Zeroed, so a failure that writes no text reads as an empty message instead of stray bytes.
    char err[256] = {};
    const GeoMeshIn in = mesh.view();
    return geo_check(&in, err) == 0 ? "ok" : err;
}

TEST(GeoCheck, AcceptsClosedMeshesAndNamesWhatIsWrong) {
    const std::string notClosed = "The mesh is not closed (it has holes or edges shared by more than two triangles)";
    Mesh open = tetrahedron();
    // Drops the last triangle, 0 3 2, which leaves edges 0-3, 3-2 and 2-0 with one triangle each.
    open.tris.resize(9);
    Mesh flippedTriangle = tetrahedron();
    // 0 2 1 becomes 2 0 1, the same triangle facing the other way. Each edge still has two
    // triangles, but this one's three edges are now run twice in the same direction, so counting
    // triangles per edge would not find it.
    std::swap(flippedTriangle.tris[0], flippedTriangle.tris[1]);
    Mesh repeatedCorner = tetrahedron();
    repeatedCorner.tris[1] = repeatedCorner.tris[0];
    Mesh nan = tetrahedron();
    // Coordinates lie three to a point: 4 is the y of point 1, and 11 below is the z of point 3.
    nan.xyz[4] = std::nan("");
    Mesh infinite = tetrahedron();
    infinite.xyz[11] = INFINITY;
    Mesh outOfRange = tetrahedron();
    // The points are 0 to 3, so 4 is the first index past the end.
    outOfRange.tris[5] = 4;
    Mesh doubled = tetrahedron();
    doubled.tris.insert(doubled.tris.end(), doubled.tris.begin(), doubled.tris.end());

    const struct {
        const char* name;
        Mesh mesh;
        std::string message;
    } cases[] = {
        {"closed", tetrahedron(), "ok"},
        {"empty", Mesh{}, "ok"},
        {"open", open, notClosed},
        {"one triangle turned", flippedTriangle, notClosed},
        {"repeated corner", repeatedCorner, notClosed},
        {"every edge used four times", doubled, notClosed},
        {"not a number", nan, "The mesh has a vertex that is not a number"},
        {"infinite", infinite, "The mesh has a vertex that is not a number"},
        {"index out of range", outOfRange, "A triangle points at a missing vertex"},
    };
    for (const auto& c : cases) EXPECT_EQ(checkMessage(c.mesh), c.message) << c.name;
}

// Checked around some points, a mesh's faults at those points are found and the rest is taken as
// sound: two tetrahedra, the second with one triangle turned (its point 7 is not on it) or a
// coordinate that is not a number at point 5; an index out of range is found anywhere.
TEST(GeoCheck, AroundPointsFaultsThereAreFoundAndTheRestIsNotLookedAt) {
    using TolvaKernel::geo::GeoStatus;
    Mesh two = tetrahedron();
    const Mesh second = tetrahedron();
    for (size_t i = 0; i < second.xyz.size(); ++i) two.xyz.push_back(second.xyz[i] + 5);
    // The second tetrahedron gets points 4 to 7 and corners 12 to 23, which the changes below rely
    // on.
    for (uint32_t v : second.tris) two.tris.push_back(v + 4);
    Mesh turned = two;
    // Turns 4 6 5 into 4 5 6. The edges among points 4, 5 and 6 now clash with their neighbours,
    // while the three edges at point 7 still pair up.
    std::swap(turned.tris[13], turned.tris[14]);
    Mesh nan = two;
    nan.xyz[15] = std::nan("");
    Mesh outOfRange = two;
    outOfRange.tris[23] = 8;
    auto at = [](std::initializer_list<uint32_t> points) {
        std::vector<bool> marks(8, false);
        for (uint32_t v : points) marks[v] = true;
        return marks;
    };
    const struct {
        const char* name;
        // A reference, so the meshes above must outlive the table.
        const Mesh& mesh;
        std::vector<bool> around;
        GeoStatus status;
    } cases[] = {
        {"sound, every point", two, at({0, 1, 2, 3, 4, 5, 6, 7}), GeoStatus::noError},
        {"turned, at one of its points", turned, at({4}), GeoStatus::notManifold},
        {"turned, at the point off it", turned, at({7}), GeoStatus::noError},
        {"not a number, at its point", nan, at({5}), GeoStatus::nonFiniteVertex},
        {"not a number, elsewhere", nan, at({4, 6, 7}), GeoStatus::noError},
        {"index out of range, elsewhere", outOfRange, at({0}), GeoStatus::vertexOutOfBounds},
    };
    for (const auto& c : cases) {
        const GeoMeshIn in = c.mesh.view();
        EXPECT_EQ(TolvaKernel::geo::meshStatus(&in, &c.around), c.status) << c.name;
    }
}

// A mesh of many points is checked in several ranges of points: a fault is found in any of them.
TEST(GeoCheck, LargeMeshesAreCheckedInEveryRange) {
    const std::string notClosed = "The mesh is not closed (it has holes or edges shared by more than two triangles)";
    const Mesh one = tetrahedron();
    Mesh many; // 6000 tetrahedra: 24000 points
    for (int k = 0; k < 6000; ++k) {
        const uint32_t base = uint32_t(many.xyz.size() / 3);
        // Each copy is one unit wide and moved by 2 along every axis, so no two touch.
        for (size_t i = 0; i < one.xyz.size(); ++i) many.xyz.push_back(one.xyz[i] + 2 * k);
        for (uint32_t v : one.tris) many.tris.push_back(v + base);
    }
    auto turned = [&](size_t tetrahedron) {
        Mesh m = many;
        // Twelve corners make one tetrahedron, so this turns its first triangle; for 5999 it swaps
        // corners 71988 and 71989.
        std::swap(m.tris[12 * tetrahedron], m.tris[12 * tetrahedron + 1]);
        return m;
    };
    const struct {
        const char* name;
        Mesh mesh;
        std::string message;
    } cases[] = {
        {"closed", many, "ok"},
        {"turned in the first range", turned(0), notClosed},
        {"turned in the last range", turned(5999), notClosed},
    };
    for (const auto& c : cases) EXPECT_EQ(checkMessage(c.mesh), c.message) << c.name;
}

TEST(GeoCheck, MissingArraysAreRefusedNotRead) {
    char err[256] = {};
    // Counts that promise data behind null pointers: four points here, two triangles below.
    const GeoMeshIn noPoints{nullptr, 4, nullptr, 0, nullptr};
    EXPECT_EQ(geo_check(&noPoints, err), 1);
    EXPECT_STREQ(err, "Mesh data has no positions");
    const double xyz[3] = {};
    const GeoMeshIn noTriangles{xyz, 1, nullptr, 2, nullptr};
    EXPECT_EQ(geo_check(&noTriangles, err), 1);
    EXPECT_STREQ(err, "Mesh data has the wrong length");
}

TEST(GeoCheck, NullErrorBufferStillReportsFailure) {
    Mesh open = tetrahedron();
    open.tris.resize(3);
    const GeoMeshIn in = open.view();
    EXPECT_EQ(geo_check(&in, nullptr), 1);
}

TEST(GeoStatus, MessagesOfTheStatusTable) {
    using TolvaKernel::geo::statusMessage;
    EXPECT_STREQ(statusMessage(6), "Mesh merge data is inconsistent");
    EXPECT_STREQ(statusMessage(7), "Mesh merge data is inconsistent");
    EXPECT_STREQ(statusMessage(12), "The result is too large");
    EXPECT_STREQ(statusMessage(13), "The geometry kernel failed");
    // A number outside the table gets the same sentence as 13.
    EXPECT_STREQ(statusMessage(-1), "The geometry kernel failed");
}

TEST(GeoStatus, LongTextsAreCutTo255CharactersAndOtherThrowsGetASentence) {
    char err[256];
    // Leaves no terminator in the buffer, so the one after the 255 characters has to come from
    // guarded.
    std::memset(err, 'x', sizeof err);
    const std::string text(300, 'a');
    EXPECT_EQ(TolvaKernel::geo::guarded(err, [&] { throw std::runtime_error(text); }), 1);
    EXPECT_EQ(std::string(err), text.substr(0, 255));
    // An int is no std::exception and carries no text, hence the general sentence.
    EXPECT_EQ(TolvaKernel::geo::guarded(err, [] { throw 42; }), 1);
    EXPECT_STREQ(err, "The geometry kernel failed");
    EXPECT_EQ(TolvaKernel::geo::guarded(nullptr, [] { throw 42; }), 1);
}

TEST(GeoFree, NullIsAllowed) {
    // Nothing to compare: the test passes if these calls return.
    geo_mesh_free(nullptr);
    geo_paths_free(nullptr);
    geo_free(nullptr);
}

} // namespace
