/*
 * Exports solids to a STEP file, imports the bytes again and compares the result with the source.
 * Each test goes through one helper, which can also hand back the file's text, so a test can check
 * what was written as well as what was read. The cases run from a plain box through a cavity and a
 * cylinder to shapes whose faces are split into facets on writing.
 */
#include "kernel/core/Kernel.h"
#include "kernel/modelling/Blends.h"
#include "kernel/modelling/Booleans.h"
#include "kernel/modelling/Primitives.h"

#include "support/StepBodies.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <numeric>
#include <unistd.h>

using namespace TolvaKernel;

namespace {

// Exports the items to a file and imports the file's bytes again.
std::vector<Kernel::ImportedSolid> roundTrip(const std::vector<Kernel::ExportItem>& items,
                                             std::string* text = nullptr) {
    // The process id keeps test processes running side by side apart. Calls within one process
    // share the path, so each must remove its file before the next.
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("step-round-trip-" + std::to_string(::getpid()) + ".step");
    Kernel::exportSTEP(items, path);
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    std::filesystem::remove(path);
    if (text) text->assign(bytes.begin(), bytes.end());
    return Kernel::importSTEP(bytes);
}

TEST(StepRoundTrip, ABoxKeepsItsFacesVolumeNameAndColour) {
    const auto solids = roundTrip({{Kernel::box({10, 20, 30}, Plane::xy()), "Box", Vec3f{0.8f, 0.2f, 0.2f}}});
    ASSERT_EQ(solids.size(), 1u);
    EXPECT_EQ(solids[0].shape->solidCount(), 1);
    EXPECT_EQ(solids[0].shape->faceCount(), 6);
    EXPECT_NEAR(solids[0].shape->volume(), 6000, 1e-9);
    EXPECT_EQ(solids[0].name, "Box");
    EXPECT_EQ(solids[0].color, (Vec3f{0.8f, 0.2f, 0.2f}));
}

TEST(StepRoundTrip, ACavityStaysAVoid) {
    const ShapeRef box = Kernel::box({10, 20, 30}, Plane::xy());
    // The cut lies wholly inside the box and breaks none of its sides, so the faces add up to 6 +
    // 6 = 12.
    const ShapeRef cavity =
        Kernel::boolean(*box, *Kernel::box({2, 2, 2}, Plane{{4, 4, 4}, {0, 0, 1}, {1, 0, 0}}), BooleanOp::cut);
    std::string text;
    const auto solids = roundTrip({{cavity, "Hollow"}}, &text);
    EXPECT_NE(text.find("BREP_WITH_VOIDS"), std::string::npos);
    ASSERT_EQ(solids.size(), 1u);
    const Shape& shape = *solids[0].shape;
    EXPECT_EQ(shape.solidCount(), 1);
    EXPECT_EQ(shape.faceCount(), 12);
    EXPECT_NEAR(shape.volume(), 6000 - 8, 1e-9);
    // Two closed shells: the box and, facing inwards, the cavity.
    const Topology& topology = shape.topology();
    ASSERT_EQ(topology.components.size(), 2u);
    EXPECT_NEAR(topology.componentVolume[0] + topology.componentVolume[1], 5992, 1e-9);
    // Volumes are signed by the way a shell faces: 6000 and -8 sum to 5992. Taking the smaller one
    // leaves the order of the two shells open.
    EXPECT_LT(std::min(topology.componentVolume[0], topology.componentVolume[1]), 0);
    EXPECT_TRUE(shape.isValid());
    EXPECT_EQ(solids[0].color, std::nullopt);
}

TEST(StepRoundTrip, ACylinderKeepsItsFacetsAndVolume) {
    const ShapeRef cylinder = Kernel::cylinder(5, 10, Plane::xy());
    const auto solids = roundTrip({{cylinder, "Cylinder"}});
    ASSERT_EQ(solids.size(), 1u);
    // Every side triangle comes back as a face of its own, beside the two ends.
    std::size_t sides = 0;
    // triFace holds one entry per triangle, so this counts triangles on the cylindrical surface,
    // not faces; each match adds 1.
    for (std::uint32_t f : cylinder->body().triFace) sides += cylinder->body().faces[f].surface.is<Surface::Cylinder>();
    EXPECT_EQ(std::size_t(solids[0].shape->faceCount()), sides + 2);
    EXPECT_NEAR(solids[0].shape->volume(), cylinder->volume(), 1e-9 * cylinder->volume());
}

TEST(StepRoundTrip, WrittenFacesComeBackAsFaces) {
    const ShapeRef cube = Kernel::box({20, 20, 20}, Plane::xy());
    std::vector<int> edges(std::size_t(cube->edgeCount()));
    // Fills in 0, 1, 2 and so on, so that the fillet rounds every edge of the cube.
    std::iota(edges.begin(), edges.end(), 0);
    const std::pair<const char*, ShapeRef> cases[] = {
        {"filleted cube", Kernel::fillet(*cube, edges, 2)},
        {"sphere", Kernel::sphere(7, Plane::xy())},
        {"block whose top face touches itself", Shape::make(StepBodies::dentedBlock())},
    };
    for (const auto& [name, shape] : cases) {
        std::string text;
        const auto solids = roundTrip({{shape, name}}, &text);
        ASSERT_EQ(solids.size(), 1u) << name;
        std::size_t written = 0;
        // The leading "= " ties a match to the start of an instance. The expected count comes from
        // the text because the writer may split one source face into many.
        for (std::size_t at = text.find("= ADVANCED_FACE("); at != std::string::npos;
             at = text.find("= ADVANCED_FACE(", at + 1))
            ++written;
        EXPECT_EQ(std::size_t(solids[0].shape->faceCount()), written) << name;
        // The tolerance is relative, as the volumes of the three shapes differ.
        EXPECT_NEAR(solids[0].shape->volume(), shape->volume(), 1e-9 * shape->volume()) << name;
        EXPECT_EQ(solids[0].name, name);
    }
}

} // namespace
