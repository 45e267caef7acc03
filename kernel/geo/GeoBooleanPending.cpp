// Stand-ins for the 3D boolean functions until the mesh-boolean engine is in: every call fails
// with a sentence, so the kernel links and settles what it can without the engine. The engine's
// own sources replace this file.
#include "kernel/geo/GeoInternal.h"

using namespace TolvaKernel::geo;

namespace {
int notYet(char* err) {
    writeError(err, "3D booleans are not available yet");
    return 1;
}
} // namespace

extern "C" {
int geo_boolean(const GeoMeshIn*, const GeoMeshIn*, int, GeoMeshOut**, char* err) { return notYet(err); }
int geo_union_all(const GeoMeshIn*, uint32_t, GeoMeshOut**, char* err) { return notYet(err); }
int geo_minkowski(const GeoMeshIn*, const GeoMeshIn*, int, GeoMeshOut**, char* err) { return notYet(err); }
}
