/*
 * Turns a move record into one affine matrix and carries the record to and from JSON. The axis
 * helpers take degrees, and matrix() multiplies their results and folds the pivot into the
 * translation.
 */
#include "core/model/Move.h"

#include <cmath>
#include <numbers>

#include "core/model/Affine.h"
#include "core/model/DocumentError.h"

namespace TolvaCore {

using TolvaKernel::Mat3;
using TolvaKernel::Vec3;

namespace {

double radians(double degrees) { return degrees * std::numbers::pi / 180; }

Mat3 rotationX(double degrees) {
    double c = std::cos(radians(degrees)), s = std::sin(radians(degrees));
    return Mat3::fromRows({1, 0, 0}, {0, c, -s}, {0, s, c});
}
Mat3 rotationY(double degrees) {
    double c = std::cos(radians(degrees)), s = std::sin(radians(degrees));
    return Mat3::fromRows({c, 0, s}, {0, 1, 0}, {-s, 0, c});
}
Mat3 rotationZ(double degrees) {
    double c = std::cos(radians(degrees)), s = std::sin(radians(degrees));
    return Mat3::fromRows({c, -s, 0}, {s, c, 0}, {0, 0, 1});
}

} // namespace

std::vector<double> Move::matrix() const {
    // Checked first, because one NaN would spread through the sines and products into the whole
    // matrix.
    if (!isFinite(translation) || !isFinite(rotation) || !isFinite(pivot))
        throw DocumentError("The move has a value that is not a number.");
    // The rightmost factor acts first: with X and Z both 90, (0,1,0) goes to (0,0,1) and stays
    // there; the reverse order would give (-1,0,0).
    Mat3 r = rotationZ(rotation.z) * rotationY(rotation.y) * rotationX(rotation.x);
    // For p = pivot the two R terms cancel, leaving pivot + translation.
    return Affine::matrix(r, translation + pivot - r * pivot);
}

Json toJSON(const Move& r) {
    return {{"bodies", toJSON(r.bodies)},
            {"translation", toJSON(r.translation)},
            {"rotation", toJSON(r.rotation)},
            {"pivot", toJSON(r.pivot)},
            {"copy", toJSON(r.copy)}};
}

Move fromJSON(const Json& j, Move*) {
    return {field<std::vector<UUID>>(j, "bodies"), field<Vec3>(j, "translation"), field<Vec3>(j, "rotation"),
            field<Vec3>(j, "pivot"), field<bool>(j, "copy")};
}

} // namespace TolvaCore
