/*
 * Both placements take one affine path: translate builds a matrix and hands it to transform.
 */
#include "kernel/core/Kernel.h"

namespace TolvaKernel::Kernel {

const std::string& version() {
    static const std::string text = "TolvaGeo 1.0 (Tolva mesh booleans 1.0, Clipper 6.4.2)";
    return text;
}

const Tolerance& tolerance() { return Tolerance::standard(); }

ShapeRef transform(const Shape& shape, std::span<const double> matrix) {
    return Shape::make(shape.body().transformed(Affine::fromMatrix(matrix)));
}

ShapeRef translate(const Shape& shape, const Vec3& v) {
    // The identity with v as its fourth column: the first row gives x + v.x.
    const double m[12] = {1, 0, 0, v.x, 0, 1, 0, v.y, 0, 0, 1, v.z};
    return transform(shape, m);
}

} // namespace TolvaKernel::Kernel
