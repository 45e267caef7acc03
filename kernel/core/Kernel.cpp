#include "kernel/core/Kernel.h"

#include "kernel/core/FileWriteInternal.h"
#include "kernel/step/StepWriter.h"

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
    const double m[12] = {1, 0, 0, v.x, 0, 1, 0, v.y, 0, 0, 1, v.z};
    return transform(shape, m);
}

void exportSTEP(const std::vector<ExportItem>& items, const std::filesystem::path& path) {
    std::vector<StepWriter::Item> bodies;
    bodies.reserve(items.size());
    for (const ExportItem& item : items) bodies.push_back({item.shape->body(), item.name, item.color});
    writeFileAtomically(path, StepWriter::write(bodies), "The STEP file could not be written: ");
}

} // namespace TolvaKernel::Kernel
