// Real STEP files from Debian packages (see data/step/SOURCES): every one imports as closed solids
// with the face counts and volumes an independent reader gives them.
#include "kernel/core/Kernel.h"

#include "support/Gunzipped.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>

using namespace TolvaKernel;

namespace {

std::vector<std::uint8_t> gunzip(const std::string& name) {
    return TolvaKernel::testing::gunzipped("step/" + name + ".gz");
}

} // namespace

TEST(StepFiles, ImportAsClosedSolids) {
    // Faces and volumes (mm³) as the validator reads them (DRAWEXE stepread, nbshapes, vprops).
    // Curved edges follow the kernel's chord and angle, so volumes of small curved parts come out
    // a little low; frame.step (inches, degrees) is held to 0.1 %.
    const struct {
        const char* file;
        int faces;
        double volume, tolerance;
        const char* name;
    } cases[] = {
        {"frame.step", 375, 1.01566e7, 0.001, "PROESOURCE"},      {"screw.step", 10, 3788.27, 0.01, "the product name"},
        {"linkrods.step", 37, 3.84701, 0.01, "the product name"}, {"step_boundary_colors.stp", 6, 1e6, 0.01, ""},
        {"component8.step", 21, 18388.5, 0.01, "Rhino Product"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto solids = Kernel::importSTEP(gunzip(c.file));
        ASSERT_EQ(solids.size(), 1u);
        const Shape& shape = *solids[0].shape;
        EXPECT_TRUE(shape.isValid());
        EXPECT_EQ(shape.solidCount(), 1);
        EXPECT_EQ(shape.faceCount(), c.faces);
        EXPECT_NEAR(shape.volume(), c.volume, c.volume * c.tolerance);
        EXPECT_EQ(solids[0].name, c.name);
    }
}

TEST(StepFiles, AssemblyGivesNamedColouredSolids) {
    const auto solids = Kernel::importSTEP(gunzip("as1-tu-203.stp"));
    ASSERT_EQ(solids.size(), 18u);
    // The validator's solids in its order: faces per solid, and the total volume.
    const int faces[] = {8, 8, 4, 7, 8, 7, 8, 7, 8, 16, 18, 7, 8, 7, 8, 7, 8, 16};
    const std::map<int, std::string> names{{4, "rod"}, {7, "bolt"}, {8, "nut"}, {16, "l-bracket"}, {18, "plate"}};
    double volume = 0;
    for (std::size_t i = 0; i < solids.size(); ++i) {
        const Shape& shape = *solids[i].shape;
        EXPECT_TRUE(shape.isValid());
        EXPECT_EQ(shape.faceCount(), faces[i]);
        EXPECT_EQ(solids[i].name, names.at(faces[i]));
        EXPECT_TRUE(solids[i].color.has_value());
        volume += shape.volume();
    }
    EXPECT_NEAR(volume, 764519, 764519 * 0.01);
}
