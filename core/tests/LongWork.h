#pragma once
// The generators that may run for seconds at their largest inputs, each as one call made ready
// to run: what a cancellation must stop soon, for the tests and the time-to-stop benchmark.
#include "core/formula/DataBodies.h"
#include "core/print/BedGrid.h"
#include "core/regen/Regenerator.h"
#include "core/script/ScriptRunner.h"
#include "core/surface/FinishMesh.h"
#include "kernel/core/Kernel.h"
#include "kernel/core/Parallel.h"
#include "kernel/modelling/Primitives.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace TolvaCore::LongWork {

struct Generator {
    std::string name;
    /// Runs the generator once; throws Cancelled when stopped.
    std::function<void()> run;
};

/// A sphere of about 2 × segments × segments triangles.
inline TolvaKernel::ShapeRef fineSphere(int segments) {
    return TolvaKernel::Shape::make(TolvaKernel::sphereBody(
        20, TolvaKernel::Plane::xy(), TolvaKernel::Tolerance{100, 2 * std::numbers::pi / segments}));
}

/// A project of a 600 mm cube split for a 100 mm bed with pins: 216 pieces.
inline Project bedSplitProject() {
    Project project;
    const Primitive cube{{Primitive::Kind::Box{{600, 600, 600}}},
                         PlaneRef::standard(StandardPlane::xy),
                         {},
                         ResultMode::newBody,
                         std::nullopt};
    project.features.push_back(Feature{UUID::random(), "Cube", false, cube, std::nullopt});
    Split split = Split::make(project.features.back().id, std::nullopt);
    split.mode = Split::Mode::bed;
    split.bed = BedGrid{{100, 100, 100}};
    split.connector = SplitConnector::make(SplitConnector::Kind::pin);
    project.features.push_back(Feature{UUID::random(), "Split", false, split, std::nullopt});
    return project;
}

/// A script whose fillet asks for the top edges of 900 overlapping spheres joined: the run models
/// the pattern then and there, for minutes.
inline constexpr std::string_view slowScript = "b = sphere r 5\n"
                                               "pattern b along x 30 every 8 and y 30 every 8\n"
                                               "fillet b edges top r 0.5\n";

/// Every long generator at a size that runs for a second or more; `scratch` is a folder for
/// the files written. Their inputs (the table of the bars, the file to import, written here) are
/// made first, uncancelled, so that a run is the generator's work alone.
inline std::vector<Generator> generators(const std::filesystem::path& scratch) {
    std::vector<Generator> all;
    all.push_back({"bed split", [] {
                       const auto body = TolvaKernel::Kernel::box({600, 600, 600}, TolvaKernel::Plane::xy());
                       BedGrid{{100, 100, 100}}.split(*body, SplitConnector::make(SplitConnector::Kind::pin), 0.2, 0);
                   }});
    std::string text;
    for (int r = 0; r < 500; ++r) {
        for (int c = 0; c < 500; ++c)
            text += std::to_string(int(10 + 9 * std::sin(r * 0.05) * std::cos(c * 0.07))) + ",";
        text.back() = '\n';
    }
    all.push_back({"data bars", [table = std::make_shared<const DataTable>(DataTable::read(text))] {
                       DataBody body;
                       body.cell = 2;
                       DataBodies::build(body, *table, TolvaKernel::Plane::xy());
                   }});
    all.push_back({"finish mesh", [] {
                       const auto plate = TolvaKernel::Kernel::box({100, 100, 4}, TolvaKernel::Plane::xy());
                       const auto tolerance = TolvaKernel::Kernel::tolerance();
                       const auto plain = TolvaKernel::Kernel::mesh(*plate, tolerance.chord, tolerance.angle, false);
                       SurfaceTexture texture;
                       texture.scale = 0.8;
                       std::set<int64_t> top;
                       for (int f = 0; f < plate->faceCount(); ++f)
                           if (plate->propsOfFace(f)->normal.z > 0.5) top.insert(f);
                       FinishMesh::mesh(plain, {{SurfaceFinish{texture}, top}}, *plate);
                   }});
    const auto file = scratch / "long-work.step";
    // The export writes a second and more on one core; the import reads a smaller file for as long.
    all.push_back({"STEP export", [file, sphere = fineSphere(288)] {
                       TolvaKernel::Kernel::exportSTEP({{sphere, "Sphere"}}, file);
                   }});
    const auto source = scratch / "long-work-source.step";
    TolvaKernel::Kernel::exportSTEP({{fineSphere(144), "Sphere"}}, source);
    std::ifstream in(source, std::ios::binary);
    const auto bytes = std::make_shared<const std::vector<uint8_t>>(std::istreambuf_iterator<char>(in),
                                                                    std::istreambuf_iterator<char>());
    all.push_back({"STEP import", [bytes] { TolvaKernel::Kernel::importSTEP(*bytes); }});
    all.push_back({"regeneration", [] {
                       Regenerator regenerator;
                       regenerator.evaluate(bedSplitProject());
                   }});
    // Its statements alone, no modelling: 10,000 steps appended.
    all.push_back({"script run", [] {
                       ScriptRunner::run("repeat i from 1 to 100\n"
                                         "repeat j from 1 to 100\n"
                                         "box 1, 1, 1 at (i * 2, j * 2)\n"
                                         "end\n"
                                         "end\n");
                   }});
    return all;
}

} // namespace TolvaCore::LongWork
