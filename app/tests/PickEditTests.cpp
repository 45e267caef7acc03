/*
 * Checks the functions that change a feature's inputs in place, one picked edge, body, curve, face
 * or plane at a time. No editor is needed: a test builds a value, applies picks in order and
 * compares what is left. Picking something a second time generally takes it out again, and where a
 * selection may belong to just one body or sketch, a pick on another one starts it afresh.
 */
#include <gtest/gtest.h>

#include "app/commands/PickEdits.h"

namespace Quarvel {
namespace {

using namespace TolvaCore;
using TolvaKernel::Vec3;

// Two ids that differ, standing for bodies in some tests and for sketches in others.
const UUID a = UUID::random(), b = UUID::random();

/// Centres that tell which bodies they were asked about.
Vec3 countOf(const std::vector<UUID>& bodies) { return {double(bodies.size()), 0, 0}; }

TEST(PickEdits, EdgesStaySortedAndAnotherBodyStartsAfresh) {
    EdgeTreatment fillet{a, {}};
    toggleEdge(fillet, a, 7);
    toggleEdge(fillet, a, 3);
    EXPECT_EQ(fillet.edges, (std::vector{3, 7}));
    toggleEdge(fillet, a, 3);
    EXPECT_EQ(fillet.edges, (std::vector{7}));
    toggleEdge(fillet, b, 2);
    EXPECT_EQ(fillet, (EdgeTreatment{b, {2}}));
}

TEST(PickEdits, ACopyMovesOneBodyAndAMovedPivotStays) {
    // A copy holds one body at a time: b replaces a instead of joining it, and picking b again
    // leaves none.
    Move copy{.copy = true};
    pickMoveBody(copy, a, countOf);
    pickMoveBody(copy, b, countOf);
    EXPECT_EQ(copy.bodies, (std::vector{b}));
    pickMoveBody(copy, b, countOf);
    EXPECT_TRUE(copy.bodies.empty());
    Move plain;
    pickMoveBody(plain, a, countOf);
    pickMoveBody(plain, b, countOf);
    EXPECT_EQ(plain.bodies, (std::vector{a, b}));
    // The 2 is the number of bodies countOf was given, so the pivot was worked out anew for both
    // bodies after the second pick.
    EXPECT_EQ(plain.pivot, (Vec3{2, 0, 0}));
    // With a pivot already set and a rotation in place, the pick must not move the pivot to
    // countOf's {1, 0, 0}.
    Move turned{.rotation = {0, 0, 15}, .pivot = {9, 9, 9}};
    pickMoveBody(turned, a, countOf);
    EXPECT_EQ(turned.pivot, (Vec3{9, 9, 9}));
    Scale scale{{a}};
    // The only body is picked again and so taken out. The pivot ends at zero, which is also
    // countOf's answer for no bodies.
    pickScaleBody(scale, a, countOf);
    EXPECT_EQ(scale.pivot, (Vec3{0, 0, 0}));
}

TEST(PickEdits, ACombineTargetNeverStaysATool) {
    // Starts with a as both target and tool. Picking it as the target again clears the target and
    // removes it from the tools as well.
    Combine combine{a, {b, a}};
    pickCombineTarget(combine, a);
    EXPECT_EQ(combine.target, std::nullopt);
    EXPECT_EQ(combine.tools, (std::vector{b}));
    pickCombineTarget(combine, b);
    EXPECT_EQ(combine.target, b);
    EXPECT_TRUE(combine.tools.empty());
    // b is the target by now, so picking it as a tool changes nothing.
    pickCombineTool(combine, b);
    EXPECT_TRUE(combine.tools.empty());
    Split split;
    pickSplitBody(split, a);
    pickSplitBody(split, a);
    EXPECT_EQ(split.body, std::nullopt);
}

TEST(PickEdits, PathsAndFacesBelongToOneSketchOrBody) {
    const UUID c1 = UUID::random(), c2 = UUID::random(), c3 = UUID::random();
    std::optional<CurveRef> path = CurveRef{a, {c1, c2}};
    toggleCurve(path, a, c1);
    EXPECT_EQ(path, (CurveRef{a, {c2}}));
    // Taking out the last curve leaves a reference to the sketch with no curves, not an empty
    // optional.
    toggleCurve(path, a, c2);
    EXPECT_EQ(path, (CurveRef{a, {}}));
    toggleCurve(path, b, c3);
    EXPECT_EQ(path, (CurveRef{b, {c3}}));

    std::optional<UUID> body;
    std::vector<int64_t> faces;
    toggleBodyFace(body, faces, a, 4);
    toggleBodyFace(body, faces, a, 1);
    // Faces stay in the order they were picked, unlike the edges of a fillet, which are sorted.
    EXPECT_EQ(faces, (std::vector<int64_t>{4, 1}));
    toggleBodyFace(body, faces, b, 2);
    EXPECT_EQ(body, b);
    EXPECT_EQ(faces, (std::vector<int64_t>{2}));

    // Each reference names its own body, so faces of a and b can be listed together, and the third
    // pick removes only face 1 of a.
    std::vector<FaceRef> refs;
    toggleFaceRef(refs, a, 1);
    toggleFaceRef(refs, b, 1);
    toggleFaceRef(refs, a, 1);
    EXPECT_EQ(refs, (std::vector{FaceRef{b, 1}}));
}

TEST(PickEdits, PlacementsKeepAChosenModeAndBridgeHolesDrilledFromBelow) {
    Primitive locked{{Primitive::Kind::Sphere{5}}, PlaneRef::standard(StandardPlane::xy)};
    // The last argument tells that the mode was chosen already. With true it stays newBody even on
    // a face; with false the same face gives join with a as the target.
    placePrimitive(locked, a, 3, true);
    EXPECT_EQ(locked.plane, PlaneRef::face(a, 3));
    EXPECT_EQ(locked.mode, ResultMode::newBody);
    Primitive joined = locked;
    placePrimitive(joined, a, 3, false);
    EXPECT_EQ(joined.target, a);
    EXPECT_EQ(joined.mode, ResultMode::join);
    placePrimitive(joined, StandardPlane::xz, false);
    EXPECT_EQ(joined.target, std::nullopt);
    EXPECT_EQ(joined.mode, ResultMode::newBody);

    Hole counterbore{.points = {{1, 1}}, .kind = Hole::Kind::counterbore};
    counterbore.fastener = Fastener::make(Fastener::Kind::screw);
    // Builds a plane whose normal has length 1 and the given z: for -0.6 the y part is 0.8.
    const auto facing = [](double z) { return TolvaKernel::Plane::make({}, {0, std::sqrt(1 - z * z), z}, {1, 0, 0}); };
    struct Case {
        Hole hole;
        double normalZ;
        std::optional<double> bridge;
    };
    Hole loose = counterbore;
    loose.fastener = std::nullopt;
    Hole bridged = counterbore;
    bridged.bridgeLayer = 0.4;
    // A bridge layer of 0.2 is filled in only for a hole with a fastener on a face pointing
    // straight down. A slope of -0.6 or a missing fastener leaves it unset, and a layer of 0.4 set
    // beforehand is kept.
    for (const Case& c : {Case{counterbore, -1, 0.2}, Case{counterbore, -0.6, std::nullopt},
                          Case{loose, -1, std::nullopt}, Case{bridged, -1, 0.4}}) {
        Hole hole = c.hole;
        placeHole(hole, a, 2, facing(c.normalZ));
        EXPECT_EQ(hole.bridgeLayer, c.bridge) << c.normalZ;
        EXPECT_EQ(hole.plane, PlaneRef::face(a, 2));
        // The old points were placed on another plane, so they must not carry over to the new
        // face.
        EXPECT_TRUE(hole.points.empty());
    }
}

} // namespace
} // namespace Quarvel
