// A mesh import as the window keeps it: a mesh may hold a million triangles, and the window, its
// editor, the project shown, the regeneration and every undo step each hold a copy of the project.
#include <QGroupBox>
#include <QLineEdit>
#include <QTest>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <string>

#include "app/editor/EditorReading.h"
#include "app/shell/tests/PanelWindow.h"
#include "core/document/MeshImport.h"

namespace Quarvel {
namespace {

using namespace WindowFixtures;

// A tetrahedron, its triangles facing out.
constexpr std::string_view cornerSTL = R"(solid corner
facet normal 0 0 0
outer loop
vertex 0 0 0
vertex 0 1 0
vertex 1 0 0
endloop
endfacet
facet normal 0 0 0
outer loop
vertex 0 0 0
vertex 1 0 0
vertex 0 0 1
endloop
endfacet
facet normal 0 0 0
outer loop
vertex 0 0 0
vertex 0 0 1
vertex 0 1 0
endloop
endfacet
facet normal 0 0 0
outer loop
vertex 1 0 0
vertex 0 1 0
vertex 0 0 1
endloop
endfacet
endsolid corner
)";

// The triangles' bytes of the project's first step.
const uint8_t* trianglesOf(const TolvaCore::Project& project) {
    return project.features.at(0).operation.get<TolvaCore::MeshImport>().triangles.data();
}

QLineEdit* stepNameField(ProjectWindow& window) {
    for (auto* header : window.findChildren<QGroupBox*>(QStringLiteral("FeatureHeader")))
        for (auto* field : header->findChildren<QLineEdit*>())
            if (field->accessibleName() == QStringLiteral("Name")) return field;
    return nullptr;
}

} // namespace

// The triangles read are held once from the import on, through keystrokes in the step's name, a
// rename of its body, undo and redo; and a rename builds nothing again.
TEST(ProjectWindow, AMeshImportsTrianglesAreHeldOnceThroughEditsAndUndo) {
    PanelWindow w;
    const std::vector<uint8_t> file(cornerSTL.begin(), cornerSTL.end());
    readMesh(w.editor(), file, "corner", "stl")();
    ASSERT_TRUE(waitFor([&] { return !w.editor().regenerating.get(); }));
    ASSERT_EQ(w.editor().project->features.size(), 1u);
    const uint8_t* held = trianglesOf(w.editor().project);
    const auto heldEverywhere = [&] {
        EXPECT_EQ(trianglesOf(w.window.document()), held);
        EXPECT_EQ(trianglesOf(w.editor().project), held);
        EXPECT_EQ(trianglesOf(w.editor().projectWithDraft()), held);
    };
    heldEverywhere();
    ASSERT_EQ(w.editor().result->bodies.size(), 1u);
    const auto shown = w.editor().result->bodies[0].mesh;

    QLineEdit* name = stepNameField(w.window);
    ASSERT_TRUE(name);
    QTest::mouseClick(name, Qt::LeftButton);
    ASSERT_TRUE(waitForKeyboard(*name));
    QTest::keyClicks(name, "ab");
    ASSERT_TRUE(waitFor([&] { return !w.editor().regenerating.get(); }));
    EXPECT_EQ(w.editor().project->features[0].name, "cornerab");
    heldEverywhere();
    EXPECT_EQ(w.editor().result->bodies.at(0).mesh, shown);

    const TolvaCore::UUID body = w.editor().project->features[0].id;
    w.editor().updateProject([&](TolvaCore::Project& p) { p.bodies.at(body).name = "Ball"; });
    heldEverywhere();

    // Back to before the import, and forward again.
    while (w.window.undoStack().canUndo()) w.window.undoStack().undo();
    EXPECT_TRUE(w.editor().project->features.empty());
    while (w.window.undoStack().canRedo()) {
        w.window.undoStack().redo();
        heldEverywhere();
    }
    EXPECT_EQ(w.editor().project->bodies.at(body).name, "Ball");
    w.window.undoStack().setClean();
}

} // namespace Quarvel
