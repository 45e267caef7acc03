#include "kernel/tests/support/OffMesh.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace TolvaKernel::geo;
using namespace TolvaKernel::geo::fixtures;

TEST(ReadOff, TriangulatesFacesAsFansAndSkipsCommentsAndColours) {
    // Counts on the header's line, a comment, a colour after a point and a face, a pentagon.
    const TaggedMesh m = readOff("COFF 6 2 0 # a pentagon and a triangle\n"
                                 "0 0 0\n1 0 0 255 0 0 255\n2 1 0\n1 2 0\n\n0 1 0\n0 0 -1e-3\n"
                                 "5 0 1 2 3 4 0.5 0.5 0.5\n"
                                 "3 0 4 5\n");
    ASSERT_EQ(m.points.size(), 6u);
    EXPECT_EQ(m.points[5].z, -1e-3);
    const std::vector<std::array<uint32_t, 3>> tris = {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 5}};
    EXPECT_EQ(m.tris, tris);
    EXPECT_EQ(m.faceIDs, (std::vector<uint32_t>{0, 0, 0, 1}));
}

TEST(ReadOff, RefusesBadTextsWithASentence) {
    const std::pair<std::string, std::string> cases[] = {
        {"", "The text does not start with an OFF header."},
        {"PLY\n3 1 0\n", "The text does not start with an OFF header."},
        {"4OFF\n1 0 0\n0 0 0 0\n", "Only OFF meshes of three coordinates a point are read."},
        {"OFF BINARY\n", "Binary OFF meshes are not read."},
        {"OFF\n3\n", "The counts of points and faces are missing."},
        {"OFF\n3 x 0\n", "The counts of points and faces are not whole numbers."},
        {"OFF\n-3 1 0\n", "The counts of points and faces are not whole numbers."},
        // Counts far beyond the text are refused before anything is sized from them.
        {"OFF\n3 18446744073709551615 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n",
         "The mesh counts 3 points and 18446744073709551615 faces but has 4 lines for them."},
        {"OFF\n3 1 0\n0 0 0\n1 0\n0 1 0\n3 0 1 2\n", "Point 1 does not have three finite coordinates."},
        {"OFF\n3 1 0\n0 0 0\n1 0 nan\n0 1 0\n3 0 1 2\n", "Point 1 does not have three finite coordinates."},
        {"OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n2 0 1\n", "Face 0 has fewer than three corners."},
        {"OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n4 0 1 2\n", "Face 0 lists fewer corners than it counts."},
        {"OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 3\n", "Face 0 names a point that is not in the mesh."},
        {"OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 -2\n", "Face 0 names a point that is not in the mesh."},
    };
    for (const auto& [text, message] : cases) {
        SCOPED_TRACE(text);
        try {
            readOff(text);
            ADD_FAILURE() << "read";
        } catch (const OffError& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
    }
}

} // namespace
