#include "core/surface/TextureMapper.h"

#include "core/surface/PatternHeight.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace TolvaCore {

using namespace TolvaKernel;
using std::numbers::pi;

namespace {

/// Scales closer to 0 than this act as this, so a repeat is never smaller.
constexpr double smallestScale = 0.01;
/// Triplanar weights whose sum is below this all vanish (a normal of no length).
constexpr double smallestWeightSum = 1e-12;
/// A unit axis this close to z takes x as its reference instead.
constexpr double nearAxis = 0.9;
/// More repeats than this around a cylinder cannot be told apart.
constexpr int64_t mostRepeats = int64_t(1) << 40;

} // namespace

PatternSampler PatternSampler::make(const SurfaceTexture& texture) {
    const uint64_t seed = uint64_t(std::max(texture.seed, 0));
    return {texture.pattern, GradientNoise::make(seed), CellNoise{seed + 7, 0.9}};
}

double PatternSampler::at(double u, double v) const {
    return std::clamp(patternHeight(pattern, u, v, noise, cells), 0.0, 1.0);
}

TextureMapper TextureMapper::make(const Shape& shape, const SurfaceTexture& texture) {
    TextureMapper mapper{texture, PatternSampler::make(texture), {}};
    const double scale = std::max(std::abs(texture.scale), smallestScale);
    for (int f = 0; f < shape.faceCount(); ++f) {
        if (auto plane = shape.plane(f)) {
            mapper.mappings.emplace_back(*plane);
        } else if (auto c = shape.cylinder(f)) {
            const Vec3 axis = normalize(c->direction);
            const Vec3 h = std::abs(axis.z) < nearAxis ? Vec3{0, 0, 1} : Vec3{1, 0, 0};
            const Vec3 x = normalize(cross(h, axis));
            const double repeats =
                double(boundedInt(2 * pi * c->radius / scale, 1, mostRepeats, RoundingRule::toNearestOrAwayFromZero));
            mapper.mappings.emplace_back(Cylinder{c->origin, axis, x, cross(axis, x), c->radius, repeats});
        } else {
            mapper.mappings.emplace_back(Triplanar{});
        }
    }
    return mapper;
}

double TextureMapper::height(int64_t face, const Vec3& point, const Vec3& normal) const {
    const double s = std::max(std::abs(texture.scale), smallestScale);
    const double turn = texture.rotation * pi / 180, c = std::cos(turn), sn = std::sin(turn);
    auto sample = [&](double a, double b) { return sampler.at(c * a - sn * b, sn * a + c * b); };
    const Mapping* mapping = face >= 0 && face < int64_t(mappings.size()) ? &mappings[face] : nullptr;
    if (mapping) {
        if (const auto* plane = std::get_if<Plane>(mapping)) {
            const Vec2 local = plane->local(point);
            return sample(local.x / s, local.y / s);
        }
        if (const auto* round = std::get_if<Cylinder>(mapping)) {
            const Vec3 d = point - round->origin;
            const double angle = std::atan2(dot(round->y, d), dot(round->x, d));
            // 0 ... repeats around the axis, so the pattern closes up in whole repeats.
            return sample(round->repeats * (angle / (2 * pi) + 0.5), dot(round->axis, d) / s);
        }
    }
    const double wx = std::pow(std::abs(normal.x), 4), wy = std::pow(std::abs(normal.y), 4),
                 wz = std::pow(std::abs(normal.z), 4);
    const double sum = std::max(wx + wy + wz, smallestWeightSum);
    return wx / sum * sample(point.y / s, point.z / s) + wy / sum * sample(point.x / s, point.z / s) +
           wz / sum * sample(point.x / s, point.y / s);
}

} // namespace TolvaCore
