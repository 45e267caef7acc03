#ifndef TOLVA_GEO_H
#define TOLVA_GEO_H
/*
 * TolvaGeo: the small C interface through which the kernel reaches its geometry: our own
 * mesh engine (3D booleans, batch union, Minkowski sums, slicing by z = 0, polygon
 * triangulation), convex hulls, and Clipper's 2D path union, clipping and offsetting.
 *
 * Conventions shared by every function:
 * - The result is 0 on success and 1 on failure.
 * - `err` is a caller-owned buffer of 256 chars (or null when no message is wanted). It is
 *   written only on failure, always as a NUL-terminated text of at most 255 characters.
 * - Output pointers are written only on success; after a failure nothing is allocated.
 * - Results are heap blocks released with the matching free function: `geo_mesh_free` for
 *   meshes, `geo_paths_free` for path sets, `geo_free` for a triangle list. Every array of a
 *   result has room for at least one element, so no result pointer is null.
 * - The functions keep no state; any thread may call them, and calls may overlap.
 */
#include <stdint.h>

#if defined(__GNUC__)
#define TOLVA_GEO_API __attribute__((visibility("default")))
#else
#define TOLVA_GEO_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* A read-only view of one triangle mesh. */
typedef struct GeoMeshIn {
    const double* xyz; /* 3 coordinates per vertex, vertCount x 3 values */
    uint32_t vertCount;
    const uint32_t* tris; /* 3 vertex indices per triangle, triCount x 3 values */
    uint32_t triCount;
    const uint32_t* faceIDs; /* one face number per triangle, carried through booleans; may be null */
} GeoMeshIn;

/* A result mesh owned by the caller; release it with geo_mesh_free. */
typedef struct GeoMeshOut {
    double* xyz;
    uint32_t vertCount;
    uint32_t* tris;
    uint32_t triCount;
    uint32_t* faceIDs; /* per triangle: the face number of the input triangle it lies on */
    uint32_t* origin;  /* per triangle: the index of the operand it came from */
} GeoMeshOut;

/* Closed 2D paths owned by the caller; release them with geo_paths_free. Path i is the points
 * from offsets[i] up to, not including, offsets[i + 1]; offsets has pathCount + 1 entries. */
typedef struct GeoPaths {
    double* xy; /* 2 coordinates per point */
    uint32_t* offsets;
    uint32_t pathCount;
} GeoPaths;

/* Boolean of two closed meshes; op 0 union, 1 a minus b, anything else intersection.
 * Result triangles carry origin 0 (from a) or 1 (from b) and their source face number. */
TOLVA_GEO_API int geo_boolean(const GeoMeshIn* a, const GeoMeshIn* b, int op, GeoMeshOut** out, char* err);

/* Union of `count` closed meshes; origin i is meshes[i]. A count of 0 gives an empty mesh. */
TOLVA_GEO_API int geo_union_all(const GeoMeshIn* meshes, uint32_t count, GeoMeshOut** out, char* err);

/* Minkowski sum (sum non-zero) or difference (sum 0) of a by b; origin 0 is a, 1 is b. */
TOLVA_GEO_API int geo_minkowski(const GeoMeshIn* a, const GeoMeshIn* b, int sum, GeoMeshOut** out, char* err);

/* Convex hull of points (3 doubles each); every faceIDs and origin entry is 0. Fails with
 * "The points have no inside" when the points span no volume. */
TOLVA_GEO_API int geo_hull(const double* points, uint32_t pointCount, GeoMeshOut** out, char* err);

/* 0 when the mesh is closed, consistently oriented and manifold by index. */
TOLVA_GEO_API int geo_check(const GeoMeshIn* mesh, char* err);

/* Releases a result mesh: its four arrays and the record. Null is allowed. */
TOLVA_GEO_API void geo_mesh_free(GeoMeshOut* mesh);

/* Triangulates polygons given as loops of points (2 doubles each): loop i is points
 * offsets[i] up to offsets[i + 1]. Outer loops run counter-clockwise and holes clockwise,
 * holes given as loops of their own; loops with fewer than 3 points are skipped. The result
 * is 3 indices into the flat point list per triangle, counter-clockwise, tiling the loops as
 * triangulatePolygons (Triangulator.h) describes, its count included. A negative epsilon
 * lets the triangulator derive one from the polygon bounds. Release with geo_free. */
TOLVA_GEO_API int geo_triangulate(const double* xy, const uint32_t* offsets, uint32_t polygonCount,
                                  uint32_t** triangles, uint32_t* triangleCount, char* err, double epsilon);

/* Releases a triangle list of geo_triangulate. */
TOLVA_GEO_API void geo_free(uint32_t* triangles);

/* Offsets paths by delta. joinType 1 miter, 2 square, else round; endType 1 round, 2 butt,
 * 3 joined, else closed polygon. Miter limit 2; arcTolerance in coordinate units. */
TOLVA_GEO_API int geo_offset(const double* xy, const uint32_t* offsets, uint32_t pathCount, int joinType, int endType,
                             GeoPaths** out, char* err, double delta, double arcTolerance);

/* Union of closed paths; fillRule 0 even-odd, 1 non-zero, 2 positive, else negative. */
TOLVA_GEO_API int geo_union(const double* xy, const uint32_t* offsets, uint32_t pathCount, int fillRule, GeoPaths** out,
                            char* err);

/* Subject paths combined with clip paths under the non-zero rule; op 0 union, 1 subject minus
 * clip, anything else intersection. */
TOLVA_GEO_API int geo_clip(const double* subjectXY, const uint32_t* subjectOffsets, uint32_t subjectCount,
                           const double* clipXY, const uint32_t* clipOffsets, uint32_t clipCount, int op,
                           GeoPaths** out, char* err);

/* Cross-section of a closed mesh with the plane z = 0: outer loops counter-clockwise, holes
 * clockwise. A vertex exactly in the plane counts as lying above it. */
TOLVA_GEO_API int geo_slice(const GeoMeshIn* mesh, GeoPaths** out, char* err);

/* Releases a path set: xy, offsets and the record. Null is allowed. */
TOLVA_GEO_API void geo_paths_free(GeoPaths* paths);

#ifdef __cplusplus
}
#endif

#endif /* TOLVA_GEO_H */
