#pragma once
// The precision of a mesh and the welding of two operands to it. Points and planes of two operands
// meant to be one (a cut point rounded beside a corner it passes through, the same corner computed
// twice, faces placed against each other at a coordinate that does not round exactly) lie a
// rounding apart; the exact predicates see them as apart and the run has to settle their near ties
// against the exact signs. Welded first, they are one, and the symbolic perturbation settles their
// ties consistently.
#include "kernel/geo/engine/Bvh.h"
#include "kernel/geo/engine/MeshBoolean.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace TolvaKernel::geo {

/// Distinct values, sorted, and the nearest of them to any number. Values of equal width ranges
/// each know where theirs start, and a search stays within one range: constant time where the
/// values spread evenly, logarithmic at worst.
class NearestValues {
public:
    /// `values` may be unsorted and repeat; an empty list has no nearest value.
    explicit NearestValues(std::vector<double> values);
    bool empty() const { return values_.empty(); }
    /// The value nearest to x, the higher of two equally near.
    double operator()(double x) const;

private:
    // The range of x: never smaller for a larger x, as rounding keeps order.
    size_t rangeOf(double x) const;
    std::vector<double> values_;
    std::vector<uint32_t> start_; // the first value of each range and of those after, then the count
    double lowest_ = 0, scale_ = 0;
};

/// How far a mesh's points may lie from where they are meant to be: the rounding of its largest
/// coordinate, or what the booleans that made it added up to. `box`: the box of its points (boxOf).
double precisionOf(const TaggedMesh& m, const Box& box);

/// The precision of a boolean's result: its operands' worse one, grown by the rounding of the new
/// points (against the operands' largest coordinate, `size`).
double resultPrecision(double precisionA, double precisionB, double size);

/// `m` with the coordinates of its points near `other` that lie within `reach` of a plane of
/// `other`'s faces across an axis moved into that plane, where they differ among themselves: a
/// face of `m` meant to lie in that plane whose points rounding scattered around it (the cut
/// points of an earlier boolean, each rounded on its own) would otherwise meet it in a rounding's
/// tilt, not in ties the perturbation settles. The weld moves the less precise operand only; this
/// is for the other. A point that would come to share its place with another place of `m` stays.
/// Nothing where no point moves. `box` and `otherBox` are the boxes of their points.
std::optional<TaggedMesh> joinedToPlanes(const TaggedMesh& m, const TaggedMesh& other, const Box& box,
                                         const Box& otherBox, double reach);

/// `moving` with each of its points that lies within `reach` of a point of `fixed` moved onto the
/// nearest one, and each coordinate of its other points (near `fixed`) that lies within `reach` of
/// a coordinate of `fixed`'s points on that axis moved onto the nearest one: points meant to be one
/// become one, and faces meant to lie in one axis-aligned plane do. A point that would come to
/// share its place with another place of `moving` stays where it is (an edge would lose its
/// length). Nothing where no point moves. `movingBox` and `fixedBox` are the boxes of their points.
std::optional<TaggedMesh> welded(const TaggedMesh& moving, const TaggedMesh& fixed, const Box& movingBox,
                                 const Box& fixedBox, double reach);

} // namespace TolvaKernel::geo
