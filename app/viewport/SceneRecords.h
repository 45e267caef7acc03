#pragma once
// The records the viewport's renderer hands to the GPU: body vertices, line pieces, fill
// vertices, the colour palette and the block of per-frame values. Sizes and layouts are fixed
// because the shaders read them as they are.
#include <array>
#include <cstdint>

namespace Quarvel {

using Float4 = std::array<float, 4>;

/// One vertex of a body's shading mesh: position and normal in mm, and the body face it belongs to.
struct FaceVertex {
    float px, py, pz;
    float nx, ny, nz;
    uint32_t face;
};
static_assert(sizeof(FaceVertex) == 28);

/// One vertex of a translucent fill; a fill list holds three per triangle.
struct FillVertex {
    Float4 position; // x, y, z, 1
    Float4 color;    // straight alpha
};
static_assert(sizeof(FillVertex) == 32);

/// One straight piece of line of uniform width and colour: `a` carries the width in view points
/// in its fourth component, `b` carries 0 there.
struct LineSegment {
    Float4 a;
    Float4 b;
    Float4 color;
};
static_assert(sizeof(LineSegment) == 48);

/// The viewport's colours.
struct Palette {
    std::array<double, 4> background;
    Float4 edge, grid, gridMajor, sketch, sketchInactive, accent, hover, profile, plane;

    static Palette make(bool dark);
};

/// Face flags: how the shading marks a face.
enum FaceFlag : uint32_t { plainFace = 0, hoveredFace = 1, selectedFace = 2 };

/// The per-frame values every shader stage receives (std140: fifteen 16-byte slots). Matrices
/// are stored column by column.
struct SceneUniforms {
    std::array<float, 16> viewProjection;
    std::array<float, 16> model;
    Float4 eye;
    /// Drawable width and height in pixels, pixels per point, 1 for an orthographic camera.
    Float4 viewport;
    Float4 hoverColor;
    Float4 accentColor;
    Float4 overhang;
    Float4 section;
    Float4 layers;
};
static_assert(sizeof(SceneUniforms) == 240);

} // namespace Quarvel
