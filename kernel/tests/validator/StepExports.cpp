// Writes STEP exports of a few typical bodies into a folder, with a list of what each file holds
// by our own count (solids, shells, faces, volume), for scripts/step-check.sh to compare with an
// independent reader.
#include "kernel/core/Kernel.h"
#include "kernel/modelling/Blends.h"
#include "kernel/modelling/Booleans.h"
#include "kernel/modelling/ExtrudeRevolve.h"
#include "kernel/modelling/PlanarFace.h"
#include "kernel/modelling/Primitives.h"

#include "../support/StepBodies.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <numeric>
#include <sstream>

using namespace TolvaKernel;

namespace {

// Counts by restarting the search one character past each hit, until find reports npos. Text
// without a match gives 0.
int occurrences(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// A 40 × 30 plate, 8 thick, whose four vertical edges are rounded with radius 6.
ShapeRef roundedPlate() {
    const double w = 40, h = 30, r = 6;
    // The segments run counterclockwise and each starts where the one before ended, with the last
    // returning to (6, 0), so the outline closes. Each arc gives its centre, start and end, and
    // the straight sides are shortened by r at both ends to meet the arcs. The corners take (4 -
    // π) · 36 ≈ 30.9 off the 1200 area, so the extruded volume is about 9352.8.
    const std::vector<Segment> outline = {
        Segment::line({r, 0}, {w - r, 0}), Segment::arc({w - r, r}, {w - r, 0}, {w, r}, true),
        Segment::line({w, r}, {w, h - r}), Segment::arc({w - r, h - r}, {w, h - r}, {w - r, h}, true),
        Segment::line({w - r, h}, {r, h}), Segment::arc({r, h - r}, {r, h}, {0, h - r}, true),
        Segment::line({0, h - r}, {0, r}), Segment::arc({r, r}, {0, r}, {r, 0}, true)};
    return Kernel::extrude(*Kernel::face(Plane::xy(), {outline}), {0, 0, 1}, 8, false);
}

// A 20 mm cube with every edge rounded (radius 2) or bevelled (2 mm).
ShapeRef blendedCube(bool chamfer) {
    const ShapeRef cube = Kernel::box({20, 20, 20}, Plane::xy());
    // Edges are named by index, so filling the list with 0 to edgeCount() - 1 selects the whole
    // cube.
    std::vector<int> edges(std::size_t(cube->edgeCount()));
    std::iota(edges.begin(), edges.end(), 0);
    return chamfer ? Kernel::chamfer(*cube, edges, 2) : Kernel::fillet(*cube, edges, 2);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: step_validator_exports FOLDER\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    // Must come before any file is opened, since an ofstream does not create missing folders. A
    // folder that already exists is accepted.
    std::filesystem::create_directories(folder);

    const ShapeRef box = Kernel::box({10, 20, 30}, Plane::xy());
    // The small cube spans 4 to 6 on each axis, strictly inside the box, so the cut leaves an
    // enclosed void and a volume of 6000 - 8 = 5992.
    const ShapeRef cavity =
        Kernel::boolean(*box, *Kernel::box({2, 2, 2}, Plane{{4, 4, 4}, {0, 0, 1}, {1, 0, 0}}), BooleanOp::cut);
    const ShapeRef cylinder = Kernel::cylinder(5, 10, Plane::xy());
    // The tool runs from z = -5 to 15 and so passes both faces of the 5 thick plate, leaving a
    // through hole with no end caps lying on the plate's faces. The volume is 3000 - 80π ≈
    // 2748.67.
    const ShapeRef drilled =
        Kernel::boolean(*Kernel::box({30, 20, 5}, Plane::xy()),
                        *Kernel::cylinder(4, 20, Plane{{15, 10, -5}, {0, 0, 1}, {1, 0, 0}}), BooleanOp::cut);
    // In the last entry the cylinder is moved to x = 25 to 35, clear of the box that ends at x =
    // 10, so the two volumes simply add up.
    const std::vector<std::pair<std::string, std::vector<Kernel::ExportItem>>> files = {
        {"box.step", {{box, "Box", Vec3f{0.8f, 0.2f, 0.2f}}}},
        {"cavity.step", {{cavity, "Box with a cavity", std::nullopt}}},
        {"cylinder.step", {{cylinder, "Cylinder", std::nullopt}}},
        {"drilled-plate.step", {{drilled, "Drilled plate", Vec3f{0.1f, 0.5f, 0.9f}}}},
        {"rounded-plate.step", {{roundedPlate(), "Rounded plate", std::nullopt}}},
        {"sphere.step", {{Kernel::sphere(7, Plane::xy()), "Sphere", std::nullopt}}},
        {"filleted-cube.step", {{blendedCube(false), "Filleted cube", Vec3f{0.9f, 0.6f, 0.1f}}}},
        {"chamfered-cube.step", {{blendedCube(true), "Chamfered cube", std::nullopt}}},
        {"dented-block.step", {{Shape::make(StepBodies::dentedBlock()), "Dented block", std::nullopt}}},
        {"two-items.step",
         {{box, "First", std::nullopt}, {Kernel::translate(*cylinder, {30, 0, 0}), "Second", Vec3f{0, 1, 0}}}},
    };
    std::ofstream list(folder / "list.txt");
    for (const auto& [name, items] : files) {
        const std::filesystem::path path = folder / name;
        Kernel::exportSTEP(items, path);
        // The entity counts come from the text read back from disk, while the volume comes from
        // the shapes in memory.
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        double volume = 0;
        for (const Kernel::ExportItem& item : items) volume += item.shape->volume();
        char volumeText[64];
        // Twelve significant digits keep rounding in the text small, and %g drops trailing zeros,
        // so a whole volume prints as 5992.
        std::snprintf(volumeText, sizeof volumeText, "%.12g", volume);
        // A solid is written as one of two entities, depending on whether it has voids, so both
        // are added. The "= " and "(" around each name keep longer names such as
        // ORIENTED_CLOSED_SHELL out of the count. The field order is path, solids, shells, faces,
        // volume.
        list << path.string() << ' '
             << occurrences(text.str(), "= MANIFOLD_SOLID_BREP(") + occurrences(text.str(), "= BREP_WITH_VOIDS(") << ' '
             << occurrences(text.str(), "= CLOSED_SHELL(") << ' ' << occurrences(text.str(), "= ADVANCED_FACE(") << ' '
             << volumeText << '\n';
    }
    return 0;
}
