/*
 * Checks what an editor announces, stores and derives, together with the picks, selections and
 * section views it holds. Most tests get their editor from a Harness; those that need stored
 * settings fill its map before calling make(), so the new editor starts from them. Announcements
 * are counted per observable value, which lets a test tell a silent write from one that listeners
 * see. The remaining tests compare value types directly and need no editor.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/tests/EditorFixtures.h"
#include "core/print/PrinterProfile.h"

namespace Quarvel {
namespace {

using namespace Fixtures;
using TolvaCore::Feature;
using TolvaCore::FitSettings;
using TolvaCore::PrintSettings;
using TolvaCore::StandardPlane;

// Gives the step a new random id on each call, so a test that later refers to the step must keep
// the returned feature. The sketch lies on the xy plane and has no entities.
Feature sketchStep() {
    return {UUID::random(), "Sketch 1", false, TolvaCore::Sketch{TolvaCore::PlaneRef::standard(StandardPlane::xy), {}},
            std::nullopt};
}

// Most values are announced only when a write changes them. The command and the drag start are
// announced on each write, even when nothing replaces nothing.
TEST(EditorState, EqualWritesAnnounceNothingButCommandsAndDragsAlways) {
    Harness h;
    auto editor = h.make();
    // Each counter is a pointer, so it can be read again after later writes without subscribing
    // anew.
    int* selection = countAnnouncements(editor->selection);
    int* hover = countAnnouncements(editor->hover);
    int* mode = countAnnouncements(editor->mode);
    int* camera = countAnnouncements(editor->camera);
    int* result = countAnnouncements(editor->result);
    int* command = countAnnouncements(editor->command);
    int* drag = countAnnouncements(editor->dragStart);

    // These writes repeat what a new editor already holds, so any count above zero comes from
    // announcing an equal value.
    editor->selection = Selection{};
    editor->hover = std::nullopt;
    editor->mode = EditorMode::model();
    editor->camera = Camera{};
    editor->result = TolvaCore::RegenResult{};
    editor->command = std::nullopt;
    editor->dragStart = std::nullopt;
    // Counts cannot be negative, so a sum of zero means that each of the five is zero.
    EXPECT_EQ(*selection + *hover + *mode + *camera + *result, 0);
    EXPECT_EQ(*command, 1);
    EXPECT_EQ(*drag, 1);

    // The first write differs from the camera in force and counts once; the second equals it and
    // adds nothing.
    Camera moved;
    moved.distance = 161;
    editor->camera = moved;
    editor->camera = moved;
    EXPECT_EQ(*camera, 1);
    // An in-place change is announced like an assignment when it alters the value: the selection
    // was empty, so this pick is new.
    editor->selection.modify([](Selection& s) { s.insert(Pick::originPlane(StandardPlane::xz)); });
    EXPECT_EQ(*selection, 1);
    TolvaCore::RegenResult built;
    // One status entry is enough to make this result differ from the empty one. Writing it twice
    // still counts once.
    built.status[UUID::random()] = TolvaCore::FeatureStatus::ok();
    editor->result = built;
    editor->result = built;
    EXPECT_EQ(*result, 1);
}

// Saving and announcing are separate here: a call with equal settings stays silent but still
// stores them and advances the scene revision.
TEST(EditorState, PrintSettingsAreWrittenOnEveryCall) {
    Harness h;
    auto editor = h.make();
    int* announced = countAnnouncements(editor->printSettings());
    // Kept as a starting point, because the test relies only on the increase and not on the number
    // a new editor begins with.
    const int64_t revision = editor->sceneRevision;

    // Writes back the settings in force. Four keys are stored and the revision moves by one, while
    // the announcement count stays at zero.
    editor->setPrintSettings(editor->printSettings());
    EXPECT_EQ(*announced, 0);
    EXPECT_EQ(h.settings.writes, 4);
    EXPECT_EQ(editor->sceneRevision.get(), revision + 1);
    EXPECT_EQ(h.settings.number("printNozzle"), 0.4);
    EXPECT_EQ(h.settings.number("printLayer"), 0.2);
    EXPECT_EQ(h.settings.number("printBridge"), 10);
    EXPECT_EQ(h.settings.string("printPrinter"), TolvaCore::PrinterProfile::all().front().id);

    PrintSettings finer = editor->printSettings();
    // Only the layer changes, yet the writes go from 4 to 8, because a call stores all four values
    // and not just the one that differs.
    finer.layer = 0.1;
    editor->setPrintSettings(finer);
    EXPECT_EQ(*announced, 1);
    EXPECT_EQ(h.settings.writes, 8);
    EXPECT_EQ(h.settings.number("printLayer"), 0.1);
}

// A stored value is used only if it has the right type and is a finite number above zero;
// otherwise the default stands.
TEST(EditorState, StoredPrintSettingsFallBackToDefaults) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::string firstPrinter = TolvaCore::PrinterProfile::all().front().id;
    // The default is the first printer of the list, so the last one shows that a stored id is
    // honoured, provided the list holds more than one.
    const std::string lastPrinter = TolvaCore::PrinterProfile::all().back().id;
    struct Case {
        std::map<std::string, Settings::Value> stored;
        PrintSettings expected;
    };
    // A whole number is as good as a decimal one: int64_t 1 becomes a layer of 1. Text, a bool,
    // NaN, infinity, zero and a negative number lead to the defaults.
    const Case cases[] = {
        {{}, {0.4, 0.2, firstPrinter, 10}},
        {{{"printNozzle", std::string("0.6")}}, {0.4, 0.2, firstPrinter, 10}},
        {{{"printNozzle", 0.6}, {"printLayer", int64_t(1)}, {"printPrinter", lastPrinter}, {"printBridge", 25.0}},
         {0.6, 1, lastPrinter, 25}},
        {{{"printNozzle", nan}, {"printLayer", -0.2}, {"printBridge", inf}}, {0.4, 0.2, firstPrinter, 10}},
        {{{"printLayer", 0.0}, {"printBridge", true}}, {0.4, 0.2, firstPrinter, 10}},
    };
    for (const Case& c : cases) {
        Harness h;
        // Has to come before make(), since the editor's initial print settings are compared with
        // these values.
        h.settings.values = c.stored;
        auto editor = h.make();
        // The settings in force and a separate read of the store must agree, so both are compared
        // with the same expectation.
        EXPECT_EQ(editor->printSettings().get(), c.expected);
        EXPECT_EQ(editor->storedPrintSettings(), c.expected);
    }
}

// The stored offset is only a starting value: it applies when the project has neither steps nor a
// fit of its own.
TEST(EditorState, AnEmptyProjectTakesThePrintersStoredFitOffset) {
    // The offset is kept per printer. No printer is stored here, so the editor uses the first of
    // the list and the key must carry that id.
    const std::string key = "fitOffset." + TolvaCore::PrinterProfile::all().front().id;
    struct Case {
        std::optional<Settings::Value> stored;
        bool withStep;
        std::optional<FitSettings> expected;
    };
    // Zero gives no fit at all rather than a fit of 0, just like a missing, textual or NaN value.
    // The last case stores a usable 0.15 but has a step, so the project stays without a fit.
    const Case cases[] = {
        {0.15, false, FitSettings{0.15}},
        {int64_t(1), false, FitSettings{1}},
        {0.0, false, std::nullopt},
        {std::nullopt, false, std::nullopt},
        {std::string("0.15"), false, std::nullopt},
        {std::numeric_limits<double>::quiet_NaN(), false, std::nullopt},
        {0.15, true, std::nullopt},
    };
    for (const Case& c : cases) {
        Harness h;
        // Without a value the key stays absent, which is a different case from storing zero.
        if (c.stored) h.settings.values[key] = *c.stored;
        TolvaCore::Project project;
        if (c.withStep) project.features.push_back(sketchStep());
        auto editor = h.make(project);
        EXPECT_EQ(editor->project->fit, c.expected);
    }
    // A project with its own fit keeps it.
    Harness h;
    h.settings.values[key] = 0.15;
    TolvaCore::Project own;
    own.fit = FitSettings{-0.1};
    EXPECT_EQ(h.make(own)->project->fit, FitSettings{-0.1});
}

TEST(EditorState, PicksCompareByCaseAndPayload) {
    const UUID b = UUID::random();
    const std::hash<Pick> hash;
    EXPECT_NE(Pick::face(b, 1), Pick::edge(b, 1));
    // std::hash does not promise different hashes for different values. These checks ask for more,
    // so that picks differing only in kind or index spread well in hashed containers.
    EXPECT_NE(hash(Pick::face(b, 1)), hash(Pick::edge(b, 1)));
    EXPECT_EQ(Pick::originPlane(StandardPlane::xy), Pick::originPlane(StandardPlane::xy));
    EXPECT_EQ(hash(Pick::originPlane(StandardPlane::xy)), hash(Pick::originPlane(StandardPlane::xy)));
    EXPECT_NE(hash(Pick::region(b, 0)), hash(Pick::region(b, 1)));
    // The same two ids in swapped roles must hash differently, so a hash that combines them
    // symmetrically, such as a plain xor, would fail here.
    EXPECT_NE(hash(Pick::curve(b, UUID{})), hash(Pick::curve(UUID{}, b)));
}

// Order matters for iteration but not for equality, so tests of order have to copy the picks into
// vectors.
TEST(EditorState, SelectionsKeepTheirOrderAndCompareAsSets) {
    const UUID b = UUID::random();
    Selection one{Pick::edge(b, 0), Pick::face(b, 3), Pick::face(b, 1)};
    Selection other{Pick::face(b, 1), Pick::edge(b, 0), Pick::face(b, 3)};
    EXPECT_EQ(one, other);
    // Inserting a pick that is already there reports false and leaves it in its place, here the
    // second.
    EXPECT_FALSE(one.insert(Pick::face(b, 3)));
    EXPECT_EQ(one.size(), 3u);
    EXPECT_EQ(*std::next(one.begin()), Pick::face(b, 3));
    other.erase(Pick::face(b, 3));
    EXPECT_NE(one, other);
    EXPECT_FALSE(other.erase(Pick::face(b, 3)));
    EXPECT_FALSE(other.contains(Pick::face(b, 3)));
    // What goes out may come back, at the end.
    EXPECT_TRUE(other.insert(Pick::face(b, 3)));
    EXPECT_EQ(std::vector<Pick>(other.begin(), other.end()),
              (std::vector{Pick::face(b, 1), Pick::edge(b, 0), Pick::face(b, 3)}));
    // Keeps the picks for which the predicate holds, in their existing order: edge 0 goes, face 3
    // stays ahead of face 1.
    one.filter([](const Pick& pick) { return pick.is<Pick::Face>(); });
    EXPECT_EQ(std::vector<Pick>(one.begin(), one.end()), (std::vector{Pick::face(b, 3), Pick::face(b, 1)}));
    EXPECT_FALSE(one.contains(Pick::edge(b, 0)));
    // Succeeds only if the filter also removed the edge from the membership lookup. The edge now
    // comes last, yet the two selections are equal again.
    EXPECT_TRUE(one.insert(Pick::edge(b, 0)));
    EXPECT_EQ(one, other);
}

TEST(EditorState, SectionNormalTurnsWhenFlipped) {
    EXPECT_EQ((SectionView{StandardPlane::xz, 0, false}.normal()), TolvaKernel::Plane::xz().normal);
    EXPECT_EQ((SectionView{StandardPlane::xz, 0, true}.normal()), -TolvaKernel::Plane::xz().normal);
}

// The mode only holds an id. The editor looks up that step and yields a sketch only if the step's
// operation is one.
TEST(EditorState, TheEditingSketchIsASketchStepNamedByTheMode) {
    Harness h;
    TolvaCore::Project project;
    const Feature sketch = sketchStep();
    project.features.push_back(sketch);
    const UUID extrude = project.append(TolvaCore::Extrude{sketch.id, {}, {}, 10, false});
    auto editor = h.make(project);
    EXPECT_FALSE(editor->editingSketch());
    editor->mode = EditorMode::sketch(sketch.id);
    EXPECT_EQ(editor->editingSketch(), sketch.operation.get<TolvaCore::Sketch>());
    // The id names an existing step, but it is an extrude, so the result is empty instead of a
    // failed access to the wrong operation.
    editor->mode = EditorMode::sketch(extrude);
    EXPECT_FALSE(editor->editingSketch());
}

// The unavailable layer is called directly with an editor, and each call leaves its explanation in
// that editor's message, replacing the previous one.
TEST(EditorState, UnavailableCommandsSaySo) {
    Harness h;
    auto editor = h.make();
    CommandLayer& commands = CommandLayer::unavailable();
    commands.click(*editor, {1, 2}, false);
    EXPECT_EQ(editor->message.get(), "The commands are not available yet.");
    commands.rebuildLibraryPreview(*editor);
    EXPECT_EQ(editor->message.get(), "The part library is not available yet.");
}

} // namespace
} // namespace Quarvel
