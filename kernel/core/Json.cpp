/*
 * Turns a plane into a JSON object of three vectors and back, the number helpers mirroring each
 * other so that infinities and NaN survive the round trip.
 */
#include "kernel/core/Json.h"

#include <cmath>
#include <limits>

namespace TolvaKernel {
namespace {

// JSON has no form for non-finite numbers: the library would write null, which readNumber could
// not read back.
nlohmann::json number(double d) {
    if (std::isnan(d)) return "nan";
    if (std::isinf(d)) return d > 0 ? "inf" : "-inf";
    return d;
}

double readNumber(const nlohmann::json& j) {
    // Just the three spellings that number writes are taken; another string, even "1.5", falls
    // through to get and throws.
    if (j.is_string()) {
        const auto& s = j.get_ref<const std::string&>();
        if (s == "inf") return std::numeric_limits<double>::infinity();
        if (s == "-inf") return -std::numeric_limits<double>::infinity();
        if (s == "nan") return std::numeric_limits<double>::quiet_NaN();
    }
    return j.get<double>(); // throws type_error for anything but a number
}

nlohmann::json vector(const Vec3& v) { return nlohmann::json::array({number(v.x), number(v.y), number(v.z)}); }

Vec3 readVector(const nlohmann::json& j) {
    if (!j.is_array() || j.size() != 3)
        throw nlohmann::json::type_error::create(302, "a 3D vector must be an array of 3 numbers", &j);
    return {readNumber(j[0]), readNumber(j[1]), readNumber(j[2])};
}

} // namespace

nlohmann::json toJSON(const Plane& plane) {
    return {{"origin", vector(plane.origin)}, {"normal", vector(plane.normal)}, {"xDir", vector(plane.xDir)}};
}

Plane fromJSON(const nlohmann::json& j, Plane*) {
    return {readVector(j.at("origin")), readVector(j.at("normal")), readVector(j.at("xDir"))};
}

} // namespace TolvaKernel
