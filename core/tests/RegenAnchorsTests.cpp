/*
 * Checks how an anchor, the measured point, direction and size of a face or edge, finds its face
 * or edge again after the shape has changed. measure takes anchors from an operation, score rates
 * one candidate, with 0 for a perfect match and no value for one that cannot match, find picks the
 * best candidate, and resolve writes the found indices back into the operation. The shapes are
 * real kernel solids, so top and bottom faces are looked up by direction instead of by a fixed
 * index.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "core/model/Affine.h"
#include "core/regen/Anchors.h"
#include "kernel/core/Kernel.h"
#include "kernel/modelling/Booleans.h"
#include "kernel/modelling/Primitives.h"
#include "RegenFixtures.h"

using namespace TolvaCore;
using namespace TolvaKernel;
using RegenFixtures::faceFacing;

namespace {

ShapeRef block(Vec3 size, Vec3 at = {}) { return Kernel::box(size, Plane::make(at, {0, 0, 1}, {1, 0, 0})); }

// Wraps the face in a Shell because measure works on operations. One open face gives one anchor,
// and at(0) throws if none was measured.
Anchor faceAnchor(const Shape& shape, int face, const UUID& body = UUID{}) {
    return Anchors::measure(FeatureOperation(Shell{body, {face}, 2}), {{body, Shape::make(shape.body())}}).at(0);
}

} // namespace

TEST(Anchors, ScoresCountMovesBySizeAndGrowthByRatio) {
    ShapeRef a = block({10, 10, 5});
    const int top = faceFacing(*a, {0, 0, 1});
    const Anchor anchor = faceAnchor(*a, top);
    ASSERT_NEAR(anchor.size, 100, 1e-9);

    // The top moves from z 5 to z 15 at unchanged area. A move of 10 against a face of area 100,
    // 10 across, scores 1.
    ShapeRef raised = block({10, 10, 15});
    EXPECT_NEAR(*Anchors::score(anchor, faceFacing(*raised, {0, 0, 1}), *raised), 1.0, 1e-9);
    // Starting at -5 keeps the centre of the top at (5, 5, 5), so only the area counts: 400 / 100
    // gives ln 4, about 1.39.
    ShapeRef wider = block({20, 20, 5}, {-5, -5, 0});
    EXPECT_NEAR(*Anchors::score(anchor, faceFacing(*wider, {0, 0, 1}), *wider), std::log(4.0), 1e-9);
}

TEST(Anchors, TiltedOrReversedFlatFacesDoNotMatch) {
    ShapeRef a = block({10, 10, 5});
    const Anchor anchor = faceAnchor(*a, faceFacing(*a, {0, 0, 1}));
    // Turning about the centre of the top face keeps its place and size, so direction alone has to
    // rule it out.
    ShapeRef tilted = Kernel::transform(*a, Affine::rotation(3, {1, 0, 0}, {5, 5, 5}));
    EXPECT_FALSE(Anchors::score(anchor, faceFacing(*tilted, {0, 0, 1}), *tilted));
    EXPECT_FALSE(Anchors::score(anchor, faceFacing(*a, {0, 0, -1}), *a));
    EXPECT_FALSE(Anchors::score(anchor, 99, *a));
}

TEST(Anchors, EqualScoresTakeTheLowerIndex) {
    // Two equal faces the same distance from the anchor on either side.
    ShapeRef pair = Kernel::boolean(*block({10, 10, 5}, {-10, 0, 0}), *block({10, 10, 5}, {10, 0, 0}), BooleanOp::fuse);
    // The tops are centred at x -5 and x 15, each 10 from the anchor at x 5. Index 999 matches no
    // face, so the result must come from the geometry.
    Anchor anchor{Anchor::Kind::face, UUID{}, 999, {5, 5, 5}, {0, 0, 1}, 100};
    std::vector<int> tops;
    for (int f = 0; f < pair->faceCount(); ++f)
        if (auto s = Anchors::score(anchor, f, *pair); s && *s < 2) tops.push_back(f);
    ASSERT_EQ(tops.size(), 2u);
    EXPECT_EQ(*Anchors::score(anchor, tops[0], *pair), *Anchors::score(anchor, tops[1], *pair));
    EXPECT_EQ(Anchors::find(anchor, *pair), tops[0]);
}

TEST(Anchors, UnmatchedReferencesKeepTheirIndexAndAdvanceTheCursor) {
    ShapeRef a = block({10, 10, 5});
    const UUID body = UUID::random();
    const int bottom = faceFacing(*a, {0, 0, -1});
    // The anchor of the second reference only: the first has none and keeps its index.
    const Anchor second{Anchor::Kind::face, body, 7, faceAnchor(*a, bottom).point, {0, 0, -1}, 100};
    // 7 is listed twice but has one anchor: both entries must become the found face, while 4
    // stays.
    FeatureOperation op = Shell{body, {4, 7, 7}, 2};
    FeatureOperation resolved = Anchors::resolve(op, {second}, {{body, a}});
    EXPECT_EQ(resolved.get<Shell>().openFaces, (std::vector<int>{4, bottom, bottom}));
    EXPECT_EQ(Anchors::resolve(op, {second}, {}), op);
}

TEST(Anchors, ReferencesFollowTheTable) {
    const UUID body = UUID::random();
    EXPECT_TRUE(Anchors::references(Move{{body}, {}, {}, {}, false}).empty());
    EXPECT_TRUE(Anchors::references(Shell{std::nullopt, {1, 2}, 2}).empty());
    Revolve revolve;
    revolve.faces = {{body, 3}};
    revolve.axis = Revolve::Axis::edge(body, 5);
    // The order matters: profile faces come first, then the axis edge.
    EXPECT_EQ(Anchors::references(revolve),
              (std::vector<Anchors::Reference>{{Anchor::Kind::face, body, 3}, {Anchor::Kind::edge, body, 5}}));
    ScrewThread thread = ScrewThread::make(body, std::nullopt);
    EXPECT_TRUE(Anchors::references(thread).empty());
    thread.face = 2;
    EXPECT_EQ(Anchors::references(thread).size(), 1u);
    // Offsets and other fields stay as they are.
    Sketch sketch{PlaneRef::face(body, 1, 2.5), {}};
    FeatureOperation moved = Anchors::mapReferences(sketch, [](const Anchors::Reference&) { return 4; });
    EXPECT_EQ(moved.get<Sketch>().plane, PlaneRef::face(body, 4, 2.5));
}

TEST(Anchors, EdgesMatchEitherWayAndZeroSizesScoreFinitely) {
    ShapeRef a = block({10, 10, 5});
    auto props = a->propsOfEdge(0);
    ASSERT_TRUE(props);
    Anchor edge{Anchor::Kind::edge, UUID{}, 0, props->middle, props->tangent * -1.0, props->length};
    EXPECT_NEAR(*Anchors::score(edge, 0, *a), 0, 1e-12);
    // A size of 0 invites a division by zero or the logarithm of zero, yet the score must stay
    // finite.
    Anchor zero{Anchor::Kind::face, UUID{}, 0, {0, 0, 0}, a->propsOfFace(0)->normal, 0};
    auto s = Anchors::score(zero, 0, *a);
    ASSERT_TRUE(s);
    EXPECT_TRUE(std::isfinite(*s));
}
