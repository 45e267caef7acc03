/*
 * Bounds the values from the function, map and noise controls and puts them into the settings they
 * belong to. Function and map setters write through updateFunction and updateMap, and share
 * withBodyValue and withSide for the body mode, so both kinds of surface follow the same limits.
 * withNoiseValue stores nothing itself: it returns the changed settings and leaves the writing to
 * its caller.
 */
#include "app/panels/SurfaceFieldEdits.h"

#include <algorithm>
#include <cmath>

#include "app/panels/FieldEditsInternal.h"
#include "app/commands/GeneratedCommands.h"

namespace Quarvel {

using namespace TolvaCore;
using Mode = SurfaceBodyMode;

namespace {

constexpr double minWallThickness = 0.1;
constexpr double minGlobeRadius = 1;
// A globe's wall stops this far short of its radius, mm.
constexpr double globeCore = 0.5;
constexpr double minTolerance = 1, maxTolerance = 60;
constexpr double minDepth = 1;
constexpr double minGrid = 0.05;
constexpr double minExaggeration = 0.01;
constexpr double maxSmoothing = 5;
constexpr double minContourInterval = 0.001;
// What either choice of the height picker starts from: 10 mm, or ten times the real heights.
constexpr double heightStart = 10;
constexpr double minFeatureSize = 0.5;
constexpr double minCraterRadius = 0.1;
constexpr double minLacunarity = 1.5, maxLacunarity = 3;

// A wall of the kept thickness on `side`.
Mode withSide(const Mode& mode, ThicknessSide side) {
    // The thickness comes from the wall case of the mode, and the result is a wall whatever the
    // mode was.
    auto wall = caseOrDefault<Mode::Thickness>(mode);
    wall.side = side;
    return {wall};
}

} // namespace

// The row decides the case of the mode returned, so a thickness typed for a globe gives a wall.
// The function does not test for finite numbers; the setters in this file do that before they call
// it.
Mode withBodyValue(const Mode& mode, BodyModeRow row, double value) {
    switch (row) {
    // The base is the whole of this case, so nothing of the old mode is carried over; a negative
    // value becomes 0.
    case BodyModeRow::base: return {Mode::Solid{std::max(value, 0.0)}};
    case BodyModeRow::thickness: {
        auto wall = caseOrDefault<Mode::Thickness>(mode);
        // Only the thickness changes, so the wall keeps its side; a typed 0.05 is stored as 0.1.
        wall.thickness = std::max(value, minWallThickness);
        return {wall};
    }
    case BodyModeRow::globeRadius: {
        auto globe = caseOrDefault<Mode::Globe>(mode);
        globe.radius = std::max(value, minGlobeRadius);
        return {globe};
    }
    case BodyModeRow::globeWall: {
        auto globe = caseOrDefault<Mode::Globe>(mode);
        // The floor last: under a radius of half a millimetre the wall would otherwise go negative.
        globe.wall = std::max(std::min(value, globe.radius - globeCore), 0.0);
        return {globe};
    }
    }
    return mode;
}

void setFunctionLogScale(Editor& editor, bool on) {
    updateFunction(editor, [&](FunctionBody& function) { function.logScale = on; });
}

void setFunctionBodyValue(Editor& editor, BodyModeRow row, double value) {
    // NaN would slip through the bounds in withBodyValue, because std::max and std::min hand back
    // their first argument when a comparison with it is false.
    if (!std::isfinite(value)) return;
    updateFunction(editor, [&](FunctionBody& function) { function.body = withBodyValue(function.body, row, value); });
}

void setFunctionSide(Editor& editor, ThicknessSide side) {
    updateFunction(editor, [&](FunctionBody& function) { function.body = withSide(function.body, side); });
}

void setFunctionClipToFace(Editor& editor, bool on) {
    updateFunction(editor, [&](FunctionBody& function) { function.clipToFace = on; });
}

void setMapValue(Editor& editor, MapRow row, double value) {
    if (!std::isfinite(value)) return;
    updateMap(editor, [&](MapImport& map) {
        // Null unless the map's values are read from a colour scale. The tolerance, low and high
        // rows then change nothing, while the other rows work for either kind.
        auto* colours = std::get_if<MapImport::Values::Scale>(&map.values.value);
        switch (row) {
        case MapRow::tolerance:
            // A typed 0 is stored as 1 and a typed 100 as 60.
            if (colours) colours->scale.tolerance = std::clamp(value, minTolerance, maxTolerance);
            break;
        case MapRow::low:
            if (colours) colours->scale.low = value;
            break;
        case MapRow::high:
            if (colours) colours->scale.high = value;
            break;
        case MapRow::depth: map.depth = std::max(value, minDepth); break;
        case MapRow::grid: map.spacing = std::max(value, minGrid); break;
        case MapRow::exaggeration:
            // Typing an exaggeration also switches the height to that case, replacing a range in
            // millimetres.
            map.height.value = MapImport::Height::Exaggeration{std::max(value, minExaggeration)};
            break;
        case MapRow::smoothing: map.smoothing = std::clamp(value, 0.0, maxSmoothing); break;
        case MapRow::contourInterval: map.contourInterval = std::max(value, minContourInterval); break;
        }
    });
}

void setMapBodyValue(Editor& editor, BodyModeRow row, double value) {
    if (!std::isfinite(value)) return;
    updateMap(editor, [&](MapImport& map) { map.body = withBodyValue(map.body, row, value); });
}

void setMapSide(Editor& editor, ThicknessSide side) {
    updateMap(editor, [&](MapImport& map) { map.body = withSide(map.body, side); });
}

void setMapStepped(Editor& editor, bool on) {
    updateMap(editor, [&](MapImport& map) {
        // Stepping belongs to the colour scale, so the switch has no effect on a map whose values
        // come from elsewhere.
        if (auto* colours = std::get_if<MapImport::Values::Scale>(&map.values.value)) colours->scale.stepped = on;
    });
}

void setMapLongitudeCorrection(Editor& editor, bool on) {
    updateMap(editor, [&](MapImport& map) { map.longitudeCorrection = on; });
}

void setMapExaggerated(Editor& editor, bool exaggerated) {
    updateMap(editor, [&](MapImport& map) {
        // The two cases hold different units, a factor and millimetres, so the old number is not
        // converted; both begin at heightStart.
        if (exaggerated)
            map.height.value = MapImport::Height::Exaggeration{heightStart};
        else
            map.height.value = MapImport::Height::Range{heightStart};
    });
}

void setMapFloor(Editor& editor, std::optional<double> floor) {
    // None is a valid value that removes the floor, so only a number that is present is tested.
    // setMapTop follows the same rule.
    if (floor && !std::isfinite(*floor)) return;
    updateMap(editor, [&](MapImport& map) { map.floor = floor; });
}

void setMapTop(Editor& editor, std::optional<double> top) {
    if (top && !std::isfinite(*top)) return;
    updateMap(editor, [&](MapImport& map) { map.clampTop = top; });
}

void setMapTerraces(Editor& editor, bool terraces) {
    updateMap(editor, [&](MapImport& map) { map.terraces = terraces; });
}

// None means the number was refused. A crater row on another generator is different: it returns
// the settings unchanged.
std::optional<NoiseSettings> withNoiseValue(const NoiseSettings& noise, NoiseRow row, double value) {
    if (!std::isfinite(value)) return std::nullopt;
    // The work is done on a copy, and craters points into that copy, so the caller's settings stay
    // as they are.
    NoiseSettings out = noise;
    auto* craters = std::get_if<NoiseSettings::Generator::Craters>(&out.generator.value);
    switch (row) {
    case NoiseRow::featureSize: out.featureSize = std::max(value, minFeatureSize); break;
    case NoiseRow::craterMinRadius:
        if (craters) craters->minRadius = std::max(value, minCraterRadius);
        break;
    case NoiseRow::craterMaxRadius:
        // The largest radius is held at or above the smallest: with a minimum of 3, a typed 2 is
        // stored as 3.
        if (craters) craters->maxRadius = std::max(value, craters->minRadius);
        break;
    case NoiseRow::lacunarity: out.lacunarity = std::clamp(value, minLacunarity, maxLacunarity); break;
    // The falloff is a share from 0 to 1, so a typed 1.5 is stored as 1.
    case NoiseRow::edgeFalloff: out.edgeFalloff = std::clamp(value, 0.0, 1.0); break;
    }
    return out;
}

} // namespace Quarvel
