// Random small meshes through geo_boolean: boxes, prisms and balls on a coarse grid (so faces,
// edges and corners often coincide), sometimes turned or damaged. No input may crash the
// engine, and every result it reports as a success must be a closed, index-manifold mesh.
#include "kernel/geo/GeoOwned.h"
#include "kernel/tests/support/MeshFixtures.h"

#include <cstdlib>
#include <cstring>

using namespace TolvaKernel;
using namespace TolvaKernel::geo;
using namespace TolvaKernel::geo::fixtures;

namespace {

struct Bytes {
    const uint8_t* data;
    size_t size;
    uint8_t next() {
        if (size == 0) return 0;
        --size;
        return *data++;
    }
    double coord() { return (next() % 17) * 0.25; } // a grid of quarters, coincidences likely
};

TaggedMesh shape(Bytes& in, uint32_t origin) {
    const uint8_t kind = in.next() % 4;
    const Vec3 lo{in.coord(), in.coord(), in.coord()};
    const Vec3 size{0.25 + in.coord(), 0.25 + in.coord(), 0.25 + in.coord()};
    TaggedMesh m = kind == 0   ? box(lo, lo + size, origin)
                   : kind == 1 ? cylinder(lo, size.x, size.z, 3 + in.next() % 8, origin)
                   : kind == 2 ? sphere(lo, size.x, 4 + in.next() % 8, 2 + in.next() % 6, origin)
                               : box(lo, lo + size, origin);
    if (kind == 3) m = transformed(m, rotation({in.coord() + 0.1, in.coord(), 1}, in.next() * 0.05), {});
    if (in.next() == 0xFF && !m.tris.empty()) std::swap(m.tris[0][1], m.tris[0][2]); // an inconsistent triangle
    return m;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Bytes in{data, size};
    const TaggedMesh a = shape(in, 0), b = shape(in, 1);
    const int op = in.next() % 3;
    const GeoMeshIn va = view(a), vb = view(b);
    geo::MeshOutPtr out;
    char err[256] = {};
    if (geo_boolean(&va, &vb, op, out.receive(), err) != 0) {
        if (out != nullptr || std::strlen(err) == 0) std::abort(); // a failure must say why and give nothing
        return 0;
    }
    const GeoMeshIn result{out->xyz, out->vertCount, out->tris, out->triCount, out->faceIDs};
    if (geo_check(&result, nullptr) != 0) std::abort();
    for (uint32_t t = 0; t < out->triCount; ++t)
        if (out->origin[t] > 1) std::abort();
    return 0;
}
