/*
 * Checks what the editor does with outside files: meshes, STEP solids, SVG drawings, map images
 * and scripts. Helpers build the input in memory, and each test hands it to an editor from the
 * harness. An import changes the project at once, so names, ids and attachments are read straight
 * away, while anything that needs built geometry is read after finishRegeneration. Failed imports
 * and failed scripts must leave the project and the mode as they were.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/tests/EditorFixtures.h"
#include "core/document/MeshImport.h"
#include "core/document/ProjectFile.h"
#include "core/document/StepImport.h"
#include "core/exchange/MeshFileFailure.h"
#include "kernel/core/Kernel.h"
#include "kernel/core/KernelError.h"
#include "kernel/modelling/Primitives.h"

namespace Quarvel {
namespace {

using namespace Fixtures;
using TolvaCore::Project;
using TolvaKernel::Vec3f;

std::vector<uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

/// A STEP file of boxes written by the kernel, with the given names and colours.
std::vector<uint8_t> stepOf(const std::vector<std::pair<std::string, std::optional<Vec3f>>>& solids) {
    std::vector<TolvaKernel::Kernel::ExportItem> items;
    double x = 0;
    for (const auto& [name, color] : solids) {
        items.push_back({TolvaKernel::Kernel::box({10, 10, 10}, TolvaKernel::Plane::xy()), name, color});
        // The boxes are 10 wide and 20 apart, which leaves a gap of 10, so the solids never touch.
        items.back().shape = TolvaKernel::Kernel::translate(*items.back().shape, {x, 0, 0});
        x += 20;
    }
    // The random part of the name keeps tests that run at the same time off each other's files.
    const auto path = std::filesystem::temp_directory_path() / ("editor-import-" + UUID::random().string() + ".step");
    TolvaKernel::Kernel::exportSTEP(items, path);
    std::ifstream in(path, std::ios::binary);
    // The braces still pick the iterator-range constructor, because a stream iterator cannot
    // convert to a byte. The empty braces stand for the end of the stream.
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    std::filesystem::remove(path);
    return bytes;
}

/// Four triangles as an ASCII STL.
std::vector<uint8_t> tetrahedronSTL() {
    // The corners are the origin and 10 along each axis. Each edge belongs to two facets, so the
    // surface is closed, and its bounds run from 0 to 10 on all axes.
    const char* corners[4][3] = {{"0 0 0", "10 0 0", "0 10 0"},
                                 {"0 0 0", "0 10 0", "0 0 10"},
                                 {"0 0 0", "0 0 10", "10 0 0"},
                                 {"10 0 0", "0 0 10", "0 10 0"}};
    std::string text = "solid t\n";
    for (const auto& facet : corners) {
        // The normals are written as zero, so only the order of the corners can give a facet its
        // direction.
        text += "facet normal 0 0 0\nouter loop\n";
        for (const char* corner : facet) text += std::string("vertex ") + corner + "\n";
        text += "endloop\nendfacet\n";
    }
    return bytesOf(text + "endsolid t\n");
}

TEST(EditorImport, AMeshBecomesAnImportStepFramedOnceBuilt) {
    Harness h;
    auto editor = h.make();
    editor->mode = EditorMode::sketch(UUID::random());
    editor->importMesh(tetrahedronSTL(), "corner", "STL");
    ASSERT_EQ(editor->project->features.size(), 1u);
    const auto& feature = editor->project->features[0];
    EXPECT_EQ(feature.name, "corner");
    EXPECT_EQ(feature.operation.get<TolvaCore::MeshImport>().name, "corner");
    // Triangles are stored as raw bytes: 4 triangles of 9 floats of 4 bytes, 144 in all.
    EXPECT_EQ(feature.operation.get<TolvaCore::MeshImport>().triangles.size(), 4u * 9 * 4);
    EXPECT_EQ(editor->project->bodies.at(feature.id).name, "corner");
    EXPECT_EQ(editor->selectedFeature.get(), feature.id);
    EXPECT_EQ(editor->mode.get(), EditorMode::model());

    const Camera before = editor->camera;
    h.loop.advance(100ms);
    EXPECT_EQ(editor->camera.get(), before); // waits for the run
    h.finishRegeneration();
    // The second gives the camera time to settle once the body is built. The target is then the
    // middle of the bounds, (0 + 10) / 2 = 5.
    h.loop.advance(1s);
    EXPECT_NEAR(editor->camera->target.x, 5, 1e-5);
    EXPECT_NEAR(editor->camera->target.z, 5, 1e-5);
}

TEST(EditorImport, UnreadableFilesChangeNothing) {
    struct Case {
        std::vector<uint8_t> data;
        std::string extension;
        std::string message;
    };
    // The first row holds a good mesh, so its extension alone is refused. The last spells its
    // extension in capitals and still reaches the STEP reader, as its message shows.
    const Case cases[] = {
        {tetrahedronSTL(), "obj", "Only STL and 3MF meshes can be imported."},
        {bytesOf("solid empty\nendsolid empty\n"), "stl", "The file has no triangles."},
        {bytesOf("ISO-10303-21;\nHEADER;\nENDSEC;\nEND-ISO-10303-21;\n"), "STP",
         "This is not a STEP file Quarvel can read (no DATA section)."},
    };
    for (const Case& c : cases) {
        Harness h;
        auto editor = h.make();
        const UUID open = UUID::random();
        // A successful mesh import leaves sketch mode, so starting inside a sketch shows that a
        // failed one does not.
        editor->mode = EditorMode::sketch(open);
        try {
            editor->importMesh(c.data, "part", c.extension);
            // Reached only if the import did not throw, which would otherwise pass unnoticed.
            ADD_FAILURE() << c.extension;
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
        EXPECT_TRUE(editor->project->features.empty());
        EXPECT_EQ(editor->mode.get(), EditorMode::sketch(open));
    }
}

TEST(EditorImport, StepFilesKeepTheirBytesUnderFreeNames) {
    Harness h;
    auto editor = h.make();
    const auto bytes = stepOf({{"Bracket", std::nullopt}});
    editor->importMesh(bytes, "bracket", "STEP");
    editor->importMesh(bytes, "bracket", "step");
    const Project& p = editor->project;
    ASSERT_EQ(p.features.size(), 2u);
    EXPECT_EQ(p.features[0].name, "bracket");
    EXPECT_EQ(p.features[1].name, "bracket");
    EXPECT_EQ(p.features[0].operation.get<TolvaCore::StepImport>().file, "bracket.step");
    // Steps may share a name, but attachments are keyed by file name, so the second gets a number.
    // The extension is written in lower case, even for "STEP".
    EXPECT_EQ(p.features[1].operation.get<TolvaCore::StepImport>().file, "bracket 2.step");
    EXPECT_EQ(p.attachments.at("bracket 2.step"), bytes);
    // The body takes the solid's name from inside the file, while the step takes the name given to
    // importMesh.
    EXPECT_EQ(p.bodies.at(p.features[0].id).name, "Bracket");
    EXPECT_EQ(editor->selectedFeature.get(), p.features[1].id);
}

// A STEP file's name, hidden or of the longest a folder holds, gives an attachment the package
// can hold, so that the project that imported it is saved.
TEST(EditorImport, StepFilesOfAnyNameLeaveTheProjectSaveable) {
    Harness h;
    auto editor = h.make();
    const auto bytes = stepOf({{"Bracket", std::nullopt}});
    // With ".step" added, this base fills the limit to the last byte.
    const std::string longest(TolvaCore::Project::attachmentNameBytes - std::string(".step").size(), 'a');
    // The longest name comes twice, so the second import has to make room for a number.
    for (const std::string& base : {std::string(".hid"), longest, longest}) editor->importMesh(bytes, base, "step");
    const Project& p = editor->project;
    ASSERT_EQ(p.features.size(), 3u);
    // The leading dot is dropped, so the attachment is not a hidden file.
    EXPECT_EQ(p.features[0].operation.get<TolvaCore::StepImport>().file, "hid.step");
    EXPECT_EQ(p.features[1].operation.get<TolvaCore::StepImport>().file, longest + ".step");
    // The number " 2" takes two bytes, so two are cut from the base and the full name stays
    // exactly at the limit.
    EXPECT_EQ(p.features[2].operation.get<TolvaCore::StepImport>().file, longest.substr(2) + " 2.step");
    const auto package = std::filesystem::temp_directory_path() / ("editor-import-" + UUID::random().string() +
                                                                   std::string(TolvaCore::ProjectFile::packageSuffix));
    EXPECT_NO_THROW(TolvaCore::ProjectFile::save(p, package));
    EXPECT_EQ(TolvaCore::ProjectFile::open(package).attachments, p.attachments);
    std::filesystem::remove_all(package);
}

TEST(EditorImport, UnnamedStepSolidsAreNumberedAndColouredFromThePalette) {
    Harness h;
    auto editor = h.make();
    editor->importMesh(stepOf({{"", std::nullopt}, {"", std::nullopt}, {"", std::nullopt}}), "bracket", "step");
    const Project& p = editor->project;
    const UUID f = p.features[0].id;
    // The first solid uses the step's own id and the plain base name. Later ones get an id from
    // partID with their index, and a number one higher than that index.
    EXPECT_EQ(p.bodies.at(f).name, "bracket");
    const auto& palette = TolvaCore::BodyInfo::palette();
    const auto second = p.bodies.at(TolvaCore::StepImport::partID(1, f));
    const auto third = p.bodies.at(TolvaCore::StepImport::partID(2, f));
    EXPECT_EQ(second.name, "bracket 2");
    EXPECT_EQ(third.name, "bracket 3");
    // Part 1 takes palette entry 2 and part 2 takes entry 4. The remainder wraps the index round
    // when the palette is shorter.
    EXPECT_EQ(second.color, palette[(1 + 1) % palette.size()]);
    EXPECT_EQ(third.color, palette[(2 + 2) % palette.size()]);
    h.finishRegeneration();
    EXPECT_EQ(editor->result->bodies.size(), 3u);
}

TEST(EditorImport, StepColoursAreKeptWithinTheColourRange) {
    Harness h;
    auto editor = h.make();
    auto bytes = stepOf({{"a", Vec3f{0.25f, 0.5f, 0.75f}}, {"b", Vec3f{0.25f, 0.5f, 0.75f}}});
    // Push the file's colours out of range, as a careless writer might.
    std::string text(bytes.begin(), bytes.end());
    // Searching again from the same place ends because the replacement no longer matches. Both
    // replacements are four characters long, so the rest of the file keeps its positions.
    for (size_t at = text.find("0.25"); at != std::string::npos; at = text.find("0.25", at))
        text.replace(at, 4, "7.25");
    for (size_t at = text.find("0.75"); at != std::string::npos; at = text.find("0.75", at))
        text.replace(at, 4, "-.75");
    editor->importMesh(bytesOf(text), "pair", "step");
    const UUID f = editor->project->features[0].id;
    // 7.25 is cut to 1 and -.75 is raised to 0, while the untouched 0.5 stays. The second solid is
    // checked as well, since its body is set up under another id.
    EXPECT_EQ(editor->project->bodies.at(f).color, (Vec3f{1, 0.5f, 0}));
    EXPECT_EQ(editor->project->bodies.at(TolvaCore::StepImport::partID(1, f)).color, (Vec3f{1, 0.5f, 0}));
}

TEST(EditorImport, ADrawingGoesOnTheSelectedFlatFaceOrPlane) {
    const auto drawing = TolvaCore::SVGDrawing::fromData(bytesOf(
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="10"><rect width="20" height="10"/></svg>)"));
    const auto sample = ExtrudedRectangle::make();
    enum class Chosen { flatFace, originPlane, nothing, openSketch };
    for (Chosen chosen : {Chosen::flatFace, Chosen::originPlane, Chosen::nothing, Chosen::openSketch}) {
        Harness h;
        auto editor = h.make(sample.project);
        editor->regenerate();
        h.finishRegeneration();
        if (chosen == Chosen::flatFace) editor->selection = Selection{Pick::face(sample.extrude, 0)};
        if (chosen == Chosen::originPlane)
            editor->selection = Selection{Pick::originPlane(TolvaCore::StandardPlane::yz)};
        if (chosen == Chosen::openSketch) editor->enterSketch(sample.sketch);
        int documents = 0;
        // Set after the sketch is entered, so only the changes made by placing the drawing are
        // counted.
        editor->onChange = [&](const Project&, MergeKey) { ++documents; };

        editor->placeSVG(drawing, 40);
        const Project& p = editor->project;
        const UUID sketch = *editor->mode->sketchID();
        const auto& entities = p[sketch]->operation.get<TolvaCore::Sketch>().entities;
        if (chosen == Chosen::openSketch) {
            EXPECT_EQ(sketch, sample.sketch);
            EXPECT_EQ(p.features.size(), 2u);
            // With a sketch open, the curves join it in one change. Otherwise there are two
            // changes and a third feature, the new sketch.
            EXPECT_EQ(documents, 1);
        } else {
            EXPECT_EQ(p.features.size(), 3u);
            EXPECT_EQ(documents, 2);
            const auto plane = p[sketch]->operation.get<TolvaCore::Sketch>().plane;
            const auto expected = chosen == Chosen::flatFace ? TolvaCore::PlaneRef::face(sample.extrude, 0)
                                  : chosen == Chosen::originPlane
                                      ? TolvaCore::PlaneRef::standard(TolvaCore::StandardPlane::yz)
                                      : TolvaCore::PlaneRef::standard(TolvaCore::StandardPlane::xy);
            EXPECT_EQ(plane, expected);
        }
        EXPECT_EQ(editor->tool.get(), SketchTool::select); // the placed curves are ready to move
        const auto placed = drawing.placed(40, {0, 0});
        // Without this, an empty drawing would match an empty selection and the checks below would
        // prove nothing.
        ASSERT_FALSE(placed.empty());
        EXPECT_EQ(editor->selection->size(), placed.size());
        for (const auto& pick : editor->selection.get()) {
            EXPECT_TRUE(std::ranges::any_of(entities,
                                            [&](const auto& e) { return e.id == pick.get<Pick::SketchEntity>().id; }));
        }
    }
}

TEST(EditorImport, ADrawingOnACurvedFaceGoesOnXY) {
    Harness h;
    TolvaCore::Project project;
    const UUID circle = project.append(
        TolvaCore::Sketch{TolvaCore::PlaneRef::standard(TolvaCore::StandardPlane::xy),
                          {TolvaCore::SketchEntity::make({TolvaCore::SketchEntity::Geometry::Circle{{0, 0}, 5}})}});
    const UUID cylinder = project.append(TolvaCore::Extrude{circle, {{0, 0}}, {}, 10, false});
    auto editor = h.make(project);
    editor->regenerate();
    h.finishRegeneration();
    // Faces have no promised order, so the curved one is found by its missing plane. If none is
    // found, -1 remains and the assertion stops the test before it is used as an index.
    int curved = -1;
    const auto& shape = *editor->result->body(cylinder)->shape;
    for (int f = 0; f < shape.faceCount(); ++f)
        if (!shape.plane(f)) curved = f;
    ASSERT_GE(curved, 0);
    editor->selection = Selection{Pick::face(cylinder, curved)};
    editor->placeSVG(TolvaCore::SVGDrawing::fromData(
                         bytesOf(R"(<svg xmlns="http://www.w3.org/2000/svg"><rect width="20" height="10"/></svg>)")),
                     20);
    EXPECT_EQ(editor->editingSketch()->plane, TolvaCore::PlaneRef::standard(TolvaCore::StandardPlane::xy));
}

TEST(EditorImport, MapFilesGoToTheOpenMapCommand) {
    Harness h;
    auto editor = h.make();
    editor->importMap("terrain.png", {1, 2});
    // With no command open, the file still goes to the command layer. The fake only counts the
    // call, so no command appears on the editor.
    EXPECT_EQ(h.commands.mapImports, 1);
    EXPECT_FALSE(editor->command.get());

    TolvaCore::Project withFile;
    // The project already holds this name, so the import below must choose "outline 2.SVG",
    // keeping the extension's capitals.
    withFile.attachments["outline.SVG"] = {9};
    editor = h.make(withFile);
    Command map;
    map.kind = Command::Kind::map;
    editor->command = map;
    editor->importMap("outline.SVG", {3, 4});
    // The count goes on from 1, because both editors share the harness and its fake commands.
    EXPECT_EQ(h.commands.mapImports, 2);
    ASSERT_TRUE(editor->command.get()->attachment);
    EXPECT_EQ(editor->command.get()->attachment->name, "outline 2.SVG");
    EXPECT_EQ(editor->command.get()->attachment->data, (std::vector<uint8_t>{3, 4}));
    // Only loadMapRaster sets this flag, so it also shows which way the file went. The extension
    // is recognised in capitals.
    EXPECT_TRUE(h.commands.lastMapWasSVG);
}

TEST(EditorImport, AScriptRebuildsTheProject) {
    Harness h;
    const auto sample = ExtrudedRectangle::make();
    auto editor = h.make(sample.project);
    // An open command, an open sketch and a selection give the script something to clear, or to
    // leave alone when it fails.
    editor->command = Command{};
    editor->enterSketch(sample.sketch);
    editor->selection = Selection{Pick::originPlane(TolvaCore::StandardPlane::xy)};
    int documents = 0;
    editor->onChange = [&](const Project&, MergeKey) { ++documents; };

    std::vector<ScriptRunEnd> ends;
    const auto tell = [&](ScriptRunEnd end) { ends.push_back(std::move(end)); };
    editor->runScriptFile("this is not a script (", false, tell);
    // The script's result arrives once the backend's waiting jobs are released and the loop has
    // run what they posted.
    h.finishRegeneration();
    ASSERT_EQ(ends.size(), 1u);
    ASSERT_TRUE(ends[0].error);
    EXPECT_FALSE(ends[0].dropped);
    EXPECT_EQ(editor->mode.get(), EditorMode::sketch(sample.sketch)); // a failed run changes nothing
    EXPECT_FALSE(editor->selection->empty());
    EXPECT_EQ(documents, 0);

    editor->runScriptFile("", false, tell);
    EXPECT_EQ(h.commands.cancels, 0); // not before it ran
    h.finishRegeneration();
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_FALSE(ends[1].error || ends[1].dropped);
    // The open command is cancelled only after a run succeeds, so a script that fails does not
    // cost the user their work in progress.
    EXPECT_EQ(h.commands.cancels, 1);
    EXPECT_EQ(editor->mode.get(), EditorMode::model());
    EXPECT_TRUE(editor->selection->empty());
    EXPECT_TRUE(editor->project->features.empty());
    // The whole rebuild is announced as one change, and the earlier failed run added none.
    EXPECT_EQ(documents, 1);
    EXPECT_FALSE(editor->selectedFeature.get()); // the sketch it had selected is gone
}

} // namespace
} // namespace Quarvel
