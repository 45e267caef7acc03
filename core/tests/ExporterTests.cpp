/*
 * Checks which bodies an export picks, how it names the files, and what the STL, 3MF and STEP data
 * hold. A Fixture builds a regeneration result and the matching project side by side; the tests
 * pass both to Exporter and inspect the names or bytes that come back. STEP tests also hold a
 * PrivateTemp, which redirects the temporary directory so that leftover files can be counted. It
 * has to exist before the export runs.
 */
#include "core/export/Exporter.h"

#include "core/exchange/Zip.h"
#include "kernel/core/KernelError.h"
#include "kernel/modelling/Primitives.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace TolvaCore;
using namespace TolvaKernel;
namespace fs = std::filesystem;

namespace {

// Bodies live in result and their names, colours and hidden flags in project, joined by UUID. A
// body may lack the project entry, and several tests rely on that case.
struct Fixture {
    RegenResult result;
    Project project;

    /// A 10 mm cube named `name` (no `BodyInfo` when absent).
    UUID add(std::optional<std::string> name, bool hidden = false) {
        const UUID id = UUID::random();
        // Each cube starts 20 mm further along x than the one before, at 0, 20, 40 and so on.
        // Being 10 mm wide, they leave 10 mm gaps and do not touch.
        ShapeRef shape =
            Kernel::box({10, 10, 10}, Plane::make({double(result.bodies.size()) * 20, 0, 0}, {0, 0, 1}, {1, 0, 0}));
        result.bodies.push_back({id, shape, std::make_shared<Mesh>(Kernel::mesh(*shape, 0.01, 0.1, true))});
        if (name) project.bodies[id] = BodyInfo{*name, {0.2f, 0.4f, 0.6f}, hidden, std::nullopt};
        return id;
    }
    std::set<UUID> all() const { return Exporter::bodies({Exporter::Preset::Kind::all, {}}, result, project); }
    // Exports the whole fixture and keeps just the file names, in the order the exporter returns
    // them. Coarse quality is enough, since the contents are thrown away.
    std::vector<std::string> names(Exporter::Format format, bool perBody, const std::string& base) const {
        std::vector<std::string> out;
        for (auto& f :
             Exporter::exportBodies(result, project, {format, all(), perBody, Exporter::Quality::coarse}, base))
            out.push_back(f.name);
        return out;
    }
};

std::string text(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

/// Points the temporary directory at a fresh folder for the test's lifetime.
struct PrivateTemp {
    // Members are initialised before the constructor body runs, so this path is made under the
    // previous temporary directory. The random UUID keeps runs from sharing a folder.
    fs::path dir = fs::temp_directory_path() / ("exporter-test-" + UUID::random().string());
    // Copied into a string because setenv may invalidate the pointer that getenv returned. An
    // unset variable is kept as an empty string.
    std::string old = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
    PrivateTemp() {
        fs::create_directories(dir);
        setenv("TMPDIR", dir.c_str(), 1);
    }
    ~PrivateTemp() {
        // An empty old value means there was nothing to restore, so the variable is removed rather
        // than set to an empty path.
        old.empty() ? unsetenv("TMPDIR") : setenv("TMPDIR", old.c_str(), 1);
        fs::remove_all(dir);
    }
    // Counts the direct entries of the folder, without descending into subfolders.
    size_t count() const { return size_t(std::distance(fs::directory_iterator(dir), fs::directory_iterator())); }
};

} // namespace

TEST(Exporter, FormatsAndQualitiesByRawValue) {
    EXPECT_EQ(Exporter::formatFromRaw("3mf"), Exporter::Format::threeMF);
    // Raw values are matched by exact case, so STL is refused although it is how a title would be
    // written.
    EXPECT_EQ(Exporter::formatFromRaw("STL"), std::nullopt);
    EXPECT_EQ(Exporter::title(Exporter::Format::step), "STEP");
    EXPECT_FALSE(Exporter::isMesh(Exporter::Format::step));
    EXPECT_EQ(Exporter::qualityFromRaw("fine"), Exporter::Quality::fine);
    EXPECT_EQ(Exporter::qualityFromRaw("Fine"), std::nullopt);
    EXPECT_EQ(Exporter::title(Exporter::Quality::coarse), "Coarse");
    EXPECT_EQ(Exporter::linearDeflection(Exporter::Quality::fine), 0.005);
    EXPECT_EQ(Exporter::angularDeflection(Exporter::Quality::coarse), 0.35);
}

TEST(Exporter, Presets) {
    Fixture f;
    const UUID shown = f.add("A"), hidden = f.add("B", true), bare = f.add(std::nullopt);
    using K = Exporter::Preset::Kind;
    EXPECT_EQ(Exporter::bodies(Exporter::Preset::one(hidden), f.result, f.project), std::set<UUID>{hidden});
    EXPECT_EQ(Exporter::bodies(Exporter::Preset::one(UUID::random()), f.result, f.project), std::set<UUID>{});
    // A body without project information counts as visible, because nothing marks it hidden.
    EXPECT_EQ(Exporter::bodies({K::visible, {}}, f.result, f.project), (std::set<UUID>{shown, bare}));
    EXPECT_EQ(Exporter::bodies({K::all, {}}, f.result, f.project), (std::set<UUID>{shown, hidden, bare}));
}

TEST(Exporter, NothingChosenIsAnInputError) {
    Fixture f;
    f.add("A");
    try {
        // The chosen UUID belongs to no body in the result, so the selection is not empty but
        // matches nothing, and that has to give the same error as choosing none.
        Exporter::exportBodies(f.result, f.project, {Exporter::Format::stl, {UUID::random()}, false, {}}, "x");
        FAIL();
    } catch (const KernelError& e) {
        EXPECT_EQ(e.kind, KernelError::Kind::input);
        EXPECT_STREQ(e.what(), "Choose at least one body to export.");
    }
}

TEST(Exporter, FileNames) {
    struct Case {
        std::vector<std::optional<std::string>> bodies;
        Exporter::Format format;
        bool perBody;
        std::string base;
        std::vector<std::string> expected;
    };
    using F = Exporter::Format;
    // A lone body names its file itself, so Lid wins over the base Box; several bodies in one file
    // use the base, or Untitled when it is blank. Slashes and colons become dashes, which is why
    // a/b and a:b collide and the second turns into a-b 2.
    const std::vector<Case> cases{
        {{"Lid"}, F::threeMF, false, "Box", {"Lid.3mf"}},
        {{"A", "B"}, F::stl, false, "Box: lid", {"Box- lid.stl"}},
        {{"A", "B"}, F::step, false, "   ", {"Untitled.step"}},
        {{"Part", "Part"}, F::stl, true, "", {"Part.stl", "Part 2.stl"}},
        {{"Part", "part"}, F::stl, true, "", {"Part.stl", "part 2.stl"}},
        {{"a/b", "a:b"}, F::threeMF, true, "", {"a-b.3mf", "a-b 2.3mf"}},
        {{std::nullopt}, F::stl, false, "x", {"Body.stl"}},
    };
    for (const Case& c : cases) {
        // A fresh fixture for each case keeps earlier bodies out of the export.
        Fixture f;
        for (auto& name : c.bodies) f.add(name);
        EXPECT_EQ(f.names(c.format, c.perBody, c.base), c.expected) << c.base;
    }
    // Names that differ only in case collide but keep their own spelling, and the number goes on
    // counting: Body, body 2, Body 3.
    EXPECT_EQ(Exporter::uniqueFileNames({"Body", "body", "Body"}),
              (std::vector<std::string>{"Body", "body 2", "Body 3"}));
}

TEST(Exporter, OverlongNamesAreCutAtACharacterBoundary) {
    // The 239 letters and two two-byte characters make 243 bytes. A cut after byte 240 would split
    // the first é, so the name falls back to 239 bytes.
    std::string name(239, 'a');
    name += "\xC3\xA9\xC3\xA9"; // é é: the cut falls inside the first
    const std::string cut = Exporter::fileName(name);
    EXPECT_EQ(cut, std::string(239, 'a'));
    // The two names differ only past the cut, so they become equal once shortened and the second
    // needs a number.
    const auto unique = Exporter::uniqueFileNames({name, name + "x"});
    EXPECT_EQ(unique[1], cut + " 2");
}

TEST(Exporter, BodyWithoutInfoIsGreyIn3MF) {
    Fixture f;
    f.add(std::nullopt);
    auto files = Exporter::exportBodies(f.result, f.project, {Exporter::Format::threeMF, f.all(), false, {}}, "x");
    ASSERT_EQ(files.size(), 1u);
    // A 3MF file is a zip archive, so the model part has to be unpacked before its text can be
    // searched.
    const std::string model = text(Zip::read(files[0].data).at("3D/3dmodel.model"));
    EXPECT_NE(model.find("#7F7F7FFF"), std::string::npos);
    EXPECT_NE(model.find("name=\"Body\""), std::string::npos);
}

TEST(Exporter, StepNamesAndColours) {
    PrivateTemp temp;
    Fixture f;
    f.add("Lid");
    f.add(std::nullopt);
    auto files = Exporter::exportBodies(f.result, f.project, {Exporter::Format::step, f.all(), false, {}}, "x");
    const std::string step = text(files[0].data);
    EXPECT_NE(step.find("'Lid'"), std::string::npos);
    EXPECT_NE(step.find("'Body'"), std::string::npos);
    // Only the named body has a colour.
    size_t colours = 0;
    for (size_t at = step.find("COLOUR_RGB"); at != std::string::npos; at = step.find("COLOUR_RGB", at + 1)) ++colours;
    EXPECT_EQ(colours, 1u);
}

TEST(Exporter, StepPerBodyLeavesNoTemporaryFiles) {
    PrivateTemp temp;
    Fixture f;
    for (int k = 0; k < 3; ++k) f.add("P");
    auto files = Exporter::exportBodies(f.result, f.project, {Exporter::Format::step, f.all(), true, {}}, "x");
    ASSERT_EQ(files.size(), 3u);
    // rfind with position 0 matches only at the start, so this checks that each file begins with
    // the STEP header.
    for (auto& file : files) EXPECT_EQ(text(file.data).rfind("ISO-10303-21;", 0), 0u);
    EXPECT_EQ(temp.count(), 0u);
}

TEST(Exporter, FailedStepExportLeavesNoTemporaryFile) {
    PrivateTemp temp;
    Fixture f;
    const UUID id = f.add("Empty");
    // Replaces the cube with a shape that has no geometry, which makes the export throw. The body
    // keeps its UUID, so the failure does not come from an empty selection.
    f.result.bodies[0].shape = Shape::make(Body{});
    EXPECT_THROW(Exporter::exportBodies(f.result, f.project, {Exporter::Format::step, {id}, false, {}}, "x"),
                 KernelError);
    EXPECT_EQ(temp.count(), 0u);
}

TEST(Exporter, FinishedBodyKeepsItsStoredMesh) {
    Fixture f;
    const UUID id = f.add("Textured");
    // One triangle is a mesh that the cube's shape could not produce, so the file size tells which
    // source was exported.
    Mesh stored;
    stored.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    stored.indices = {0, 1, 2};
    f.result.bodies[0].mesh = std::make_shared<Mesh>(stored);
    f.result.finished.insert(id);
    for (auto quality : Exporter::allQualities()) {
        auto files = Exporter::exportBodies(f.result, f.project, {Exporter::Format::stl, {id}, false, quality}, "x");
        ASSERT_EQ(files[0].data.size(), 84u + 50u); // header, count, one triangle
    }
    // Without the finished mark the body is meshed from its shape again: six square faces give 12
    // triangles, 84 + 12 x 50 = 684 bytes, although the stored mesh still has one triangle.
    f.result.finished.clear();
    auto plain = Exporter::exportBodies(f.result, f.project, {Exporter::Format::stl, {id}, false, {}}, "x");
    EXPECT_EQ(plain[0].data.size(), 84u + 12u * 50u);
}
