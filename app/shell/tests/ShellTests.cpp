// The application on Qt: settings that keep their types in any locale, documents and their undo,
// and the OpenGL renderer drawing off screen. Runs under a display (xvfb in CI); without one, and
// where OpenGL 3.3 is missing, the drawing cases are skipped.
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSettings>
#include <QThread>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFramebufferObject>
#include <QOpenGLWidget>
#include <QTest>
#include <QUndoStack>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>

#include "app/commands/Commands.h"
#include "app/commands/CommandHooks.h"
#include "app/shell/GlRenderer.h"
#include "app/shell/InstalledHooks.h"
#include "app/shell/ProgramStart.h"
#include "app/shell/ProjectWindow.h"
#include "app/shell/QtHost.h"
#include "app/shell/Viewport.h"
#include "app/shell/sessions/TestPlatform.h"
#include "app/shell/tests/WindowFixtures.h"
#include "app/viewport/Scene.h"
#include "core/document/Primitive.h"
#include "core/document/Split.h"
#include "core/document/ProjectFile.h"
#include "kernel/core/Mesh.h"
#include "kernel/modelling/Primitives.h"

namespace Quarvel {
namespace {

namespace fs = std::filesystem;

// The shell services are built from a reference to settings, so settings is declared first:
// members are built in the order of declaration and destroyed in reverse, which keeps the
// reference valid for the whole life of shell. The tests declare a Services before their window
// for the same reason, so that the window goes first.
struct Services {
    QtSettings settings;
    ShellServices shell{settings};
};

using namespace WindowFixtures;

TEST(QtSettings, ValuesKeepTheirTypeWhateverTheLocale) {
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // A later setlocale may overwrite the text the query returned, so the name is copied before
    // the locale is changed.
    const std::string saved = previous ? previous : "C";
    // German writes 0.4 as 0,4, which would show at once in an encoder that followed the locale.
    // Where the machine lacks this locale the call changes nothing, and the checks run in the
    // current one.
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    // Each value is there for its type, and two for their content: 1e-300 needs an exponent to
    // survive as text, and "d:x" is a string that begins like an encoded double and must still
    // come back as a string.
    const Settings::Value values[] = {true, int64_t(-42), 0.4, 1e-300, std::string("3mf"), std::string("d:x")};
    for (const Settings::Value& v : values) EXPECT_EQ(QtSettings::decode(QtSettings::encode(v)), v);
    // The mark d: tells a double from text, and the number has a point and no trailing digits,
    // though the locale is still the German one here.
    EXPECT_EQ(QtSettings::encode(0.4), "d:0.4");
    std::setlocale(LC_ALL, saved.c_str());
    // Text written by hand, without a type mark, stays text.
    EXPECT_EQ(QtSettings::decode("0.4"), Settings::Value(std::string("0.4")));
    // The mark alone does not make a double. With a comma the rest is no number, so the whole text
    // comes back, its mark included.
    EXPECT_EQ(QtSettings::decode("d:0,4"), Settings::Value(std::string("d:0,4")));
}

TEST(QtSettings, EachTestProcessKeepsItsOwn) {
    // A QSettings without arguments takes its place from the organisation name and the path that
    // main sets, so this holds only because main sets both before the tests run.
    const std::string file = QSettings().fileName().toStdString();
    // Joining an empty name adds a trailing separator. Without it a neighbouring folder whose name
    // merely begins the same, such as one ending in 12 beside one ending in 1, would pass too.
    EXPECT_TRUE(file.starts_with((processFolder() / "").string())) << file;
}

TEST(ProjectWindow, NewProjectsSaveWithoutThumbnailAndReopen) {
    Services s;
    ProjectWindow window(TolvaCore::Project{}, std::nullopt, s.shell);
    EXPECT_TRUE(window.document().features.empty());
    EXPECT_EQ(window.document().formatVersion, 1);
    EXPECT_EQ(window.size(), QSize(ProjectWindow::defaultWidth, ProjectWindow::defaultHeight));

    const fs::path package = freshFolder("save") / "Part.quarvel";
    // Copied for the same reason as in the settings test: the next setlocale may overwrite the
    // returned text.
    const std::string locale = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "de_DE.UTF-8"); // numbers in the file stay C-locale
    // The colour gives the file fractions to write, where a decimal comma would break the JSON.
    // 0.25, 0.5 and 0.75 are exact in binary, so the reopened document can be compared with == at
    // the end.
    window.editor().updateProject([](TolvaCore::Project& p) { p.bodies[UUID::random()].color = {0.25f, 0.5f, 0.75f}; });
    // Only the folder around the package is required here. The package is itself a folder, holding
    // project.json, and is left for save to make.
    ASSERT_TRUE(fs::exists(package.parent_path()));
    TolvaCore::ProjectFile::save(window.document(), package);
    std::setlocale(LC_ALL, locale.c_str());
    EXPECT_TRUE(fs::exists(package / "project.json"));
    EXPECT_FALSE(fs::exists(package / "thumbnail.png"));
    QString failure;
    // open takes the path of the project.json inside the package here, while the test of
    // unreadable packages hands it the folder. It returns a plain pointer, which the caller owns,
    // and on failure null with the reason in the last argument.
    std::unique_ptr<ProjectWindow> reopened(
        ProjectWindow::open(QString::fromStdString((package / "project.json").string()), s.shell, failure));
    ASSERT_TRUE(reopened) << failure.toStdString();
    EXPECT_EQ(reopened->document(), window.document());
}

TEST(ProjectWindow, UnreadablePackagesGiveTheirSentenceAndNoWindow) {
    Services s;
    const fs::path empty = freshFolder("empty");
    const fs::path newer = freshFolder("newer");
    // The stream is a temporary, so it is closed and its text written out at the end of the
    // statement, before open reads the file.
    std::ofstream(newer / "project.json") << R"({"formatVersion": 2, "features": []})";
    const fs::path unknown = freshFolder("unknown");
    std::ofstream(unknown / "project.json") << R"({"formatVersion": -1, "features": [], "bodies": []})";
    // New projects have format 1, so 2 stands for a later version and -1 for a number that belongs
    // to none. The empty folder lacks the file altogether.
    struct Case {
        fs::path path;
        std::string sentence;
    } cases[] = {{empty, "This project package has no project.json."},
                 {newer, "This project was saved by a newer version of Quarvel (format 2)."},
                 {unknown, "This project names a format no version of Quarvel wrote (format -1)."}};
    for (const Case& c : cases) {
        QString failure;
        EXPECT_EQ(ProjectWindow::open(QString::fromStdString(c.path.string()), s.shell, failure), nullptr);
        EXPECT_EQ(failure.toStdString(), c.sentence);
    }
}

TEST(ProjectWindow, EditsAreUndoStepsAndUndoReachesTheEditor) {
    Services s;
    ProjectWindow window(TolvaCore::Project{}, std::nullopt, s.shell);
    window.show();
    int writes = 0;
    // The window's own handler is kept and called from the counting one. Replacing it outright
    // would cut the editor off from the document, and no undo step would be made.
    const auto write = window.editor().onChange;
    window.editor().onChange = [&](const TolvaCore::Project& p, MergeKey merge) {
        ++writes;
        write(p, merge);
    };
    // A copy, since the document changes with the edit and the undo has to be compared with its
    // earlier state.
    const TolvaCore::Project before = window.document();
    window.editor().updateProject([](TolvaCore::Project& p) { p.bodies[UUID::random()].name = "Lid"; });
    EXPECT_EQ(window.undoStack().count(), 1);
    EXPECT_EQ(writes, 1);
    EXPECT_TRUE(window.isWindowModified());
    window.undoStack().undo();
    EXPECT_EQ(window.document(), before);
    // The undo has to reach both sides: the document the window holds and the project the editor
    // works on. Were only the first set back, the next edit would start from the undone state and
    // bring it back.
    EXPECT_EQ(window.editor().project.get(), before);
    EXPECT_EQ(writes, 1); // the editor took the older project without writing it back
    window.undoStack().redo();
    // The redo is checked on the editor's side as well, where the body named Lid has to be present
    // again.
    EXPECT_EQ(window.editor().project->bodies.size(), 1u);
}

// Requests for panels of later parts are answered and set back; the hint bar follows the tool.
TEST(ProjectWindow, RequestsAreSetBackAndTheHintFollowsTheTool) {
    Services s;
    TolvaCore::Project project;
    const UUID sketch = UUID::random();
    project.features.push_back({sketch, "Sketch 1", false,
                                TolvaCore::Sketch{TolvaCore::PlaneRef::standard(TolvaCore::StandardPlane::xy), {}},
                                std::nullopt});
    ProjectWindow window(project, std::nullopt, s.shell);
    Editor& editor = window.editor();
    // The request is read back straight after the assignment, with no event loop in between, so it
    // has to be answered and cleared within the assignment itself.
    editor.libraryRequest = true;
    EXPECT_FALSE(editor.libraryRequest.get());
    editor.scriptToOpen = std::string("box 10, 10, 10");
    EXPECT_FALSE(editor.scriptToOpen.get());
    // Without the script views' hooks installed, the panel says it is not in this build.
    editor.message = std::nullopt;

    // The bar is found by its object name, which therefore has to stay HintBar in the window's
    // code.
    const auto* bar = window.findChild<QLabel*>(QStringLiteral("HintBar"));
    ASSERT_TRUE(bar);
    // The mode names the sketch that was put into the project above, and is set before the tool so
    // that the circle tool is chosen inside a sketch.
    editor.mode = EditorMode::sketch(sketch);
    editor.tool = SketchTool::circle;
    EXPECT_EQ(bar->text().toStdString(), std::string(hint(SketchTool::circle)));
}

// A current OpenGL 3.3 context without a window, or none where the machine has no display.
struct OffscreenContext {
    // The surface is declared before the context so that it is destroyed after it: the context is
    // current on this surface until the end.
    QOffscreenSurface surface;
    QOpenGLContext context;
    bool ready = false;
    // The steps stop at the first failure, so the version is read only from a context that was
    // created and made current. Versions compare by major number first: 4.1 passes and 3.2 does
    // not. The format asked for is the default one that main sets.
    OffscreenContext() {
        surface.create();
        ready = context.create() && context.makeCurrent(&surface) && context.format().version() >= qMakePair(3, 3);
    }
};

// Whether a window's view draws here: OpenGL 3.3 runs, and the platform is not Qt's offscreen one,
// which shows the view's notice instead.
bool viewDraws() { return OffscreenContext().ready && QGuiApplication::platformName() != QLatin1String("offscreen"); }

TEST(GlRenderer, RendersOffscreenAndUploadsABodyOnce) {
    // Declared first in the test so that the context is destroyed last and is still there when the
    // renderer goes.
    OffscreenContext gl;
    if (!gl.ready) GTEST_SKIP() << "no OpenGL context here";
    QString failure;
    std::unique_ptr<GlRenderer> renderer = GlRenderer::make(failure);
    ASSERT_TRUE(renderer) << failure.toStdString(); // a context that runs OpenGL 3.3 runs our shaders

    // This window is not shown. It is there for its editor, whose state the renderer draws into
    // its own picture.
    Services s;
    ProjectWindow window(TolvaCore::Project{}, std::nullopt, s.shell);
    Editor& editor = window.editor();
    TolvaCore::BodyResult body;
    body.id = UUID::random();
    // The box reaches from -10 to 10 in x and y and from 0 to 20 in z, standing on the plane z = 0
    // with its middle over the origin.
    body.shape = TolvaKernel::Kernel::box({20, 20, 20}, TolvaKernel::Plane::make({-10, -10, 0}, {0, 0, 1}, {1, 0, 0}));
    body.mesh = std::make_shared<TolvaKernel::Mesh>(TolvaKernel::Kernel::mesh(*body.shape, 0.1, 0.5, false));
    TolvaCore::RegenResult result;
    result.bodies = {body};
    // The editor is handed a finished result, so the test does not wait for a regeneration. The
    // local result is kept, to be altered and assigned again below.
    editor.result = result;
    editor.zoomToFit(false);

    // The size is given in points and the scale multiplies it: 160 x 100 at 2 gives 320 x 200
    // pixels, and at four bytes each 256000 bytes.
    const std::optional<GlRenderer::Image> image = renderer->renderImage(editor, false, 160, 100, 2);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 320);
    EXPECT_EQ(image->height, 200);
    EXPECT_EQ(image->bytes.size(), 256000u);
    // The body fills the middle; the corner shows the background (BGRA).
    const auto pixel = [&](int x, int y) { return &image->bytes[size_t(4 * (y * image->width + x))]; };
    const uint8_t* corner = pixel(2, 2);
    // 0.93 * 255 is 237.15, so with a tolerance of 2 the red values 236 to 239 pass.
    EXPECT_NEAR(corner[2], 0.93 * 255, 2);
    const uint8_t* middle = pixel(160, 100);
    EXPECT_GT(std::abs(int(middle[2]) - int(corner[2])), 20);

    // The count is compared before and after rather than with a fixed number, so the test does not
    // depend on how many uploads the first picture took.
    const int uploads = renderer->uploads();
    renderer->renderImage(editor, false, 160, 100, 1);
    EXPECT_EQ(renderer->uploads(), uploads); // same shape and finish: nothing uploaded again
    // The mesh stays the same shared object and only the finish key changes, which has to cost
    // exactly one more upload.
    result.bodies[0].finishKey = 3;
    editor.result = result;
    renderer->renderImage(editor, false, 160, 100, 1);
    EXPECT_EQ(renderer->uploads(), uploads + 1);

    // A hovered face is tinted.
    editor.hover = Pick::face(body.id, 0);
    std::optional<GlRenderer::Image> hovered;
    // The pictures are drawn at scale 2 again, because their bytes are compared with those of the
    // first picture and have to be of the same number.
    for (int face = 0; face < body.mesh->faceCount() && !hovered; ++face) {
        editor.hover = Pick::face(body.id, face);
        std::optional<GlRenderer::Image> h = renderer->renderImage(editor, false, 160, 100, 2);
        if (h && h->bytes != image->bytes) hovered = h;
    }
    EXPECT_TRUE(hovered);
}

// Many bodies are drawn in a few calls, however many there are, each still in its own colour and
// with its own faces' flags.
TEST(GlRenderer, DrawsManyBodiesInAFewCallsEachInItsColourAndFlags) {
    OffscreenContext gl;
    if (!gl.ready) GTEST_SKIP() << "no OpenGL context here";
    QString failure;
    std::unique_ptr<GlRenderer> renderer = GlRenderer::make(failure);
    ASSERT_TRUE(renderer) << failure.toStdString();

    Services s;
    ProjectWindow window(TolvaCore::Project{}, std::nullopt, s.shell);
    Editor& editor = window.editor();
    // The boxes stand in rows of eight, five rows in all, with a gap of 2 between neighbours since
    // the pitch is 12 and the side 10. Box 29 is in column 5 of row 3, with its corner at 60, 36.
    constexpr int count = 40, row = 8;
    constexpr double side = 10, pitch = 12;
    const TolvaKernel::Vec3f red{0.9f, 0.1f, 0.1f}, blue{0.1f, 0.1f, 0.9f};
    // The project is copied, filled and assigned once after the loop, so the editor sees one
    // change instead of forty.
    TolvaCore::Project project = editor.project.get();
    TolvaCore::RegenResult result;
    for (int k = 0; k < count; ++k) {
        TolvaCore::BodyResult body;
        body.id = UUID::random();
        body.shape = TolvaKernel::Kernel::box(
            {side, side, side},
            TolvaKernel::Plane::make({pitch * (k % row), pitch * (k / row), 0}, {0, 0, 1}, {1, 0, 0}));
        body.mesh = std::make_shared<TolvaKernel::Mesh>(TolvaKernel::Kernel::mesh(*body.shape, 0.1, 0.5, false));
        result.bodies.push_back(body);
        // A colour finds its body by the id, which has to be the same in the project and in the
        // result. Even boxes are red and odd ones blue, so neighbours in the drawing order differ.
        project.bodies[body.id] = TolvaCore::BodyInfo{"Box", k % 2 ? blue : red};
    }
    editor.project = project;
    editor.result = result;
    Camera top = editor.camera.get();
    // With no rotation the camera looks straight down, and the top faces are what the picture
    // shows.
    top.rotation = Quat::identity();
    editor.camera = top;
    // The window is not shown, so the view's size is set by hand. It has to be the size the
    // picture is asked for, or the points that topOf projects would not fall on the same pixels.
    editor.viewSize = ViewSize{160, 100};
    editor.zoomToFit(false);

    // The middle of each box's top face, in the picture's pixels (BGRA).
    constexpr double scale = 2;
    // Box 9 is in column 1 of row 1, so the middle of its top is at 17, 17, 10. The projection
    // gives points, which the scale turns into pixels. The last byte is set to 0 so that alpha
    // plays no part when two results are compared.
    const auto topOf = [&](const GlRenderer::Image& image, int k) {
        const TolvaKernel::Vec3 centre{pitch * (k % row) + side / 2, pitch * (k / row) + side / 2, side};
        const std::optional<Vec2> at = editor.camera->project(centre, editor.viewSize.get());
        const int x = int(at.value().x * scale), y = int(at.value().y * scale);
        return std::array<uint8_t, 4>{image.bytes[size_t(4 * (y * image.width + x))],
                                      image.bytes[size_t(4 * (y * image.width + x) + 1)],
                                      image.bytes[size_t(4 * (y * image.width + x) + 2)], 0};
    };
    const std::optional<GlRenderer::Image> plain = renderer->renderImage(editor, false, 160, 100, scale);
    ASSERT_TRUE(plain);
    // The lower bound shows that something was drawn at all. The upper one is the number of depth
    // levels, which does not grow with the forty bodies.
    EXPECT_GE(renderer->bodyDraws(), 1);
    EXPECT_LE(renderer->bodyDraws(), int(Scene::depthLevels));
    for (int k = 0; k < count; ++k) {
        const auto pixel = topOf(*plain, k);
        // Shading changes the brightness, so only the order of red and blue is checked: red has to
        // be the stronger one for even boxes and must not be for odd ones.
        EXPECT_EQ(pixel[2] > pixel[0], k % 2 == 0) << "box " << k << " is not in its colour";
    }

    // A hovered face tints its own body alone, and nothing is uploaded for it.
    const int uploads = renderer->uploads();
    constexpr int hovered = 29;
    const TolvaKernel::Mesh& mesh = *result.bodies[hovered].mesh;
    int topFace = -1;
    // A face is judged by the normal at the first corner of its first triangle. faceTriangleStart
    // counts triangles, hence the factor 3: a face that starts at triangle 4 has its first corner
    // at indices[12].
    for (int f = 0; f < mesh.faceCount() && topFace < 0; ++f)
        if (mesh.normals[mesh.indices[3 * mesh.faceTriangleStart[f]]].z > 0.99f) topFace = f;
    // Without a face that points up, topFace would still be -1 and the hover below would name no
    // face.
    ASSERT_GE(topFace, 0);
    editor.hover = Pick::face(result.bodies[hovered].id, topFace);
    const std::optional<GlRenderer::Image> tinted = renderer->renderImage(editor, false, 160, 100, scale);
    ASSERT_TRUE(tinted);
    EXPECT_EQ(renderer->uploads(), uploads);
    // Both directions are checked at once: box 29 has to change, and the other 39 have to keep
    // exactly the same bytes.
    for (int k = 0; k < count; ++k) EXPECT_EQ(topOf(*tinted, k) != topOf(*plain, k), k == hovered) << "box " << k;

    // A body given another colour shows it.
    project.bodies[result.bodies[0].id].color = blue;
    // Only the project is assigned again, not the result, so the new colour has to reach the
    // picture from there. Box 0 was red before.
    editor.project = project;
    const std::optional<GlRenderer::Image> recoloured = renderer->renderImage(editor, false, 160, 100, scale);
    ASSERT_TRUE(recoloured);
    const auto first = topOf(*recoloured, 0);
    EXPECT_LT(first[2], first[0]);
}

// Where two bodies' faces coincide, the later body shows, however many bodies there are and
// however far apart the two are in the order: a cube and a box half its height inside it share
// the lower half of their front face.
TEST(GlRenderer, TheLaterOfTwoCoincidingFacesShowsWhateverTheCount) {
    OffscreenContext gl;
    if (!gl.ready) GTEST_SKIP() << "no OpenGL context here";
    QString failure;
    std::unique_ptr<GlRenderer> renderer = GlRenderer::make(failure);
    ASSERT_TRUE(renderer) << failure.toStdString();

    const TolvaKernel::Vec3f blue{0.2f, 0.4f, 0.9f}, orange{0.95f, 0.55f, 0.15f};
    // Makes a finished body with an id of its own, from a corner and a size along the axes, to be
    // put into a result without a regeneration.
    const auto box = [](TolvaKernel::Vec3 corner, TolvaKernel::Vec3 size) {
        TolvaCore::BodyResult body;
        body.id = UUID::random();
        body.shape = TolvaKernel::Kernel::box(size, TolvaKernel::Plane::make(corner, {0, 0, 1}, {1, 0, 0}));
        body.mesh = std::make_shared<TolvaKernel::Mesh>(TolvaKernel::Kernel::mesh(*body.shape, 0.1, 0.5, false));
        return body;
    };
    // Small boxes that only add to the count. They start at x = 30 + 4k and y = 30, beside and
    // behind the cube, so none of them covers the points that are sampled on its front face at y =
    // 0.
    const auto far = [&](int k) { return box({30.0 + 4 * k, 30, 0}, {2, 2, 2}); };
    struct Case {
        std::string name;
        std::vector<TolvaCore::BodyResult> bodies;
        size_t front; // the body whose colour the shared face shows; every other one is blue
    };
    std::vector<Case> cases;
    // The two bodies that share a face come first, next to each other in the order, and the far
    // ones fill up the rest. With a count of 2 the loop adds none.
    for (const int count : {2, 17, 33, 1000}) {
        Case c{std::to_string(count) + " bodies", {box({0, 0, 0}, {10, 10, 10}), box({0, 0, 0}, {10, 10, 5})}, 1};
        for (int k = 2; k < count; ++k) c.bodies.push_back(far(k));
        cases.push_back(std::move(c));
    }
    // Here the two are far apart in the order: the cube has index 0, the far boxes 1 to 15, and
    // the inner box 16, which is also the index given as front.
    Case late{"the box inside 17th", {box({0, 0, 0}, {10, 10, 10})}, 16};
    for (int k = 1; k < 16; ++k) late.bodies.push_back(far(k));
    late.bodies.push_back(box({0, 0, 0}, {10, 10, 5}));
    cases.push_back(std::move(late));
    // More boxes one inside the other than there are depth levels.
    Case nested{"twenty nested boxes", {}, 19};
    // The heights fall from 10 by 0.25 each, down to 5.25 for the last. All twenty therefore cover
    // the points sampled up to 4.5, while those at 6.5 and 8.5 lie above the last box, on blue
    // ones only.
    for (int k = 0; k < 20; ++k) nested.bodies.push_back(box({0, 0, 0}, {10, 10, 10 - 0.25 * k}));
    cases.push_back(std::move(nested));

    Services s;
    ProjectWindow window(TolvaCore::Project{}, std::nullopt, s.shell);
    Editor& editor = window.editor();
    for (const Case& c : cases) {
        // The project keeps the bodies of the earlier cases. Their random ids match nothing in the
        // new result, so they colour nothing in it.
        TolvaCore::Project project = editor.project.get();
        TolvaCore::RegenResult result;
        result.bodies = c.bodies;
        for (size_t k = 0; k < c.bodies.size(); ++k)
            project.bodies[c.bodies[k].id] = TolvaCore::BodyInfo{"Box", k == c.front ? orange : blue};
        editor.project = project;
        editor.result = result;
        // From the front and a little above, so that the inner boxes' tops lie behind the cube's face.
        Camera camera = editor.camera.get();
        // The camera aims at the middle of the cube's front face, which reaches from 0 to 10 in x
        // and z.
        camera.target = {5, 0, 5};
        camera.distance = 40;
        // From looking straight down, a turn of 70 degrees about x brings the camera round to the
        // front, 20 degrees above the horizontal.
        camera.rotation = Quat::fromAxisAngle({1, 0, 0}, 70 * std::numbers::pi / 180);
        editor.camera = camera;
        editor.viewSize = ViewSize{160, 100};
        constexpr double scale = 2;
        const std::optional<GlRenderer::Image> image = renderer->renderImage(editor, false, 160, 100, scale);
        ASSERT_TRUE(image) << c.name;
        // BGRA at a point of the front face.
        const auto colourAt = [&](double x, double z) {
            const std::optional<Vec2> at = editor.camera->project({x, 0, z}, editor.viewSize.get());
            const size_t i = size_t(4 * (int(at.value().y * scale) * image->width + int(at.value().x * scale)));
            return std::array<int, 3>{image->bytes[i + 2], image->bytes[i + 1], image->bytes[i]};
        };
        // The points are spread over the shared half rather than taken once, because faces that
        // lie at the same depth can win in some pixels and lose in others.
        for (const double x : {1.0, 3.0, 5.0, 7.0, 9.0}) {
            for (const double z : {0.5, 1.5, 2.5, 3.5, 4.5}) {
                const auto shared = colourAt(x, z);
                EXPECT_GT(shared[0], shared[2])
                    << c.name << ": the shared face is not in the later body's colour at " << x << ", " << z;
            }
            // Above z = 5, or 5.25 in the nested case, the later body has ended. Blue there shows
            // that it was not simply painted over everything.
            for (const double z : {6.5, 8.5}) {
                const auto above = colourAt(x, z);
                EXPECT_LT(above[0], above[2]) << c.name << ": the cube's own face is not blue at " << x << ", " << z;
            }
        }
    }
}

// A 20 mm box regenerated in a real window: it shows shaded over the grid, a drag turns it and a
// hovered face is tinted. The pictures are kept for a look in the temporary folder.
TEST(ProjectWindow, ABoxOpensShadedAndTurnsWithADrag) {
    if (!viewDraws()) GTEST_SKIP() << "no OpenGL view here";
    Services s;
    TolvaCore::Project project;
    TolvaCore::Primitive box{{TolvaCore::Primitive::Kind::Box{{20, 20, 20}}},
                             TolvaCore::PlaneRef::standard(TolvaCore::StandardPlane::xy),
                             {0, 0},
                             TolvaCore::ResultMode::newBody,
                             std::nullopt};
    // The box goes in as a feature, so unlike in the renderer's tests its body has to come from
    // the window's own regeneration.
    project.features.push_back({UUID::random(), "Box 1", false, box, std::nullopt});
    ProjectWindow window(project, std::nullopt, s.shell);
    window.show();
    Editor& editor = window.editor();
    // Both conditions are needed: the flag alone would also be satisfied where there is no
    // regeneration running and no body yet.
    ASSERT_TRUE(waitFor([&] { return !editor.regenerating.get() && !editor.result->bodies.empty(); }));
    ASSERT_TRUE(window.viewport().renderer()) << "the window's view failed where OpenGL 3.3 runs";
    editor.zoomToFit(false);
    QApplication::processEvents();

    const fs::path screens = freshFolder("screens");
    Viewport& view = window.viewport();
    const QImage shaded = view.grabFramebuffer();
    window.grab().save(QString::fromStdString((screens / "box.png").string()));
    const QPoint middle(view.width() / 2, view.height() / 2);
    // The grabbed picture is in device pixels while the view's width and height are in logical
    // ones, hence the factor. At a ratio of 2 the middle 300, 200 is read at 600, 400.
    const QColor background = shaded.pixelColor(4, 4), body = shaded.pixelColor(middle * view.devicePixelRatio());
    EXPECT_GT(std::abs(body.lightness() - background.lightness()), 20);

    const Camera before = editor.camera.get();
    // The event goes straight to the view and has been handled when sendEvent returns, so neither
    // the real pointer nor the event loop is involved. The buttons are those still held after the
    // event, which is none for a release.
    const auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, view.mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(&view, &event);
    };
    send(QEvent::MouseButtonPress, middle, Qt::LeftButton);
    // Six moves of 10 pixels each, so that the view gets a drag in steps as from a hand, not one
    // jump.
    for (int dx = 10; dx <= 60; dx += 10) send(QEvent::MouseMove, middle + QPoint(dx, 0), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, middle + QPoint(60, 0), Qt::NoButton);
    EXPECT_FALSE(editor.camera.get() == before);
    const QImage turned = view.grabFramebuffer();
    turned.save(QString::fromStdString((screens / "turned.png").string()));
    EXPECT_NE(turned, shaded);

    // The top face, hovered, turns towards the hover colour where it shows.
    editor.camera = before;
    const TolvaCore::BodyResult& result = editor.result->bodies[0];
    const TolvaKernel::Mesh& mesh = *result.mesh;
    int top = -1;
    Vec3 centre;
    // Looks for the face that points up and takes the middle of its first triangle as the point to
    // test. Unlike the middle of the face, that is inside a triangle and off its edges: with legs
    // of 20 it lies 20 / 3, about 6.7, from each leg.
    for (int f = 0; f < mesh.faceCount() && top < 0; ++f) {
        const uint32_t t = mesh.faceTriangleStart[f];
        const auto& n = mesh.normals[mesh.indices[3 * t]];
        if (n.z > 0.99f) {
            top = f;
            for (int k = 0; k < 3; ++k) {
                const auto& p = mesh.positions[mesh.indices[3 * t + k]];
                centre += Vec3{p.x, p.y, p.z} / 3;
            }
        }
    }
    ASSERT_GE(top, 0);
    const std::optional<Vec2> at = editor.camera->project(centre, editor.viewSize.get());
    ASSERT_TRUE(at);
    // The projection is in logical pixels and the grabbed picture in device pixels, as with the
    // middle above.
    const QPoint pixel = QPointF(at->x, at->y).toPoint() * view.devicePixelRatio();
    // Taken after the camera was put back and before the hover is set, so that the hover is the
    // only difference between this picture and the next.
    const QColor plain = view.grabFramebuffer().pixelColor(pixel);
    editor.hover = Pick::face(result.id, top);
    const QImage hovered = view.grabFramebuffer();
    hovered.save(QString::fromStdString((screens / "hovered.png").string()));
    const QColor tinted = hovered.pixelColor(pixel);
    // The lead of blue over red is compared rather than either channel, so a mere change in
    // brightness does not count. A grey pixel has a lead of 0 and would need one of more than 20
    // once hovered.
    EXPECT_GT(tinted.blue() - tinted.red(), plain.blue() - plain.red() + 20);
}

// The view's picture as last drawn, read from its drawing's framebuffer: a grab would draw it anew.
QImage lastFrame(Viewport& view) {
    auto* drawing = view.findChild<QOpenGLWidget*>();
    // The widget's context has to be current before the framebuffer object is made and before any
    // of the calls below.
    drawing->makeCurrent();
    const QSize size = drawing->size() * drawing->devicePixelRatio();
    QOpenGLFramebufferObject copy(size);
    QOpenGLExtraFunctions& gl = *QOpenGLContext::currentContext()->extraFunctions();
    // The copy goes from the widget's framebuffer into a plain one, which can be read even if the
    // source is multisampled. Resolving such a source needs both rectangles to be of the same
    // size, as they are here.
    gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, drawing->defaultFramebufferObject());
    gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, copy.handle());
    gl.glBlitFramebuffer(0, 0, size.width(), size.height(), 0, 0, size.width(), size.height(), GL_COLOR_BUFFER_BIT,
                         GL_NEAREST);
    // toImage reads the pixels into an image of its own and turns it upright, so the result does
    // not depend on the framebuffer, which ends with this function.
    const QImage image = copy.toImage();
    drawing->doneCurrent();
    return image;
}

// Once the window is made smaller the view shows its new size, drawn as a move of the pointer would
// draw it, without one.
TEST(ProjectWindow, TheFrameAfterAResizeIsDrawnAtTheNewSize) {
    if (!viewDraws()) GTEST_SKIP() << "no OpenGL view here";
    Services s;
    TolvaCore::Project project;
    project.append(TolvaCore::Primitive{{TolvaCore::Primitive::Kind::Box{{20, 20, 20}}},
                                        TolvaCore::PlaneRef::standard(TolvaCore::StandardPlane::xy),
                                        {0, 0},
                                        TolvaCore::ResultMode::newBody,
                                        std::nullopt});
    ProjectWindow window(project, std::nullopt, s.shell);
    window.resize(1200, 800);
    window.show();
    Editor& editor = window.editor();
    ASSERT_TRUE(waitFor([&] { return !editor.regenerating.get() && !editor.result->bodies.empty(); }));
    ASSERT_TRUE(window.viewport().renderer()) << "the window's view failed where OpenGL 3.3 runs";
    editor.zoomToFit(false);
    Viewport& view = window.viewport();
    int frames = 0;
    // frameSwapped comes once a frame has been put on the screen, so the count tells apart what
    // was drawn from what was only asked for.
    QObject::connect(view.findChild<QOpenGLWidget*>(), &QOpenGLWidget::frameSwapped, [&] { ++frames; });
    // The count is taken at the moment of the call, so it has to be called after the change whose
    // frame is awaited. Frames shown earlier do not count.
    const auto shownAgain = [&] {
        const int seen = frames;
        return waitFor([&] { return frames > seen; });
    };
    // Waits out the frame that belongs to the setup, so that it is not taken for the one after the
    // resize.
    ASSERT_TRUE(shownAgain());

    const QSize before = view.size();
    window.windowHandle()->resize(900, 650); // as the window system does
    // The new size reaches the view through the event loop and the window's layout, so it has to
    // be awaited before a frame is.
    ASSERT_TRUE(waitFor([&] { return view.size() != before; }));
    ASSERT_TRUE(shownAgain());
    // Read before the pointer moves: the move draws the view again and would hide a stale frame.
    const QImage resized = lastFrame(view);
    const QPoint corner(5, 5);
    // No button is held, so the move turns nothing. It only makes the view draw again at the same
    // size.
    QMouseEvent move(QEvent::MouseMove, corner, view.mapToGlobal(corner), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &move);
    ASSERT_TRUE(shownAgain());
    const QImage moved = lastFrame(view);
    // The loop below reads the same coordinates in both pictures, so their sizes have to agree
    // first.
    ASSERT_EQ(resized.size(), moved.size());
    int differing = 0;
    for (int y = 0; y < moved.height(); ++y)
        for (int x = 0; x < moved.width(); ++x) differing += resized.pixel(x, y) != moved.pixel(x, y);
    EXPECT_EQ(differing, 0);
}

// A box split along a sketch line with jigsaw locks, in a real window seen from above, regenerated.
struct SplitWindow {
    Services s;
    std::unique_ptr<ProjectWindow> window;
    std::optional<TolvaCore::SplitLayout> layout;

    SplitWindow() {
        // The preview of the split is asked through commandHooks, so the hooks have to be
        // installed before the command begins.
        installCommandHooks();
        TolvaCore::Project project;
        const UUID box =
            project.append(TolvaCore::Primitive{{TolvaCore::Primitive::Kind::Box{{80, 40, 10}}},
                                                TolvaCore::PlaneRef::standard(TolvaCore::StandardPlane::xy),
                                                {0, 0},
                                                TolvaCore::ResultMode::newBody,
                                                std::nullopt});
        // The box is 80 long and 40 wide. The line runs along its middle at y = 20, from -10 to
        // 90, and so passes both ends by 10 and cuts it all the way through.
        auto cut = TolvaCore::SketchEntity::make({TolvaCore::SketchEntity::Geometry::Line{{-10, 20}, {90, 20}}});
        const UUID sketch =
            project.append(TolvaCore::Sketch{TolvaCore::PlaneRef::standard(TolvaCore::StandardPlane::xy), {cut}});
        window = std::make_unique<ProjectWindow>(project, std::nullopt, s.shell);
        window->resize(1200, 800);
        window->show();
        // The box has to exist as a body before the split can begin on it.
        if (!settled()) return;

        // No ribbon starts the split yet: the command is opened as the ribbon will open it.
        auto split = TolvaCore::Split::make(box, std::nullopt);
        split.mode = TolvaCore::Split::Mode::curves;
        // The curve is named by the sketch and by the id of its line. The sketch holds a copy of
        // cut, and the copy has the same id.
        split.curves = TolvaCore::CurveRef{sketch, {cut.id}};
        Command command;
        command.kind = Command::Kind::split;
        command.activeField = Command::Field::path;
        command.draft = TolvaCore::Feature{UUID::random(), "Split 1", false, split, std::nullopt};
        begin(editor(), command);
        Camera top = editor().camera.get();
        // The camera looks straight down on the middle of the box, so the cut lies flat in the
        // picture and points on it can be reached with the mouse.
        top.target = {40, 20, 0};
        top.distance = 160;
        top.rotation = Quat::identity();
        editor().camera = top;
        // The layout is read after the regeneration has ended and the camera is in place.
        if (settled()) layout = commandHooks().splitPreview(editor());
    }
    Editor& editor() { return window->editor(); }
    Viewport& view() { return window->viewport(); }
    bool settled() {
        return waitFor([&] { return !editor().regenerating.get(); });
    }
    // Gives the position in the view's logical pixels, as mouse events take it. It uses the camera
    // of the moment, so it holds only until the camera moves, and the point has to be one the
    // camera can project.
    QPoint point(Vec3 p) {
        const auto v = editor().camera->project(p, editor().viewSize.get());
        return QPointF(v->x, v->y).toPoint();
    }
};

// A lock is dragged along the cut with the mouse, a click selects it and Delete removes it.
TEST(ProjectWindow, ASplitLockIsDraggedSelectedAndDeletedInTheView) {
    if (!OffscreenContext().ready) GTEST_SKIP() << "no OpenGL 3.3 here";
    SplitWindow w;
    ProjectWindow& window = *w.window;
    Editor& editor = w.editor();
    const auto settled = [&] { return w.settled(); };
    ASSERT_TRUE(w.layout);
    const auto& layout = w.layout;
    ASSERT_FALSE(layout->locks.empty());
    // A copy of the lock as it was before the drag. Its centre and direction still tell later
    // where it was dropped.
    const TolvaCore::SplitLock lock = layout->locks.front();
    // Reads the draft anew at each call, so the checks see the command as it stands after the
    // events sent so far.
    const auto overrides = [&] { return editor.command.get()->draft->operation.get<TolvaCore::Split>().overrides; };

    Viewport& view = w.view();
    const auto point = [&](Vec3 p) { return w.point(p); };
    const auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, view.mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(&view, &event);
    };
    const fs::path screens = freshFolder("split");
    window.grab().save(QString::fromStdString((screens / "locks.png").string()));

    const QPoint centre = point(lock.centre);
    // The target is 8 mm further along the cut, projected like the start so that the drag follows
    // the cut on the screen.
    const QPoint along = point(lock.centre + lock.along * 8);
    send(QEvent::MouseButtonPress, centre, Qt::LeftButton);
    for (int step = 1; step <= 4; ++step) send(QEvent::MouseMove, centre + (along - centre) * step / 4, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, along, Qt::NoButton);
    // The press, the four moves and the release together leave one override. A drag that added one
    // for each move would leave several.
    ASSERT_EQ(overrides().size(), 1u);
    EXPECT_TRUE(overrides()[0].change.is<TolvaCore::Split::LockOverride::Change::MoveTo>());
    EXPECT_FALSE(editor.lockDrag.get());
    // The same button turns the view when it is dragged elsewhere. The unchanged rotation shows
    // that the lock took this drag.
    EXPECT_EQ(editor.camera->rotation, Quat::identity());
    ASSERT_TRUE(settled());
    window.grab().save(QString::fromStdString((screens / "dragged.png").string()));

    // The moved lock, found again in the new layout, is selected by a click and deleted by the key.
    const auto moved = commandHooks().splitPreview(editor);
    ASSERT_TRUE(moved);
    // The lock is looked up by its place: the one nearest to the drop point, 8 mm along the cut
    // from the old centre, is the one that was moved.
    const auto near = std::ranges::min_element(moved->locks, {}, [&](const TolvaCore::SplitLock& l) {
        return TolvaKernel::distance(l.centre, lock.centre + lock.along * 8);
    });
    send(QEvent::MouseButtonPress, point(near->centre), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, point(near->centre), Qt::NoButton);
    // A press and a release at the same point select the lock and leave the overrides alone, as
    // the unchanged count on the next line shows.
    EXPECT_EQ(editor.command.get()->selectedLock, near->number);
    EXPECT_EQ(overrides().size(), 1u);
    window.grab().save(QString::fromStdString((screens / "selected.png").string()));
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    // The key goes straight to the view, so the test does not depend on which widget has the
    // focus.
    QApplication::sendEvent(&view, &del);
    // The removal is added after the move and does not replace it, so the list holds both in the
    // order they were made.
    ASSERT_EQ(overrides().size(), 2u);
    EXPECT_TRUE(overrides()[1].change.is<TolvaCore::Split::LockOverride::Change::Remove>());
    EXPECT_EQ(editor.command.get()->selectedLock, std::nullopt);
    ASSERT_TRUE(settled());
    window.grab().save(QString::fromStdString((screens / "deleted.png").string()));
}

// A click on a lock draws it selected: its ring and tick turn from the hover colour to the accent
// and grow wider, while the lock beside it stays as it was.
TEST(ProjectWindow, AClickedLockIsDrawnInTheAccentAndWider) {
    if (!viewDraws()) GTEST_SKIP() << "no OpenGL view here";
    SplitWindow w;
    ASSERT_TRUE(w.layout);
    // The checks below take one lock as the clicked one and the other as the one that must stay
    // the same, so there have to be exactly two.
    ASSERT_EQ(w.layout->locks.size(), 2u);
    // The lock size arrow stands on the first lock, so the second is the one clicked.
    const TolvaCore::SplitLock other = w.layout->locks.front(), chosen = w.layout->locks.back();
    Viewport& view = w.view();
    const QImage before = view.grabFramebuffer();
    ASSERT_TRUE(view.renderer());
    const Palette& palette = view.renderer()->palette;
    // Pixels of a colour near the lock's ring and tick.
    const auto marks = [&](const QImage& frame, const TolvaCore::SplitLock& lock, const Float4& colour) {
        // Each place is searched in a square of 20 by 20 pixels around it, and a pixel counts if
        // it is within the tolerance of the colour, since smoothed edges are not exactly in it.
        constexpr int reach = 10, tolerance = 10;
        int count = 0;
        for (const Vec3& at : {lock.head, lock.centre})
            count += pixelsNear(frame.copy(QRect(w.point(at) - QPoint(reach, reach), QSize(2 * reach, 2 * reach))),
                                QColor::fromRgbF(colour[0], colour[1], colour[2]), tolerance);
        return count;
    };

    QTest::mouseClick(&view, Qt::LeftButton, {}, w.point(chosen.centre));
    ASSERT_EQ(w.editor().command.get()->selectedLock, chosen.number);
    const QImage after = view.grabFramebuffer();
    EXPECT_EQ(marks(before, chosen, palette.accent), 0);
    // The accent after the click has to cover more than one and a half times what the hover colour
    // covered before, which shows the greater width and not just the new colour. With 40 pixels
    // before, 61 are enough and 60 are not.
    EXPECT_GT(marks(after, chosen, palette.accent), 3 * marks(before, chosen, palette.hover) / 2);
    EXPECT_EQ(marks(after, chosen, palette.hover), 0);
    // The equal count shows that the click changed only the lock it hit.
    EXPECT_EQ(marks(after, other, palette.hover), marks(before, other, palette.hover));

    const fs::path screens = freshFolder("lock-selected");
    w.window->grab().save(QString::fromStdString((screens / "window.png").string()));
    // The second head may lie left of or above the first, which would give a rectangle of negative
    // size. normalized swaps the corners.
    QRect both = QRect(w.point(other.head), w.point(chosen.head)).normalized();
    // A size of 1 x 1 makes each centre count, as a rectangle of no size would be left out of the
    // union.
    for (const Vec3& at : {other.centre, chosen.centre}) both |= QRect(w.point(at), QSize(1, 1));
    constexpr int margin = 40;
    // Both sizes include the margin on all sides, so the cut-out is enlarged three times without
    // distortion: an area of 100 x 30 is cut out as 180 x 110 and saved as 540 x 330.
    after.copy(both.adjusted(-margin, -margin, margin, margin))
        .scaled(both.size().grownBy({margin, margin, margin, margin}) * 3)
        .save(QString::fromStdString((screens / "locks.png").string()));
}

} // namespace
} // namespace Quarvel

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests has to work without a display, so it is answered before an application is
    // made.
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    // Asked before the application exists and handed to ready once it does.
    const bool chosen = Quarvel::TestPlatform::chosen();
    // The default format has to be set before the application and its contexts are made. Both the
    // views and OffscreenContext get their OpenGL 3.3 core context and depth buffer from it.
    QSurfaceFormat format;
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setDepthBufferSize(24);
    QSurfaceFormat::setDefaultFormat(format);
    // A display shared by many test processes on a loaded machine may refuse them a while.
    const std::unique_ptr<QApplication> app = Quarvel::makeApplication(argc, argv, std::chrono::seconds(20));
    // Ends with a failure before any test has run.
    if (!Quarvel::TestPlatform::ready(chosen)) return 1;
    // The name and the path below are set before the tests make a QSettings, which takes its
    // file's place from both when it is constructed.
    QApplication::setOrganizationName(QStringLiteral("QuarvelTests"));
    // Settings of the process's own: two runs at once neither read nor write each other's.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QString::fromStdString((Quarvel::WindowFixtures::processFolder() / "settings").string()));
    // The result of the run goes to end instead of being returned from main, and the application
    // still exists at that point.
    Quarvel::TestPlatform::end(RUN_ALL_TESTS());
}
