#include <gtest/gtest.h>

#include <functional>

#include "app/commands/CommandStarts.h"
#include "app/tests/CommandFixtures.h"
#include "core/document/ProjectFile.h"

namespace Quarvel {
namespace {

using namespace CommandTests;

// A 40 × 30 block 15 high, as the window saved it: a hole through its top, then a rounded
// upright edge, then a 6 mm chamfer on its front top edge. The chamfer's face comes after the
// hole's and the rounding's faces in the body, so taking either away renumbers it; the top face
// keeps its number but changes its area.
Project bevelledBlock() {
    return TolvaCore::ProjectFile::open(std::string(QUARVEL_TEST_DATA) + "/sketch-on-face/bevelled-block.quarvel");
}

using Step = FeatureOperation::Case;

UUID stepOf(const Project& project, Step kind) {
    for (const Feature& f : project.features)
        if (f.operation.kind() == kind) return f.id;
    return {};
}

int flatFaceFacing(const TolvaKernel::Shape& shape, Vec3 normal) {
    for (int face = 0; face < shape.faceCount(); ++face)
        if (const auto plane = shape.plane(face); plane && dot(plane->normal, normal) > 0.999) return face;
    return -1;
}

// Lets the open command's preview run, takes it, and applies the project it left.
void commitRegenerated(CommandHarness& h, Editor& editor) {
    h.finishRegeneration();
    editor.commitCommand();
    h.finishRegeneration();
}

TEST(SketchOnFace, ASketchFindsItsFaceAgainWhenAnEarlierStepGoes) {
    const Vec3 top{0, 0, 1}, bevel = normalize(Vec3{0, -1, 1});
    struct Change {
        const char* name;
        Vec3 face;
        Step step;
        bool deleted;
    };
    const Change changes[] = {
        {"top face, hole deleted", top, Step::hole, true},
        {"top face, chamfer suppressed", top, Step::chamfer, false},
        {"chamfer face, hole deleted", bevel, Step::hole, true},
        {"chamfer face, hole suppressed", bevel, Step::hole, false},
        {"chamfer face, fillet deleted", bevel, Step::fillet, true},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        CommandHarness h;
        const Project block = bevelledBlock();
        const UUID body = stepOf(block, Step::extrude), step = stepOf(block, c.step);
        auto editor = h.open(block);

        // A word on the face, embossed 1 mm, each step made by its command.
        editor->selection = Selection{Pick::face(body, flatFaceFacing(*editor->result->body(body)->shape, c.face))};
        beginSketch(*editor);
        commitRegenerated(h, *editor);
        const UUID sketch = *editor->mode->sketchID();
        const SketchEntity text = SketchEntity::make({SketchText::make("Text", {-8, -2}, 4, 0, "Helvetica-Bold")});
        editor->addSketchEntities({text});
        editor->selection = Selection{Pick::sketchEntity(text.id)};
        h.finishRegeneration();
        beginEmboss(*editor);
        const UUID emboss = editor->command.get()->draft->id;
        commitRegenerated(h, *editor);
        ASSERT_EQ(editor->result->status.at(emboss), FeatureStatus::ok());

        if (c.deleted)
            editor->deleteFeature(step);
        else
            editor->updateProject([&](Project& p) { p.update(step, [](Feature& f) { f.suppressed = true; }); });
        h.finishRegeneration();
        const RegenResult& result = editor->result;
        EXPECT_EQ(result.status.at(sketch).message(), std::nullopt);
        EXPECT_EQ(result.status.at(emboss).message(), std::nullopt);
        const auto plane = result.sketchPlanes.find(sketch);
        EXPECT_GT(plane == result.sketchPlanes.end() ? 0 : dot(plane->second.normal, c.face), 0.999);
    }
}

} // namespace
} // namespace Quarvel
