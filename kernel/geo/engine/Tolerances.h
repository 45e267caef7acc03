#pragma once
// The engine's tolerances, each with what it is relative to. Distances scale with the largest
// coordinate of the operands or with a mesh's size, since the rounding of a computed point grows
// with its coordinates; angles are sines or squared sines, free of scale. Doubles carry 2^-52
// (about 2.2e-16) of relative precision: the sizes below are counted against that.

#include <cstddef>

namespace TolvaKernel::geo::tolerance {

// --- Relative to the operands' largest coordinate ---

/// The rounding of a point the engine computes (a few units in the last place): a mesh's
/// precision starts there and grows by it with each boolean.
inline constexpr double pointPrecision = 1e-15;
/// Heights and distances that count as ties in a near run: a few units in the last place.
inline constexpr double nearTie = 1e-15;
/// `apart` in snaps: a height within the snap over a plane tilted up to the steepest that still
/// snaps (see `snapSteepness`: 1000 times the distance) and twice that for safety.
inline constexpr double apartPerSnap = 2000;
/// The rounding of a computed point (a cut point: a few products and a division) against the
/// largest coordinate, with room: boxes padded by it touch where their meshes do, points this
/// close are one place, and no exact decision of pairs farther apart can be near a tie.
inline constexpr double pointRounding = 1e-12;
/// The finest grid step a plane resolved up to rounding is put on: four units in the last place,
/// so that points a rounding apart share a grid point wherever the plane lies.
inline constexpr double gridStep = 0x1p-50;
/// How far beyond the other operand's box its region reaches: far above rounding and the snap,
/// so every triangle a decision can tie with is in.
inline constexpr double regionMargin = 1e-9;
/// How far the box where both operands reach is grown: far above rounding, far below a feature.
inline constexpr double sharedMargin = 1e-10;

// --- Relative to the operands' span (the sum of their boxes' diagonals) ---

/// A change of volume, against the cube of the operands' span (points moved by the clean-up's
/// distance, over the area of the part; far from the origin, where `pointRounding` against the
/// largest coordinate is more, by that), within which a clean-up changed nothing and two runs
/// agree: far above rounding, far below any real part.
inline constexpr double runVolume = 1e-10;
/// A change of volume, against the cube of the operands' span, that snapping a turned-back result
/// to the operands' coordinates may make: it moved points by rounding only. Held to the part's
/// own size, since the snap's reach grows with the largest coordinate: far from the origin, a
/// volume against that let points move onto unrelated coordinates.
inline constexpr double snapBackVolume = 1e-12;

// --- Relative to a mesh's size (the diagonal of its box) ---

/// Distances the clean-up may close and the checks read as "in one plane": far above the
/// rounding of cut points, far below any real feature.
inline constexpr double cleanupDistance = 1e-10;
/// A closed piece whose volume is below this times the cube of its size encloses only rounding.
inline constexpr double sliverVolume = 1e-12;
/// Guards a size of 0 (a mesh of one point) against division and logarithms.
inline constexpr double nonZeroSize = 1e-300;

// --- Relative to the magnitudes a value is computed from ---

/// The rounding of a difference of products (a 2D cross product, an offset's components) against
/// the sum of their magnitudes: some fifty units in the last place.
inline constexpr double productRounding = 1e-14;
/// The rounding of a 3x3 determinant of differences, computed plainly, against the sum of its
/// terms' magnitudes: some thirty units in the last place, where the analysis gives seven.
inline constexpr double det3Rounding = 4e-15;
/// A determinant whose terms' magnitudes sum to less than this is left to exact arithmetic: the
/// products of smaller factors lose their relative precision below the normal doubles.
inline constexpr double smallestSettledTerms = 1e-200;
/// A box lies beyond a plane where its nearest point's height (times the normal's length) is above
/// this times the sum of the magnitudes the heights of its points are computed from: far above
/// `det3Rounding`, so every point's exact height has the sign of the box's.
inline constexpr double boxBeyondPlane = 1e-12;
/// The squared rounding of a 3x3 determinant against the product of its rows' squared lengths.
inline constexpr double determinantRounding = 1e-28;
/// A triangle whose normal is below this times the square of its longest edge (squared) is a
/// segment: its plane is rounding noise.
inline constexpr double flatTriangle = 1e-24;
/// Two crossings on one edge within this of its parameter are at one spot.
inline constexpr double sameSpotOnEdge = 1e-9;
/// A cut point this far outside its triangle, against the triangle's longest edge, is rounding.
inline constexpr double cutOutside = 1e-9;
/// An edge that passes through a plane at more than a grazing angle has its cut point within
/// rounding over the grazing sine of where it is: one this far outside its triangle, against the
/// triangle's longest edge, was not decided by one perturbation.
inline constexpr double cutFarOutside = 1e-6;
/// A point within this times an edge's length of the edge's line lies on it.
inline constexpr double onLine = 1e-12;
/// A resolved plane's area may differ from what its layers add up to by this part of their
/// total area (Clipper's grid rounds every corner).
inline constexpr double keptArea = 1e-9;
/// A plane of more triangles than this goes to Clipper as the loops that bound them (its joins
/// of common edges cost the square of the pieces it is given).
inline constexpr size_t planeTrianglesAsLoops = 256;
/// Grid steps within which two crossings Clipper made are one (its runs round one crossing a
/// few steps apart).
inline constexpr long long crossingGridSteps = 16;

// --- Angles (sines, or squared sines; free of scale) ---

/// Vertex normals are rounded to a grid of 2^-20 so that noise in their sums decides no tie.
inline constexpr double normalGrid = 0x1p20;
/// A turned-out vertex normal must face every face around it by more than this (a cosine).
inline constexpr double normalClearance = 1e-6;
/// Planes whose normal's z part (squared, against the normal's squared length) is below this are
/// near upright: heights over them are left exact, the shadows decide.
inline constexpr double snapSteepness = 1e-6;
/// An edge whose x part (squared, against its squared length) is below this runs almost across x.
inline constexpr double acrossX = 4e-6;
/// An edge within this sine of a plane's angle grazes it: its cut point is ill-conditioned.
inline constexpr double grazingSine = 1e-6;
/// Normals whose cross product (squared, against their squared lengths) is below this lie in one
/// plane up to rounding.
inline constexpr double coplanarSquared = 1e-20;
/// Sine within which faces count as one plane and edges as one line in the clean-up.
inline constexpr double flatSine = 1e-9;
/// An angle, in radians, above the rounding of a triangle's unit normal: the checks' search for
/// faces on each other widens each triangle's tilt by it.
inline constexpr double normalRounding = 1e-9;

// --- The turned framings of the ladder ---

/// A tiny turn breaks exact coincidences at the price of a rounding-sized change of position.
inline constexpr double tinyTurn = 1e-7;
/// A small turn, for coincidences the tiny one leaves near ties; also the largest turn whose
/// snap-back reach scales with the angle.
inline constexpr double smallTurn = 3e-6;
/// Large turns tip faces standing near upright away; the second, about another axis, undoes
/// what the first tips upright.
inline constexpr double largeTurn = 0.3;
inline constexpr double otherTurn = 0.7;
/// Snap-back reach in turned angles (capped at `smallTurn`) times the operands' size.
inline constexpr double snapBackReach = 8;

// --- The triangulation of a face (2D, relative to the loops' coordinates) ---

/// An ear whose area is below this part of its squared sides is flat.
inline constexpr double flatEar = 1e-10;
/// A point lies inside a triangle's circle where the in-circle determinant exceeds this part of
/// the sum of its terms' sizes (points on one circle are left as they are).
inline constexpr double cocircular = 1e-10;
/// Flips a face may take towards a Delaunay triangulation, per triangle: rounding could otherwise
/// flip a side back and forth.
inline constexpr size_t delaunayFlipsPerTriangle = 16;
/// A direction leaves an ear's corner clearly into it by more than this sine.
inline constexpr double intoCorner = 1e-9;
/// The points that can block an ear are looked for this many times as far beyond its box as the
/// tests allow, so that their rounding cannot hide one.
inline constexpr double earReachMargin = 2;
/// A box of points lies clearly beyond a side of an ear where its corners' orientation against the
/// side is below the ear's slack by more than this part of the side's length times their distance
/// from it: a hundred times the rounding of such an orientation.
inline constexpr double beyondSide = 1e-13;
/// A loop whose area is below this part of its squared perimeter is flat (a sliver region).
inline constexpr double flatLoop = 1e-12;
/// A point within this (squared) of a side, against the side's or the point's squared size, lies
/// on it: the rounding of a point, squared.
inline constexpr double onSideSquared = 1e-24;

} // namespace TolvaKernel::geo::tolerance
