#pragma once
// The edits behind the function, map and noise field views. Each bounds the value a control
// delivers and hands a change of one field to the operation that owns the record (the noise
// edits give the view new settings to store); a number that is not finite changes nothing.
#include <optional>

#include "core/maps/NoiseSettings.h"
#include "core/surface/SurfaceBodyMode.h"

namespace Quarvel {

class Editor;

/// The typed sizes of what a function or a map becomes. Each makes the body that case, keeping
/// the case's other value: a thickness keeps its side, a globe radius its wall.
enum class BodyModeRow { base, thickness, globeRadius, globeWall };
/// Base at least 0, thickness at least 0.1, globe radius at least 1, and a wall from 0 up to
/// half a millimetre short of the radius.
TolvaCore::SurfaceBodyMode withBodyValue(const TolvaCore::SurfaceBodyMode& mode, BodyModeRow row, double value);

void setFunctionLogScale(Editor& editor, bool on);
void setFunctionBodyValue(Editor& editor, BodyModeRow row, double value);
/// A wall of the kept thickness on the chosen side.
void setFunctionSide(Editor& editor, TolvaCore::ThicknessSide side);
void setFunctionClipToFace(Editor& editor, bool on);

/// The typed numbers of a map. The colour scale's (tolerance and its two ends) change only a map
/// read through a colour scale.
enum class MapRow { tolerance, low, high, depth, grid, exaggeration, smoothing, contourInterval };
void setMapValue(Editor& editor, MapRow row, double value);
void setMapBodyValue(Editor& editor, BodyModeRow row, double value);
void setMapSide(Editor& editor, TolvaCore::ThicknessSide side);
void setMapStepped(Editor& editor, bool on);
void setMapLongitudeCorrection(Editor& editor, bool on);
/// "Height range" (false) gives a range of 10 mm, "Exaggeration" (true) a factor of 10, whatever
/// the height was before.
void setMapExaggerated(Editor& editor, bool exaggerated);
/// None switches the floor off.
void setMapFloor(Editor& editor, std::optional<double> floor);
/// None switches the top off.
void setMapTop(Editor& editor, std::optional<double> top);
void setMapTerraces(Editor& editor, bool terraces);

enum class NoiseRow { featureSize, craterMinRadius, craterMaxRadius, lacunarity, edgeFalloff };
/// The settings with one typed value written, for the view to store; none for a number that is
/// not finite. Crater radii change only crater settings; a smallest radius past the largest stays
/// until the largest is typed, which is raised to the smallest.
std::optional<TolvaCore::NoiseSettings> withNoiseValue(const TolvaCore::NoiseSettings& noise, NoiseRow row,
                                                       double value);

} // namespace Quarvel
