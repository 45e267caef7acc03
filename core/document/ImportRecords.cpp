// STEP and mesh import records.
#include <bit>
#include <cstring>

#include "core/model/DocumentError.h"
#include "core/document/MeshImport.h"
#include "core/document/StepImport.h"

namespace TolvaCore {

// The number 65,535 itself is still accepted; the check runs before the id is derived.
UUID StepImport::partID(int n, const UUID& feature) {
    if (n > 0xFFFF) throw DocumentError("A step can make at most 65,535 parts.");
    return feature.part(n);
}

Json toJSON(const StepImport& r) { return {{"name", toJSON(r.name)}, {"file", toJSON(r.file)}}; }

StepImport fromJSON(const Json& j, StepImport*) {
    return {field<std::string>(j, "name"), field<std::string>(j, "file")};
}

MeshImport MeshImport::make(std::string name, const std::vector<float>& floats) {
    static_assert(std::endian::native == std::endian::little, "mesh data is stored little-endian");
    std::vector<uint8_t> bytes(floats.size() * 4);
    // An empty vector may hand out a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (!floats.empty()) std::memcpy(bytes.data(), floats.data(), bytes.size());
    return {std::move(name), std::move(bytes)};
}

std::vector<float> MeshImport::floats() const {
    // Integer division drops a trailing partial float: 10 bytes give 2 values, and the copy below
    // takes 8 bytes.
    std::vector<float> values(triangles.size() / 4);
    if (!values.empty()) std::memcpy(values.data(), triangles.data(), values.size() * 4);
    return values;
}

Json toJSON(const MeshImport& r) { return {{"name", toJSON(r.name)}, {"triangles", toJSON(r.triangles.get())}}; }

// The braces fill the members in declaration order, name before triangles.
MeshImport fromJSON(const Json& j, MeshImport*) {
    return {field<std::string>(j, "name"), field<std::vector<uint8_t>>(j, "triangles")};
}

} // namespace TolvaCore
