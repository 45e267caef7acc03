/*
 * Drives the editor's print support: the background check, overhang area, overlay parameters, fit
 * offset and the camera move to a spot. A check ends in two steps that the harness holds apart:
 * print.release lets a waiting analysis go, and loop.runPosted delivers the outcome to the editor,
 * so tests can act in between. Tests that need a solid finish a regeneration of the sample
 * rectangle first, because the visible bodies come from its result.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/tests/EditorFixtures.h"
#include "core/print/PrinterProfile.h"

namespace Quarvel {
namespace {

using namespace Fixtures;
using TolvaCore::PrintSettings;
using TolvaCore::StandardPlane;
using TolvaKernel::Vec3f;

TolvaCore::BodyResult triangleBody(Vec3f a, Vec3f b, Vec3f c) {
    auto mesh = std::make_shared<TolvaKernel::Mesh>();
    mesh->positions = {a, b, c};
    mesh->indices = {0, 1, 2};
    return {UUID::random(), nullptr, mesh};
}

TEST(EditorPrint, ACheckOfNothingStillEnds) {
    Harness h;
    auto editor = h.make();
    editor->setPrintCheck(true);
    EXPECT_TRUE(editor->printChecking.get());
    ASSERT_EQ(h.print.waiting(), 1u);
    h.print.release();
    h.loop.runPosted();
    EXPECT_FALSE(editor->printChecking.get());
    ASSERT_TRUE(editor->printReport.get());
    EXPECT_TRUE(editor->printReport.get()->spots.empty());
}

TEST(EditorPrint, OnlyTheNewestChecksReportIsKept) {
    Harness h;
    auto editor = h.make();
    editor->setPrintCheck(true);
    PrintSettings coarse = editor->printSettings();
    coarse.layer = 0.3;
    PrintSettings fine = coarse;
    fine.layer = 0.1;
    editor->setPrintSettings(coarse);
    editor->setPrintSettings(fine);
    // Switching on started one check and both settings changes started another. The first two
    // outcomes are stale when they arrive: they must neither show a report nor end the checking
    // state, which belongs to the newest check.
    ASSERT_EQ(h.print.waiting(), 3u);
    for (int i = 0; i < 2; ++i) {
        h.print.release();
        h.loop.runPosted();
        EXPECT_FALSE(editor->printReport.get());
        EXPECT_TRUE(editor->printChecking.get());
    }
    h.print.release();
    h.loop.runPosted();
    ASSERT_TRUE(editor->printReport.get());
    EXPECT_EQ(editor->printReport.get()->settings, fine);
}

TEST(EditorPrint, SwitchingOffDropsTheReportAtOnce) {
    Harness h;
    auto editor = h.make();
    editor->setPrintCheck(true);
    h.print.release();
    h.loop.runPosted();
    editor->startPrintCheck();
    // One report is already shown and a second check is still waiting. Both have to go: the report
    // at once, the late outcome when it is delivered.
    editor->setPrintCheck(false);
    EXPECT_FALSE(editor->printReport.get());
    EXPECT_FALSE(editor->printChecking.get());
    h.print.release();
    h.loop.runPosted();
    EXPECT_FALSE(editor->printReport.get());
    // Off, nothing starts.
    editor->startPrintCheck();
    EXPECT_EQ(h.print.waiting(), 0u);
}

TEST(EditorPrint, ACheckAfterTheWindowClosedTouchesNothing) {
    Harness h;
    auto editor = h.make();
    editor->setPrintCheck(true);
    // A waiting check must not own the editor, or it would outlive its window. The outcome is then
    // delivered with the editor gone, and the test passes if that does no harm.
    std::weak_ptr<Editor> watched = editor;
    editor.reset();
    EXPECT_TRUE(watched.expired());
    h.print.release();
    h.loop.runPosted();
}

TEST(EditorPrint, AFailedCheckSaysSo) {
    Harness h;
    auto editor = h.make();
    h.print.failNext = true;
    editor->setPrintCheck(true);
    h.print.release();
    h.loop.runPosted();
    EXPECT_FALSE(editor->printChecking.get());
    EXPECT_EQ(editor->message.get(), "The print check failed: The analyzer broke.");
}

TEST(EditorPrint, EachRegenerationChecksAgainWhileTheCheckIsOn) {
    Harness h;
    auto editor = h.make(ExtrudedRectangle::make().project);
    editor->regenerate();
    h.finishRegeneration();
    EXPECT_EQ(h.print.waiting(), 0u);
    editor->setPrintCheck(true);
    editor->regenerate();
    h.finishRegeneration();
    // One check comes from switching on and one from the finished regeneration; the regeneration
    // before that, with the check off, started none.
    EXPECT_EQ(h.print.waiting(), 2u);
    h.print.release();
    h.print.release();
    h.loop.runPosted();
    EXPECT_EQ(h.print.analyses, 2);
    EXPECT_TRUE(editor->printReport.get());
}

TEST(EditorPrint, OverhangsPastTheLimitAwayFromTheBed) {
    Harness h;
    auto editor = h.make();
    // Triangles of area 2 whose normal leans the given angle from straight down (a ceiling is 0).
    auto tilted = [](double fromDown, float z) {
        // The edges (0, 2c, 2s) and (2, 0, 0) have the cross product (0, 4s, -4c), whose length is
        // 4, so the area is 2 at any angle.
        const float c = float(std::cos(fromDown * M_PI / 180)), s = float(std::sin(fromDown * M_PI / 180));
        // Spanned by 2 mm along x and 2 mm along (0, c, s); the normal (0, s, -c) points down.
        return triangleBody({0, 0, z}, {0, 2 * c, z + 2 * s}, {2, 0, z});
    };
    struct Case {
        double fromDown;
        float z;
        double area;
    };
    // 30 degrees from vertical is 60 from straight down, and the other way round.
    for (const Case& c :
         {Case{0, 10, 2}, Case{60, 10, 0}, Case{30, 10, 2}, Case{0, 0.04f, 0}, Case{0, 0.06f, 2}, Case{180, 10, 0}}) {
        // A triangle counts with its full area or not at all. At 60 degrees from straight down the
        // face is steep enough to print, and at 180 it faces up. The flat ones at 0.04 and 0.06 mm
        // show that a ceiling this close to the bed at 0 counts as resting on it only at the lower
        // height.
        EXPECT_NEAR(editor->overhangArea(tilted(c.fromDown, c.z)), c.area, 1e-5) << c.fromDown << " " << c.z;
    }
    editor = h.make(ExtrudedRectangle::make().project);
    editor->regenerate();
    h.finishRegeneration();
    ASSERT_EQ(editor->visibleBodies().size(), 1u);
    EXPECT_EQ(editor->overhangArea(editor->visibleBodies()[0]), 0); // a box on the bed
}

TEST(EditorPrint, OverlayParameters) {
    Harness h;
    auto editor = h.make();
    const std::array<float, 4> off{};
    EXPECT_EQ(editor->overhangFaces(), off);
    EXPECT_EQ(editor->layerLines(), off);
    EXPECT_EQ(editor->sectionPlane(), off);

    editor->showOverhangs = true;
    // The first number switches the overlay on, the second is the limit for the normal's z, about
    // -0.707 for 45 degrees, and the third is the bed height, 0 without bodies.
    EXPECT_EQ(editor->overhangFaces(), (std::array<float, 4>{1, float(-std::sin(M_PI / 4)), 0, 0}));

    editor->toggleLayers();
    const float pointSize = float(160 * 2 * std::tan(Camera::defaultFieldOfView / 2) / 600);
    EXPECT_EQ(editor->layerLines(), (std::array<float, 4>{1, 0.2f, 0, pointSize}));
    PrintSettings flat = editor->printSettings();
    flat.layer = 0;
    editor->setPrintSettings(flat);
    EXPECT_EQ(editor->layerLines(), off);

    // A plane is its normal followed by the offset along it. Flipping the section negates all four
    // numbers, which leaves the plane in place and swaps its sides.
    struct Case {
        SectionView section;
        std::array<float, 4> plane;
    };
    for (const Case& c :
         {Case{{StandardPlane::xz, 5, false}, {0, -1, 0, 5}}, Case{{StandardPlane::xz, 5, true}, {0, 1, 0, -5}},
          Case{{StandardPlane::xy, -2, false}, {0, 0, 1, -2}}}) {
        editor->section = c.section;
        EXPECT_EQ(editor->sectionPlane(), c.plane);
    }
}

TEST(EditorPrint, TheBedIsTheLowestVisibleBody) {
    Harness h;
    auto sample = ExtrudedRectangle::make();
    // Lowering the sketch plane lowers the whole box, so its underside, and with it the bed, lies
    // at -3 and not at 0.
    sample.project.update(sample.sketch, [](TolvaCore::Feature& f) {
        f.operation.get<TolvaCore::Sketch>().plane = TolvaCore::PlaneRef::standard(StandardPlane::xy, -3);
    });
    auto editor = h.make(sample.project);
    editor->regenerate();
    h.finishRegeneration();
    editor->showOverhangs = true;
    EXPECT_NEAR(editor->overhangFaces()[2], -3, 1e-6);
}

TEST(EditorPrint, TheFitOffsetIsClampedRoundedAndStoredForThePrinter) {
    const std::string key = "fitOffset." + TolvaCore::PrinterProfile::all().front().id;
    struct Case {
        double given, stored;
    };
    // The range is -0.5 to 1 in steps of 0.001, and halves round away from zero: -0.0005 becomes
    // -0.001. NaN ends at the lower bound, so it never reaches the settings or the project.
    for (const Case& c : {Case{1.5, 1}, Case{-0.7, -0.5}, Case{0.12345, 0.123}, Case{-0.0005, -0.001},
                          Case{std::numeric_limits<double>::quiet_NaN(), -0.5}}) {
        Harness h;
        auto editor = h.make();
        editor->setFitOffset(c.given);
        EXPECT_EQ(h.settings.number(key), c.stored) << c.given;
        EXPECT_EQ(editor->project->fit, TolvaCore::FitSettings{c.stored}) << c.given;
    }
}

TEST(EditorPrint, ASpotIsLookedAtFromAboveItsNormal) {
    Harness h;
    auto editor = h.make();
    TolvaCore::PrintSpot spot;
    spot.centre = {5, 6, 7};
    spot.normal = {0, 0, 1};
    spot.radius = 2;
    editor->showSpot(spot);
    h.loop.advance(1s);
    EXPECT_EQ(editor->camera->target, spot.centre);
    EXPECT_EQ(editor->camera->distance, 25);
    // The view direction is the normal plus a fixed tilt of (0.35, -0.45, 0.55), normalized. The
    // distance does not simply follow the radius: 10 gives 60 mm below, but 2 gives 25 and not 12.
    EXPECT_EQ(editor->camera->rotation, Camera::rotationLookingFrom(normalize(Vec3{0.35, -0.45, 1.55})));

    // A normal that the tilt nearly cancels is looked along as it is.
    spot.normal = normalize(Vec3{-0.35, 0.45, -0.55});
    spot.radius = 10;
    editor->showSpot(spot);
    h.loop.advance(1s);
    EXPECT_EQ(editor->camera->distance, 60);
    EXPECT_EQ(editor->camera->rotation, Camera::rotationLookingFrom(spot.normal));
}

} // namespace
} // namespace Quarvel
