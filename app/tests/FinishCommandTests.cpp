/*
 * Checks the setters, start functions and drop editing of the finishing tools by driving a real
 * editor and reading back the draft of its open command. The setter tests open a command with a
 * ready-made draft, call one function and compare the stored record. The start tests fill the
 * selection first and look at what each tool takes from it. The drop tests turn model points into
 * view positions through the camera, click there, and see which drops, body and faces the draft
 * holds afterwards.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "app/features/DataCommand.h"
#include "app/features/FinishCommands.h"
#include "app/tests/ViewSetup.h"

namespace Quarvel {
namespace {

using namespace CommandTests;

// Table test: each case opens a fresh draft, passes `typed` to one setter and expects `read` to
// return `stored`. Values past a limit land on that limit, so an ears diameter of 60 becomes 50,
// while 50 itself is kept.
TEST(FinishSetters, NumbersAreKeptInTheirRowsRange) {
    using Setter = void (*)(Editor&, double);
    struct Case {
        const char* what;
        FeatureOperation draft;
        Setter set;
        double typed, stored;
        std::function<double(const FeatureOperation&)> read;
    };
    // Takes a pointer to a member and returns a reader for that field, so one table can cover
    // fields of different record types. `get<BrimEars>()` needs the draft to hold that type, so
    // reader and draft in a row must match.
    const auto ears = [](double BrimEars::*f) {
        return [f](const FeatureOperation& o) { return o.get<BrimEars>().*f; };
    };
    const auto data = [](double DataBody::*f) {
        return [f](const FeatureOperation& o) { return o.get<DataBody>().*f; };
    };
    const auto texture = [](double SurfaceTexture::*f) {
        return [f](const FeatureOperation& o) { return o.get<SurfaceTexture>().*f; };
    };
    const auto waves = [](double SurfaceWaves::*f) {
        return [f](const FeatureOperation& o) { return o.get<SurfaceWaves>().*f; };
    };
    // Input that isn't finite is not clamped to a limit but replaced by a fixed value: NaN gives
    // 10 for the ears diameter and 0 for x and phase, and an infinite gap gives 0.5 although 1000
    // is accepted.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const auto x = [](const FeatureOperation& o) { return o.get<DataBody>().position.x; };
    const Case cases[] = {
        {"ears diameter low", BrimEars{}, setBrimEarsDiameter, 1, 2, ears(&BrimEars::diameter)},
        {"ears diameter high", BrimEars{}, setBrimEarsDiameter, 60, 50, ears(&BrimEars::diameter)},
        {"ears diameter at the bound", BrimEars{}, setBrimEarsDiameter, 50, 50, ears(&BrimEars::diameter)},
        {"ears thickness low", BrimEars{}, setBrimEarsThickness, 0.05, 0.1, ears(&BrimEars::thickness)},
        {"ears thickness high", BrimEars{}, setBrimEarsThickness, 4, 3, ears(&BrimEars::thickness)},
        {"ears corner high", BrimEars{}, setBrimEarsSharperThan, 180, 179, ears(&BrimEars::sharperThan)},
        {"ears corner low", BrimEars{}, setBrimEarsSharperThan, 5, 10, ears(&BrimEars::sharperThan)},
        {"ears diameter not a number", BrimEars{}, setBrimEarsDiameter, nan, 10, ears(&BrimEars::diameter)},
        {"data gap below zero", DataBody{}, setDataBodyGap, -1, 0, data(&DataBody::gap)},
        {"data gap unbounded above", DataBody{}, setDataBodyGap, 1000, 1000, data(&DataBody::gap)},
        {"data gap infinite", DataBody{}, setDataBodyGap, inf, 0.5, data(&DataBody::gap)},
        {"data cell low", DataBody{}, setDataBodyCell, 0, 0.1, data(&DataBody::cell)},
        {"data cell high", DataBody{}, setDataBodyCell, 250, 100, data(&DataBody::cell)},
        {"data diameter", DataBody{}, setDataBodyDiameter, 0.1, 0.2, data(&DataBody::diameter)},
        {"data height", DataBody{}, setDataBodyHeight, 0, 0.1, data(&DataBody::height)},
        {"data x", DataBody{}, setDataBodyX, -12.5, -12.5, x},
        {"data x not a number", DataBody{}, setDataBodyX, nan, 0, x},
        {"texture depth low", SurfaceTexture{}, setTextureDepth, -7, -5, texture(&SurfaceTexture::depth)},
        {"texture depth flat", SurfaceTexture{}, setTextureDepth, 0, 0, texture(&SurfaceTexture::depth)},
        {"texture depth high", SurfaceTexture{}, setTextureDepth, 9, 5, texture(&SurfaceTexture::depth)},
        {"texture repeat low", SurfaceTexture{}, setTextureScale, 0.1, 0.3, texture(&SurfaceTexture::scale)},
        {"texture repeat high", SurfaceTexture{}, setTextureScale, 500, 200, texture(&SurfaceTexture::scale)},
        {"texture turn", SurfaceTexture{}, setTextureRotation, 400, 400, texture(&SurfaceTexture::rotation)},
        {"wave height", SurfaceWaves{}, setWaveAmplitude, -12, -10, waves(&SurfaceWaves::amplitude)},
        {"wavelength low", SurfaceWaves{}, setWaveWavelength, 0.2, 0.5, waves(&SurfaceWaves::wavelength)},
        {"wavelength high", SurfaceWaves{}, setWaveWavelength, 800, 500, waves(&SurfaceWaves::wavelength)},
        {"fade high", SurfaceWaves{}, setWaveDecay, 3000, 2000, waves(&SurfaceWaves::decay)},
        {"fade low", SurfaceWaves{}, setWaveDecay, -1, 0, waves(&SurfaceWaves::decay)},
        {"phase", SurfaceWaves{}, setWavePhase, -90, -90, waves(&SurfaceWaves::phase)},
        {"phase not a number", SurfaceWaves{}, setWavePhase, nan, 0, waves(&SurfaceWaves::phase)},
    };
    for (const Case& c : cases) {
        // A new view for each case keeps one setter's result from leaking into the next.
        TopView o;
        // The kind is `data` for every draft type, so these cases also show that the setters go by
        // the record in the draft and not by the command's kind.
        o.open(commandOf(Kind::data, c.draft));
        c.set(*o.editor, c.typed);
        // Exact comparison works because the expected values are the limits, replacements or typed
        // numbers themselves, with no arithmetic in between.
        EXPECT_EQ(c.read(o.editor->command.get()->draft->operation), c.stored) << c.what;
    }
}

TEST(FinishSetters, WithoutADraftNothingChangesOrRebuilds) {
    TopView o;
    // The count is taken as a baseline and not assumed to be zero, since opening the view may
    // already have queued work.
    const size_t waiting = o.h.regen.waiting();
    setBrimEarsDiameter(*o.editor, 20);
    clearWaveDrops(*o.editor);
    EXPECT_EQ(o.h.regen.waiting(), waiting);
    // This command is open but carries no draft, which the last expectation confirms. The setters
    // must cope with both situations: no command opened by the test, and a command without a
    // draft.
    o.open(commandOf(Kind::layOnFace));
    setTextureDepth(*o.editor, 1);
    EXPECT_EQ(o.h.regen.waiting(), waiting);
    EXPECT_FALSE(o.editor->command.get()->draft);
}

TEST(FinishSetters, ANewSeedIsAWholeNumberFromOneTo9999) {
    TopView o;
    o.open(commandOf(Kind::texture, SurfaceTexture{}));
    // A single call could land in range by luck, so the range is checked over 200 seeds. The
    // asserts stop at the first bad one instead of reporting it again and again.
    for (int i = 0; i < 200; ++i) {
        newTextureSeed(*o.editor);
        const int seed = draftRecord<SurfaceTexture>(o.editor).seed;
        ASSERT_GE(seed, 1);
        ASSERT_LE(seed, 9999);
    }
}

TEST(FinishSetters, ClearingTheDropsKeepsTheFaces) {
    TopView o;
    SurfaceWaves waves;
    // Both lists start filled, so the test can tell clearing the drops from resetting the whole
    // record.
    waves.faces = {3};
    waves.drops = {{1, 2, 3}};
    o.open(commandOf(Kind::waves, waves));
    clearWaveDrops(*o.editor);
    EXPECT_TRUE(draftRecord<SurfaceWaves>(o.editor).drops.empty());
    EXPECT_EQ(draftRecord<SurfaceWaves>(o.editor).faces, std::vector<int64_t>{3});
}

TEST(FinishStarts, EachToolTakesWhatItNeedsOfTheSelection) {
    const UUID a = UUID::random(), b = UUID::random(), sketch = UUID::random();
    CommandHarness h;
    auto editor = h.open();

    // The sketch entity comes first but has no body to offer, so the ears take body b from the
    // edge, the first pick that has one. The later face of a is ignored.
    editor->selection = Selection{Pick::sketchEntity(sketch), Pick::edge(b, 4), Pick::face(a, 1)};
    startBrimEars(*editor);
    EXPECT_EQ(draftRecord<BrimEars>(editor), (BrimEars{b, 10, 0.4, 100}));
    EXPECT_EQ(editor->command.get()->draft->name, "Brim Ears 1");

    // With nothing usable selected the tool still starts, leaves the body empty and asks for it in
    // the prompt.
    editor->selection = Selection{Pick::sketchEntity(sketch)};
    startBrimEars(*editor);
    EXPECT_EQ(draftRecord<BrimEars>(editor).body, std::nullopt);
    EXPECT_EQ(prompt(*editor->command.get()), "Click the body to give ears.");

    // The first face decides the body, a. Face 1 belongs to b and is dropped, and the remaining 7,
    // 2, 5 are stored sorted as 2, 5, 7.
    editor->selection = Selection{Pick::face(a, 7), Pick::face(b, 1), Pick::face(a, 2), Pick::face(a, 5)};
    startTexture(*editor);
    EXPECT_EQ(draftRecord<SurfaceTexture>(editor).body, a);
    EXPECT_EQ(draftRecord<SurfaceTexture>(editor).faces, (std::vector<int64_t>{2, 5, 7}));
    EXPECT_EQ(editor->command.get()->activeField, Field::bodies);

    // Waves ignore the selection: with four faces picked, and again with just one, the draft
    // equals a default record.
    startSurfaceWaves(*editor);
    EXPECT_EQ(editor->command.get()->kind, Kind::waves);
    EXPECT_EQ(draftRecord<SurfaceWaves>(editor), SurfaceWaves{});
    editor->selection = Selection{Pick::face(a, 7)};
    startSurfaceWaves(*editor);
    EXPECT_EQ(draftRecord<SurfaceWaves>(editor), SurfaceWaves{});
}

// Two boxes seen from above, 20 × 20 × 10 mm, A around x = -30 and B around x = 30, with the
// surface waves tool open.
struct WaveView {
    // Members are initialised in the order they are declared: the ids are read from the finished
    // project, and the view is built from it. Moving `project` below them would break both.
    Project project = [] {
        Project p;
        p.append(primitiveOf({Primitive::Kind::Box{{20, 20, 10}}}, {-30, 0}));
        p.append(primitiveOf({Primitive::Kind::Box{{20, 20, 10}}}, {30, 0}));
        return p;
    }();
    UUID a = project.features[0].id, b = project.features[1].id;
    TopView o{project};
    WaveView() {
        startSurfaceWaves(*o.editor);
        // `top` and `face` read shapes from the editor's result, so regeneration has to finish
        // before a test calls them.
        o.h.finishRegeneration();
    }
    // Refers to the record in the current draft, so a test comparing before and after must keep a
    // copy.
    const SurfaceWaves& waves() { return draftRecord<SurfaceWaves>(o.editor); }
    /// The middle of a box's top.
    Vec3 top(const UUID& body) {
        const auto box = o.editor->result->body(body)->shape->bounds();
        return {(box.min.x + box.max.x) / 2, (box.min.y + box.max.y) / 2, box.max.z};
    }
    // View position of a model point, to be used as a click. The projection is dereferenced
    // directly, so the point must be one the camera can project.
    Vec2 at(Vec3 p) { return *o.editor->camera->project(p, o.editor->viewSize); }
    // Finds the first flat face whose normal points along `normal`, which should have unit length
    // for the 0.99 limit to mean nearly parallel. Curved faces are skipped, and -1 means no match.
    int face(const UUID& body, Vec3 normal) {
        const auto& shape = *o.editor->result->body(body)->shape;
        for (int f = 0; f < shape.faceCount(); ++f)
            if (const auto plane = shape.plane(f); plane && TolvaKernel::dot(plane->normal, normal) > 0.99) return f;
        return -1;
    }
};

TEST(WaveDrops, AClickNearADropTakesItAwayElsewhereAddsOne) {
    struct Case {
        double pointsAway;
        size_t drops;
    };
    // The reach of a drop is 10 points, exclusive: a click 9.9 away removes the only drop and
    // leaves 0, while one exactly 10 away adds a second.
    for (const Case& c : {Case{9.9, 0}, Case{10, 2}}) {
        const auto r = ExtrudedRectangle::make();
        TopView o(r.project);
        startSurfaceWaves(*o.editor);
        // The middle of the top, straight under the eye: exactly at the view's centre.
        const Vec3 drop{0, 0, 10};
        changeSurfaceWaves(*o.editor, [&](SurfaceWaves& s) {
            s.body = r.extrude;
            s.drops = {drop};
        });
        // The drop shows at (400, 300), so the horizontal shift alone is the distance from click
        // to drop.
        toggleWaveDrop(*o.editor, Vec2{400 + c.pointsAway, 300});
        EXPECT_EQ(draftRecord<SurfaceWaves>(o.editor).drops.size(), c.drops) << c.pointsAway;
        EXPECT_TRUE(draftRecord<SurfaceWaves>(o.editor).faces.empty());
    }
}

TEST(WaveDrops, AClickOnAnotherBodyStartsOverThere) {
    // Runs once with the waves not limited to faces and once limited to A's top. After the click
    // on B the face list stays empty in the first run and becomes B's top in the second.
    for (const bool onlyClicked : {false, true}) {
        WaveView w;
        const int topA = w.face(w.a, {0, 0, 1}), topB = w.face(w.b, {0, 0, 1});
        changeSurfaceWaves(*w.o.editor, [&](SurfaceWaves& s) {
            s.body = w.a;
            // Two drops on A, so the single drop expected later proves that both were discarded
            // and not just one replaced.
            s.drops = {w.top(w.a), w.top(w.a) + Vec3{5, 0, 0}};
            if (onlyClicked) s.faces = {topA};
        });
        toggleWaveDrop(*w.o.editor, w.at(w.top(w.b)));
        EXPECT_EQ(w.waves().body, w.b);
        ASSERT_EQ(w.waves().drops.size(), 1u);
        // The point went to the view and back to the surface, so it is compared with a tolerance.
        EXPECT_NEAR(TolvaKernel::distance(w.waves().drops[0], w.top(w.b)), 0, 0.01);
        EXPECT_EQ(w.waves().faces, onlyClicked ? std::vector<int64_t>{topB} : std::vector<int64_t>{});
    }
}

TEST(WaveDrops, ClicksOffTheBodyOrOnAnEdgeChangeNothing) {
    WaveView w;
    toggleWaveDrop(*w.o.editor, w.at(w.top(w.a)));
    const SurfaceWaves before = w.waves();
    ASSERT_EQ(before.drops.size(), 1u);
    // The boxes reach only 10 mm either side of y = 0, so y = 60 misses both.
    toggleWaveDrop(*w.o.editor, w.at({0, 60, 0}));
    // The box is 20 mm wide, so 10 mm from the middle of its top is exactly on the edge.
    toggleWaveDrop(*w.o.editor, w.at(w.top(w.a) + Vec3{10, 0, 0}));
    EXPECT_EQ(w.waves(), before);
}

TEST(WaveDrops, TheFacesUnderTheDropsInTheOrderTheyAreReached) {
    WaveView w;
    const int topFace = w.face(w.a, {0, 0, 1}), sideFace = w.face(w.a, {1, 0, 0});
    const Vec3 top = w.top(w.a);
    // The drops lie on the top, halfway down the side at x + 10, and on the top again. The
    // repeated top face is listed once, at the place where it was first reached.
    const std::vector<Vec3> drops{top + Vec3{1, 1, 0}, top + Vec3{10, 0, -5}, top + Vec3{-1, -2, 0}};
    EXPECT_EQ(facesUnderWaveDrops(*w.o.editor, drops, w.a), (std::vector<int64_t>{topFace, sideFace}));
    // Without a body, or with an id the result doesn't contain, the answer is empty.
    EXPECT_TRUE(facesUnderWaveDrops(*w.o.editor, drops, std::nullopt).empty());
    EXPECT_TRUE(facesUnderWaveDrops(*w.o.editor, drops, UUID::random()).empty());
}

} // namespace
} // namespace Quarvel
