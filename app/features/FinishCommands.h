#pragma once
// The finishing tools that work on an existing body: brim ears, texture and surface waves, how
// each starts from the selection, the settings their panel rows change, and the drops of surface
// waves placed and taken away by clicking the body. Every setter keeps its number within the
// row's range, ignores a value that is not a number, and rebuilds the draft.
#include <functional>
#include <optional>
#include <vector>

#include "core/foundation/UUID.h"
#include "core/surface/SurfaceTexture.h"
#include "core/surface/SurfaceWaves.h"
#include "kernel/core/Vector.h"

namespace Quarvel {

class Editor;

void startBrimEars(Editor& editor);
void startTexture(Editor& editor);
/// Waves start without body or drops whatever is selected: the first click chooses both.
void startSurfaceWaves(Editor& editor);

void clearBrimEarsBody(Editor& editor);
/// 2…50 mm.
void setBrimEarsDiameter(Editor& editor, double value);
/// 0.1…3 mm.
void setBrimEarsThickness(Editor& editor, double value);
/// 10…179 degrees.
void setBrimEarsSharperThan(Editor& editor, double value);

void clearTextureFaces(Editor& editor);
void setTexturePattern(Editor& editor, TolvaCore::TexturePattern pattern);
/// −5…5 mm.
void setTextureDepth(Editor& editor, double value);
/// 0.3…200 mm.
void setTextureScale(Editor& editor, double value);
void setTextureRotation(Editor& editor, double degrees);
/// 0…50 mm.
void setTextureMargin(Editor& editor, double value);
/// A random seed from 1 to 9999.
void newTextureSeed(Editor& editor);
void setTextureRealGeometry(Editor& editor, bool on);

void clearWaveDrops(Editor& editor);
/// −10…10 mm.
void setWaveAmplitude(Editor& editor, double value);
/// 0.5…500 mm.
void setWaveWavelength(Editor& editor, double value);
/// 0…2000 mm.
void setWaveDecay(Editor& editor, double value);
void setWavePhase(Editor& editor, double degrees);
/// 0…50 mm.
void setWaveMargin(Editor& editor, double value);
void setWaveRealGeometry(Editor& editor, bool on);
void changeSurfaceWaves(Editor& editor, const std::function<void(TolvaCore::SurfaceWaves&)>& change);

/// A point on a body under the pointer, with the face picked there.
struct BodyHit {
    TolvaCore::UUID body;
    int face = 0;
    TolvaKernel::Vec3 point;
};
/// The face under a view point and where the view ray first meets that body; none off the bodies
/// or on an edge.
std::optional<BodyHit> pointOnBody(const Editor& editor, TolvaKernel::Vec2 at);
/// A click of the surface waves tool: a click near a drop of the clicked body takes it away,
/// elsewhere on that body adds one, on another body starts over there.
void toggleWaveDrop(Editor& editor, TolvaKernel::Vec2 at);
/// The faces of the body nearest the drops, each once, in the order the drops reach them.
std::vector<int64_t> facesUnderWaveDrops(const Editor& editor, const std::vector<TolvaKernel::Vec3>& drops,
                                         const std::optional<TolvaCore::UUID>& body);

} // namespace Quarvel
