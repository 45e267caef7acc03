// Scale, pattern and combine records, and the affine matrices they give.
#include <algorithm>
#include <cmath>

#include "core/model/Affine.h"
#include "core/document/BodyPattern.h"
#include "core/document/Combine.h"
#include "core/model/DocumentError.h"
#include "core/document/Scale.h"

namespace TolvaCore {

using TolvaKernel::Mat3;
using TolvaKernel::Vec3;

namespace {

// Indices outside 0 to 2 go to the nearest axis: -1 gives x and 7 gives z. Only one component is
// set, so the vector must start as zeros.
Vec3 worldAxis(int index) {
    Vec3 e;
    e[std::clamp(index, 0, 2)] = 1;
    return e;
}

} // namespace

std::vector<double> Scale::matrix() const {
    // The negated comparison also refuses NaN, which fails every comparison. Zero and negative
    // factors fail too, so a scale can neither flatten nor mirror a body.
    for (int i = 0; i < 3; ++i)
        if (!(factors[i] > 1e-6) || !std::isfinite(factors[i]))
            throw DocumentError("Scale factors must be greater than 0.");
    if (!isFinite(pivot)) throw DocumentError("The scale pivot is not a number.");
    Mat3 s = Mat3::fromRows({factors.x, 0, 0}, {0, factors.y, 0}, {0, 0, factors.z});
    // This offset keeps the pivot in place. With factor 2 and pivot 10 it is 10 - 20 = -10, so 10
    // maps to 10 and 12 maps to 14.
    return Affine::matrix(s, pivot - s * pivot);
}

// Gives one matrix per copy and leaves out the original's own place, so a pattern of n bodies
// yields n - 1 motions. The axis arguments matter only to the circular kind.
std::vector<std::vector<double>> BodyPattern::motions(const Vec3& axisOrigin, const Vec3& axisDirection) const {
    std::vector<std::vector<double>> result;
    if (kind == Kind::circular) {
        // Also keeps n - 1 from being zero in the division below.
        if (count < 2) return result;
        int n = std::min(count, 3600);
        // Over a full turn the last copy would land on the original, so the sweep is split into n
        // steps: 4 over 360 stand 90 apart. An open sweep puts a copy at its end: 4 over 180 stand
        // 60 apart.
        double step = std::abs(std::abs(sweep) - 360) < 1e-9 ? sweep / n : sweep / (n - 1);
        for (int i = 1; i < n; ++i) result.push_back(Affine::rotation(step * i, axisDirection, axisOrigin));
        return result;
    }
    // A count below 1 acts as 1, which leaves that direction without copies.
    int k1 = std::clamp(count1, 1, 1000), k2 = std::clamp(count2, 1, 1000);
    Vec3 e1 = worldAxis(direction1), e2 = worldAxis(direction2);
    // The first direction runs fastest: counts 3 and 2 give two copies in the first row, then
    // three in the second.
    for (int i = 0; i < k2; ++i)
        for (int j = 0; j < k1; ++j)
            if (i != 0 || j != 0) result.push_back(Affine::translation(e2 * (spacing2 * i) + e1 * (spacing1 * j)));
    return result;
}

Json toJSON(const Scale& r) {
    return {{"bodies", toJSON(r.bodies)}, {"factors", toJSON(r.factors)}, {"pivot", toJSON(r.pivot)}};
}

// Factors and pivot are not checked here; matrix() refuses bad ones when it is called.
Scale fromJSON(const Json& j, Scale*) {
    return {field<std::vector<UUID>>(j, "bodies"), field<Vec3>(j, "factors"), field<Vec3>(j, "pivot")};
}

Json toJSON(const BodyPattern& r) {
    return {{"bodies", toJSON(r.bodies)}, {"kind", toJSON(r.kind)},         {"direction1", toJSON(r.direction1)},
            {"count1", toJSON(r.count1)}, {"spacing1", toJSON(r.spacing1)}, {"direction2", toJSON(r.direction2)},
            {"count2", toJSON(r.count2)}, {"spacing2", toJSON(r.spacing2)}, {"axis", toJSON(r.axis)},
            {"count", toJSON(r.count)},   {"sweep", toJSON(r.sweep)},       {"join", toJSON(r.join)}};
}

// Both kinds share one form, so a circular pattern is read with its linear fields as well.
BodyPattern fromJSON(const Json& j, BodyPattern*) {
    BodyPattern r;
    r.bodies = field<std::vector<UUID>>(j, "bodies");
    r.kind = field<BodyPattern::Kind>(j, "kind");
    r.direction1 = field<int>(j, "direction1");
    r.count1 = field<int>(j, "count1");
    r.spacing1 = field<double>(j, "spacing1");
    r.direction2 = field<int>(j, "direction2");
    r.count2 = field<int>(j, "count2");
    r.spacing2 = field<double>(j, "spacing2");
    r.axis = field<Revolve::Axis>(j, "axis");
    r.count = field<int>(j, "count");
    r.sweep = field<double>(j, "sweep");
    r.join = field<bool>(j, "join");
    return r;
}

Json toJSON(const Combine& r) {
    Json j = {{"tools", toJSON(r.tools)}, {"operation", toJSON(r.operation)}, {"keepTools", toJSON(r.keepTools)}};
    putOptional(j, "target", r.target);
    return j;
}

Combine fromJSON(const Json& j, Combine*) {
    // Filled by position with the target first, although toJSON adds that key last and only
    // through putOptional.
    return {optionalField<UUID>(j, "target"), field<std::vector<UUID>>(j, "tools"), field<ResultMode>(j, "operation"),
            field<bool>(j, "keepTools")};
}

} // namespace TolvaCore
