/*
 * Tests the twist lock that joins two pieces of a cut part. TwistLock::build takes the front
 * piece, the back piece and the cut plane, and returns both pieces changed, along with warnings.
 * The boss goes on the back and its wider socket into the front, so the tests read sizes from the
 * cylinder faces of each. Values that can be brought into range are limited, some with a warning,
 * while pieces that cannot hold a lock at all make build fail with a message.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "core/model/TwistLock.h"

#include "Failure.h"
#include "PrintShapes.h"

using namespace TolvaCore;
using PrintShapes::box;
using TolvaKernel::Plane;
using TolvaKernel::ShapeRef;

namespace {
// The normal points from the back piece into the front one, and z = 0 is where they touch.
const Plane cut = Plane::make({0, 0, 0}, {0, 0, 1}, {1, 0, 0});

/// Square pieces of side `side` meeting at z = 0: the back 20 deep, the front `depth` deep.
std::pair<ShapeRef, ShapeRef> pieces(double side, double depth = 20) {
    return {box({-side / 2, -side / 2, 0}, {side, side, depth}), box({-side / 2, -side / 2, -20}, {side, side, 20})};
}

/// The radii of the cylinder faces of a shape, to a tenth of a millimetre.
std::set<double> radii(const TolvaKernel::Shape& shape) {
    // Rounding to tenths turns a computed radius into the same double as a literal such as 2.4, so
    // that contains() can compare exactly.
    std::set<double> found;
    for (int f = 0; f < shape.faceCount(); ++f)
        if (const auto c = shape.cylinder(f)) found.insert(std::round(c->radius * 10) / 10);
    return found;
}

TwistLock::Built build(const TwistLock& lock, double side, double depth = 20) {
    const auto [front, back] = pieces(side, depth);
    return lock.build(front, back, cut);
}
} // namespace

TEST(TwistLock, BossSizedFromTheFace) {
    struct Case {
        const char* name;
        double side;
        // The size is a diameter: 6 gives a radius of 3. Without one, the boss is sized from the
        // face.
        std::optional<double> size;
        double radius;
        std::vector<std::string> warnings;
    } cases[] = {
        {"best point 10 from the outline", 20, std::nullopt, 4, {}},
        {"best point 5 from the outline", 10, std::nullopt, 2.4, {}},
        {"a size too large", 20, 20, 6.6, {"The twist lock was made smaller to fit the cut face."}},
        {"a size that fits", 20, 6, 3, {}},
    };
    for (const auto& c : cases) {
        TwistLock lock;
        lock.size = c.size;
        const auto built = build(lock, c.side);
        EXPECT_TRUE(radii(*built.back).contains(c.radius)) << c.name;
        // The socket is wider than the boss by the default clearance of 0.2, so a boss of 4 needs
        // a socket of 4.2. The sum is rounded the same way as in radii().
        EXPECT_TRUE(radii(*built.front).contains(std::round((c.radius + 0.2) * 10) / 10)) << c.name;
        EXPECT_EQ(built.warnings, c.warnings) << c.name;
        EXPECT_EQ(built.back->solidCount(), 1) << c.name;
        EXPECT_EQ(built.front->solidCount(), 1) << c.name;
    }
    // R 4: the boss stands V = 1.3 R = 5.2 above the cut.
    EXPECT_NEAR(build(TwistLock{}, 20).back->bounds().max.z, 5.2, 1e-6);
}

TEST(TwistLock, Refusals) {
    // On a face of 8.6 the best point is 4.3 from the outline, which is too little; the face of 10
    // above still gets a lock.
    EXPECT_EQ(failureMessage([] { build(TwistLock{}, 8.6); }),
              "The cut face is too small for a twist lock here. Cut where the part is wider.");
    EXPECT_EQ(failureMessage([] { build(TwistLock{}, 20, 4.5); }),
              "The front part is too thin for a twist lock (it needs about 5 mm).");
    EXPECT_NO_THROW(build(TwistLock{}, 20, 5));
    const auto [front, back] = pieces(20);
    // Neither piece has a face in a plane 3 away from the joint.
    EXPECT_EQ(failureMessage([&] { TwistLock{}.build(front, back, cut.offset(3)); }),
              "The cut leaves no flat face for a twist lock.");
}

TEST(TwistLock, TurnIsLimited) {
    TwistLock lock;
    lock.turn = 200;
    EXPECT_EQ(build(lock, 20).warnings,
              std::vector<std::string>{"The turn was limited to 50° so the lugs' grooves stay apart."});
    lock.turn = 30;
    EXPECT_TRUE(build(lock, 20).warnings.empty());
}

TEST(TwistLock, NumbersThatAreNotFinite) {
    // A file can hold "nan": the lock is built as if the value were at its default or bound.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    TwistLock lock;
    lock.turn = nan;
    lock.size = nan;
    const auto built = build(lock, 20);
    EXPECT_TRUE(built.front->isValid());
    // A NaN size gives the same boss as no size at all.
    EXPECT_TRUE(radii(*built.back).contains(4));
    // Resetting the lock tests each bad value without the ones before it.
    lock = {};
    lock.clearance = nan;
    // A NaN clearance acts as 0: the socket has the boss's own radius of 4, not 4.2.
    EXPECT_TRUE(radii(*build(lock, 20).front).contains(4));
    lock = {};
    lock.turn = std::numeric_limits<double>::infinity();
    EXPECT_EQ(build(lock, 20).warnings,
              std::vector<std::string>{"The turn was limited to 50° so the lugs' grooves stay apart."});
}

TEST(TwistLock, LongFacesGetTwoLocks) {
    const auto front = box({0, 0, 0}, {60, 20, 20}), back = box({0, 0, -20}, {60, 20, 20});
    TwistLock single;
    single.count = 1;
    const auto two = TwistLock{}.build(front, back, cut);
    // The volume added to the back is that of the bosses, so two locks add about twice what one
    // does. The factor of 1.9 leaves some slack.
    EXPECT_GT(two.back->volume() - back->volume(),
              1.9 * (single.build(front, back, cut).back->volume() - back->volume()));
}
