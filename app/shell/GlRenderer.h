#pragma once
// Draws one project window's scene with OpenGL 3.3 core: the visible bodies shaded with their
// face flags, the depth-tested lines (edges, grid, bed), fills and the lines drawn over
// everything. Body geometry is uploaded once per shape and finish; everything else is rebuilt
// from the editor every frame. Needs a current context for every call.
#include <QOpenGLFunctions_3_3_Core>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

#include "app/editor/Editor.h"
#include "app/features/GearSpin.h"
#include "app/viewport/SceneRecords.h"

namespace Quarvel {

class GlRenderer : protected QOpenGLFunctions_3_3_Core {
public:
    /// A picture read back from an off-screen render: rows top first, 4 bytes a pixel as blue,
    /// green, red, alpha.
    struct Image {
        int width = 0, height = 0;
        std::vector<uint8_t> bytes;
    };

    /// Compiles the programs in the current context; absent, with `failure` set, when the
    /// context cannot run them or none is current.
    static std::unique_ptr<GlRenderer> make(QString& failure);
    ~GlRenderer();

    Palette palette = Palette::make(false);
    bool showsGrid = true;

    /// Draws the scene into the bound framebuffer of `drawable` pixels.
    void draw(const Editor& editor, bool commandReady, ViewSize view, int drawableWidth, int drawableHeight);
    /// Renders the scene off screen at `width` × `height` points times `scale` (4 samples, resolved).
    std::optional<Image> renderImage(const Editor& editor, bool commandReady, double width, double height,
                                     double scale);
    /// Times the bodies' buffers were built since the renderer was made: a frame whose bodies keep
    /// their shapes, finishes, colours and order uploads nothing.
    int uploads() const { return uploads_; }
    /// The draws of bodies the last frame made: one for each depth level in use (two for the
    /// bodies past the shared levels) and one for each spinning gear, however many bodies it showed.
    int bodyDraws() const { return bodyDraws_; }

private:
    struct BodyBatch;
    GlRenderer() = default;
    bool build(QString& failure);
    void syncBodyBatch(const std::vector<TolvaCore::BodyResult>& bodies, const TolvaCore::Project& project,
                       const GearSpinTransforms& spins);
    void drawLines(const std::vector<LineSegment>& lines);

    unsigned shaded_ = 0, lines_ = 0, fills_ = 0;
    unsigned uniforms_ = 0, lineBuffer_ = 0, lineIndices_ = 0, fillBuffer_ = 0, lineArray_ = 0, fillArray_ = 0;
    // Segments the line indices cover.
    size_t lineQuads_ = 0;
    std::unique_ptr<BodyBatch> batch_;
    int uploads_ = 0, bodyDraws_ = 0;
};

} // namespace Quarvel
