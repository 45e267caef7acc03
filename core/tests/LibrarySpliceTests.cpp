// Re-running a placed library part: its new steps take the place of the old ones in the project.
#include "core/script/LibrarySplice.h"
#include "core/script/ScriptRunner.h"

#include <gtest/gtest.h>

namespace TolvaCore {
namespace {

using namespace LibraryEdit;

// A body is referred to by the id of the step that made it, so the id returned for this step is
// what fillet, chamfer and split take.
FeatureOperation box(double size) {
    return Primitive{{Primitive::Kind::Box{{size, size, size}}}, PlaneRef::standard(StandardPlane::xy), {}};
}
// Fillet and chamfer use different edge indices, so a step of one kind cannot pass for the other
// by its data.
FeatureOperation fillet(const UUID& body) { return FeatureOperation::fillet(EdgeTreatment{body, {0}, 1}); }
FeatureOperation chamfer(const UUID& body) { return FeatureOperation::chamfer(EdgeTreatment{body, {1}, 1}); }
FeatureOperation split(const UUID& body) { return Split::make(body, PlaneRef::standard(StandardPlane::xy, 5)); }

// A run of a part: each maker is given the ids of the steps made before it in the same run.
using Maker = std::function<FeatureOperation(const std::vector<UUID>&)>;

// The ids passed to a maker hold the earlier steps only, because the maker runs before its own
// step is appended.
std::vector<UUID> addSteps(Project& project, const std::vector<Maker>& makers) {
    std::vector<UUID> ids;
    for (const Maker& make : makers) ids.push_back(project.append(make(ids)));
    return ids;
}

struct Placed {
    Project project;
    LibraryInstance instance;
};

// The steps are appended while the instance is being built, and the instance is registered after
// that, once it knows their ids. The project is taken by value, so the caller's stays as it was.
Placed place(Project project, const std::vector<Maker>& makers) {
    LibraryInstance instance{UUID::random(), "block", "Block", "w = 1", {0, 0}, addSteps(project, makers)};
    project.setLibraryParts({instance});
    return {std::move(project), instance};
}

// Repeats the part on top of the base, the project as it was before the part's first step. The new
// steps get fresh ids there, and splice receives both projects so it can tell the new steps from
// what was there before. The base is empty once the part's first step cannot be found, so placed
// must still hold its steps.
Spliced rerun(const Placed& placed, const std::vector<Maker>& makers) {
    const Project base = *LibraryEdit::base(placed.instance, placed.project);
    Project built = base;
    addSteps(built, makers);
    return splice(placed.instance, placed.project, built, base, "w = 2", {5, 6});
}

std::vector<UUID> ids(const Project& project) {
    std::vector<UUID> out;
    for (const Feature& f : project.features) out.push_back(f.id);
    return out;
}

const Maker boxOf10 = [](const std::vector<UUID>&) { return box(10); };
const Maker boxOf20 = [](const std::vector<UUID>&) { return box(20); };
// Refers to the first step of its own run, so in a re-run it points at a fresh id that splice has
// to translate to the kept one.
const Maker filletFirst = [](const std::vector<UUID>& made) { return fillet(made.front()); };

// What the script decides, here the box's size, comes from the new run. What the user set on a
// step or body, such as name, suppression and hiding, comes from the old project. Steps are paired
// by their kind and place, so the changed size does not stop the box from being recognised.
TEST(LibrarySplice, SameStepsKeepTheirIdsNamesAndBodySettings) {
    Project start;
    start.append(box(1));
    Placed placed = place(start, {boxOf10, filletFirst});
    const UUID partBox = placed.instance.steps[0];
    const UUID userStep = placed.project.append(chamfer(partBox));
    placed.project.update(partBox, [](Feature& f) { f.name = "Crate"; });
    placed.project.update(placed.instance.steps[1], [](Feature& f) { f.suppressed = true; });
    placed.project.bodies[partBox].name = "My crate";
    placed.project.bodies[partBox].hidden = true;

    const Spliced spliced = rerun(placed, {boxOf20, filletFirst});
    EXPECT_FALSE(spliced.restructured);
    EXPECT_EQ(spliced.instance.steps, placed.instance.steps);
    // The order in the project is kept as well, with the user's box before the part and the user's
    // chamfer after it.
    EXPECT_EQ(ids(spliced.project), ids(placed.project));
    const Project& out = spliced.project;
    EXPECT_EQ(out[partBox]->name, "Crate");
    EXPECT_EQ(out[partBox]->operation, box(20));
    EXPECT_TRUE(out[placed.instance.steps[1]]->suppressed);
    // The fillet made by the run points at the kept id of the part's box, as does the user's step.
    EXPECT_EQ(out[placed.instance.steps[1]]->operation, fillet(partBox));
    EXPECT_EQ(out[userStep]->operation, chamfer(partBox));
    EXPECT_EQ(out.bodies.at(partBox), placed.project.bodies.at(partBox));
    EXPECT_EQ(spliced.instance.source, "w = 2");
    EXPECT_EQ(spliced.instance.position, (TolvaKernel::Vec2{5, 6}));
    EXPECT_EQ(out.libraryParts(), std::vector<LibraryInstance>{spliced.instance});
}

// The number of steps differs between the runs, which is what restructured reports here, even
// though every old step finds a partner in the longer run.
TEST(LibrarySplice, AnExtraStepInTheMiddleIsFreshAndRestructures) {
    const Placed placed = place({}, {boxOf10, boxOf10, filletFirst});
    const Spliced spliced = rerun(placed, {boxOf10, boxOf10, filletFirst, filletFirst});
    EXPECT_TRUE(spliced.restructured);
    const auto& steps = spliced.instance.steps;
    ASSERT_EQ(steps.size(), 4u);
    // Front pairs: box, box, fillet; back pair: the last fillet with the old last fillet.
    EXPECT_EQ(steps[0], placed.instance.steps[0]);
    EXPECT_EQ(steps[1], placed.instance.steps[1]);
    EXPECT_EQ(steps[2], placed.instance.steps[2]);
    // The three old steps are used up by the first three new ones, so the fourth must have an id
    // that none of them had.
    EXPECT_EQ(std::count(placed.instance.steps.begin(), placed.instance.steps.end(), steps[3]), 0);

    const Spliced fewer = rerun(placed, {boxOf10, filletFirst});
    EXPECT_TRUE(fewer.restructured);
    // The first boxes pair up from the front. The next step is then a fillet against a box, so the
    // fillets pair from the back, and the old second box is left over and dropped.
    EXPECT_EQ(fewer.instance.steps, (std::vector<UUID>{placed.instance.steps[0], placed.instance.steps[2]}));
    // The body of the step that went is forgotten.
    EXPECT_FALSE(fewer.project.bodies.count(placed.instance.steps[1]));
}

TEST(LibrarySplice, AFreshStepTakesAFreeNameAndPairedStepsKeepTheirs) {
    Placed placed = place({}, {boxOf10});
    // This user step comes after the part and so is not in the base. The clash with the new
    // fillet's name shows up only when the two projects are joined.
    placed.project.append(box(3), "Fillet 1");
    const Project base = *LibraryEdit::base(placed.instance, placed.project);
    Project built = base;
    built.append(box(20), "Other name");
    // The body's id is read before the append, while the last feature is still the box.
    built.append(fillet(built.features.back().id), "Fillet 1");
    const Spliced spliced = splice(placed.instance, placed.project, built, base, "", {0, 0});
    // The paired box keeps the name it had in the project, and "Other name" from the new run is
    // discarded.
    EXPECT_EQ(spliced.project[placed.instance.steps[0]]->name, placed.project[placed.instance.steps[0]]->name);
    EXPECT_EQ(spliced.project[spliced.instance.steps[1]]->name, "Fillet 2");
}

TEST(LibrarySplice, UserStepsBetweenThePartsStepsComeAfterThem) {
    Placed placed = place({}, {boxOf10, filletFirst});
    Feature user{UUID::random(), "Mine", false, box(2), std::nullopt};
    // Inserted into the list directly, because append would put it behind the part's steps.
    placed.project.features.insert(placed.project.features.begin() + 1, user);
    const Spliced spliced = rerun(placed, {boxOf10, filletFirst});
    EXPECT_EQ(ids(spliced.project), (std::vector<UUID>{placed.instance.steps[0], placed.instance.steps[1], user.id}));
}

// A marker of n stands behind the first n steps. It is kept when the step before it survives and
// is cleared when that step is gone.
TEST(LibrarySplice, TheRollbackMarkerStaysBesideItsStep) {
    struct Case {
        std::optional<int> marker, after;
    };
    // Steps: user box, part box, part fillet, user chamfer; the re-run drops the part's fillet.
    for (const auto& [marker, after] : std::vector<Case>{{3, std::nullopt}, // after the part's last step, which is gone
                                                         {2, 2},            // after the part's box, which stays
                                                         {1, 1},            // after the user's first step
                                                         {4, std::nullopt}, // at the end
                                                         {0, std::nullopt},
                                                         {std::nullopt, std::nullopt}}) {
        // Built anew for each marker, so no case sees the rollback of the one before.
        Project start;
        start.append(box(1));
        Placed placed = place(start, {boxOf10, filletFirst});
        placed.project.append(box(2));
        placed.project.rollback = marker;
        // An empty marker is shown as −1 in the failure text, a value that no case uses as a
        // marker.
        EXPECT_EQ(rerun(placed, {boxOf10}).project.rollback, after) << marker.value_or(-1);
    }
    // A marker right after the part's last step stays right after its new last step.
    Placed placed = place({}, {boxOf10, filletFirst});
    placed.project.append(box(2));
    placed.project.rollback = 2;
    EXPECT_EQ(rerun(placed, {boxOf20, filletFirst}).project.rollback, 2);
}

// The pieces of a split have ids derived from the id of the split, and these are not in the list
// of steps. Translating step ids alone would leave the fillet pointing at a piece of the fresh
// split, so the piece ids have to be translated too.
TEST(LibrarySplice, SplitPiecesKeepTheirIds) {
    const Maker splitFirst = [](const std::vector<UUID>& made) { return split(made.front()); };
    // The run's fillet rounds piece 5 of the run's own split.
    const Maker filletPiece = [](const std::vector<UUID>& made) { return fillet(Split::partID(5, made[1], made[0])); };
    Placed placed = place({}, {boxOf10, splitFirst, filletPiece});
    const UUID oldSplit = placed.instance.steps[1];
    // The user's step refers to a piece of the old split. It stays valid because the split keeps
    // its id, and a piece number as high as 31 has to survive as well.
    const UUID userStep = placed.project.append(chamfer(Split::partID(31, oldSplit, oldSplit)));
    const Spliced spliced = rerun(placed, {boxOf20, splitFirst, filletPiece});
    EXPECT_EQ(spliced.instance.steps, placed.instance.steps);
    EXPECT_EQ(spliced.project[spliced.instance.steps[2]]->operation, fillet(Split::partID(5, oldSplit, oldSplit)));
    EXPECT_EQ(spliced.project[userStep]->operation, chamfer(Split::partID(31, oldSplit, oldSplit)));
}

// The base drops the part's own steps and everything after them, including the user's later box.
// The rollback goes too, since 3 would point past the single step left, but the list of library
// parts stays.
TEST(LibrarySplice, TheBaseEndsBeforeThePartsFirstStep) {
    Project start;
    start.append(box(1));
    Placed placed = place(start, {boxOf10});
    placed.project.append(box(2));
    placed.project.rollback = 3;
    const std::optional<Project> base = LibraryEdit::base(placed.instance, placed.project);
    ASSERT_TRUE(base);
    EXPECT_EQ(ids(*base), ids(start));
    EXPECT_FALSE(base->rollback);
    EXPECT_EQ(base->libraryParts(), placed.project.libraryParts());

    // With its only step removed, the part has no place in the project from which it could be run
    // again, and the result is empty.
    placed.project.remove(placed.instance.steps[0]);
    EXPECT_FALSE(LibraryEdit::base(placed.instance, placed.project));
}

TEST(LibrarySplice, HandEditsAreFoundButFreshIdsAreNot) {
    const std::string script = "s = sketch on xy\n  rect (0, 0) to (10, 10)\nend\nb = extrude s by 5 as \"Plate\"\n"
                               "fillet b edges top r 1";
    const Project start;
    const Project placedProject = ScriptRunner::run(script, &start, true);
    // The script starts from an empty project, so all of its steps belong to the part: the sketch,
    // the extrusion and the fillet, in that order.
    LibraryInstance instance{UUID::random(), "plate", "Plate", script, {0, 0}, ids(placedProject)};
    Project project = placedProject;
    project.setLibraryParts({instance});

    // Runs the unchanged script again on the base and splices it in, which gives the project as it
    // would be without edits by hand. Comparing against that shows a changed distance or a missing
    // step as an edit, while the fresh ids of the run do not count.
    const auto rebuilt = [&](const Project& p) {
        const Project base = *LibraryEdit::base(instance, p);
        return splice(instance, p, ScriptRunner::run(script, &base, true), base, script, {0, 0}).project;
    };
    EXPECT_FALSE(handEdited(instance, project, rebuilt(project)));

    Project changed = project;
    changed.update(instance.steps[1], [](Feature& f) { f.operation.get<Extrude>().distance = 6; });
    EXPECT_TRUE(handEdited(instance, changed, rebuilt(changed)));

    Project shorter = project;
    shorter.remove(instance.steps[2]);
    EXPECT_TRUE(handEdited(instance, shorter, rebuilt(shorter)));
}

// Both projects get the same names, so only the ids differ between them. Ids are replaced by
// numbers in the order they first appear, so the fillet's body has the same number as the box in
// both texts.
TEST(LibrarySplice, CanonicalTextNumbersIdsInOrderOfFirstUse) {
    Project a, b;
    const UUID boxA = a.append(box(1), "B");
    a.append(fillet(boxA), "F");
    const UUID boxB = b.append(box(1), "B");
    b.append(fillet(boxB), "F");
    EXPECT_EQ(canonicalText(a.features), canonicalText(b.features));
    EXPECT_EQ(canonicalText(a.features).find(boxA.string()), std::string::npos);
    // An id not seen before gets a new number instead of the box's, so a reference to another body
    // still changes the text.
    b.features[1].operation = fillet(UUID::random());
    EXPECT_NE(canonicalText(a.features), canonicalText(b.features));
}

} // namespace
} // namespace TolvaCore
