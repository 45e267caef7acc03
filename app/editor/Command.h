#pragma once
// The tool being run in one editor window: which tool, the draft step it builds or re-edits, and
// the state that clicks, drags and typed values fill in before OK. A plain value without
// equality: the editor announces every write of it.
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/document/LibraryInstance.h"
#include "core/document/Project.h"
#include "core/exchange/PhotoOutline.h"
#include "core/formula/DataTable.h"
#include "core/foundation/UUID.h"
#include "core/model/PlaneRef.h"
#include "core/script/PartLibrary.h"
#include "core/sketch/SketchPattern.h"

namespace Quarvel {

using TolvaCore::UUID;

/// A numeric value that typed input, value boxes and drag arrows can set.
enum class ValueKey {
    sketchOffset,
    extrudeDistance,
    revolveAngle,
    edgeValue,
    boxWidth,
    boxDepth,
    boxHeight,
    diameter,
    height,
    ringDiameter,
    tubeDiameter,
    moveX,
    moveY,
    moveZ,
    curvesX,
    curvesY,
    curvesAngle,
    spacingX,
    spacingY,
    countX,
    countY,
    patternCount,
    patternSweep,
    bodySpacing1,
    bodySpacing2,
    bodyCount1,
    bodyCount2,
    bodyCount,
    bodySweep,
    scaleFactor,
    holeDiameter,
    holeDepth,
    pipeDiameter,
    ribThickness,
    ribDepth,
    embossDepth,
    coilHeight,
    shellThickness,
    threadLength,
    offsetDistance,
    lockSize,
    functionWidth,
    functionHeight,
    mapWidth,
    mapHeight,
    flowHeight,
    flowCount,
    faceOffset,
    gearTeeth,
    gearTeeth2,
};

/// The filament a measured weight is estimated for.
enum class PrintMaterial { pla, petg, abs, asa, tpu, nylon };

/// One measured place: a model point on a face of a body.
struct MeasurePick {
    TolvaKernel::Vec3 point;
    UUID body;
    int face = 0;
    friend bool operator==(const MeasurePick&, const MeasurePick&) = default;
};

/// A library part being placed or re-edited; the editor shows its preview project.
struct LibraryDraft {
    /// The part being placed; its `source` is the script the part started from.
    TolvaCore::LibraryPart part;
    /// The part's script with the values set so far written into its value lines.
    std::string source;
    /// Where the part goes on the XY plane, mm: its bodies move by (x, y, 0).
    TolvaKernel::Vec2 position;
    /// The last project built with the part in place; none before the first result and after a
    /// failed run.
    std::optional<TolvaCore::Project> preview;
    /// The steps the part has in the preview, in order.
    std::vector<UUID> added;
    /// Why the last run failed.
    std::optional<std::string> error;
    /// Runs started; only the result of the newest is applied.
    int generation = 0;
    /// A run is under way.
    bool building = false;
    /// The stored project the last applied result was built from: OK writes the preview only
    /// while the project is still this one.
    std::optional<TolvaCore::Project> base;
    /// The placement's id in the project: new for a new placement.
    UUID instance = UUID::random();
    /// The placement as stored, when a placed part is opened again.
    std::optional<TolvaCore::LibraryInstance> editing;
    /// The opened placement's steps were changed by hand since it was placed.
    bool handEdited = false;
    /// With the current values the part has other steps than before.
    bool restructured = false;
};

/// A photo of objects on a sheet of paper being traced into sketch outlines. The photo itself is
/// never kept: only the flattened sheet, traced again whenever a setting changes.
struct PhotoDraft {
    /// The photo's file name without its extension.
    std::string name;
    TolvaCore::PhotoOutline::Sheet sheet;
    /// The photo at most 320 pixels on its longer side; none when it could not be made.
    std::optional<TolvaCore::PhotoOutline::Picture> thumbnail;
    TolvaCore::PhotoOutline::Settings settings;
    /// `settings.grow` follows the project's slide-fit gap.
    bool growWithFit = true;
    /// The last trace that succeeded.
    std::optional<TolvaCore::PhotoOutline::Traced> traced;
    /// Why the last trace gave nothing to keep.
    std::optional<std::string> error;
};

/// A file the command brings into the project's attachments when it is committed.
struct CommandAttachment {
    std::string name;
    TolvaCore::SharedBytes data;
};

struct Command {
    enum class Kind {
        sketch,
        extrude,
        revolve,
        fillet,
        chamfer,
        primitive,
        move,
        sketchModify,
        pattern,
        scale,
        combine,
        split,
        hole,
        pipe,
        sweep,
        loft,
        rib,
        emboss,
        shell,
        mirror,
        thread,
        offsetFaces,
        function,
        map,
        measure,
        libraryPart,
        texture,
        waves,
        placeCopies,
        data,
        layOnFace,
        brimEars,
        flowLines,
        photoOutline,
        gearSystem,
    };
    /// What the next viewport click fills.
    enum class Field { profiles, axis, center, bodies, target, tools, plane, path, points };

    /// Fresh every time a command is begun.
    UUID id = UUID::random();
    Kind kind = Kind::sketch;
    /// The timeline step this command edits; absent for a new step.
    std::optional<UUID> editing;
    std::optional<TolvaCore::Feature> draft;
    /// Where a new sketch will sit.
    std::optional<TolvaCore::PlaneRef> plane;
    /// Added to `plane`'s own offset, mm.
    double offset = 0;
    /// The user chose the result mode, so it is not chosen automatically.
    bool modeLocked = false;
    Field activeField = Field::profiles;
    bool axisPicked = false;
    std::optional<TolvaCore::SketchPattern> pattern;
    std::set<UUID> curves;
    /// The step being edited as stored when the command opened it: OK makes what the command
    /// changed since on the step as it is then, which an undo or redo may have changed meanwhile.
    std::optional<TolvaCore::Feature> stepBefore;
    bool perAxis = false;
    std::vector<MeasurePick> measured;
    PrintMaterial material = PrintMaterial::pla;
    std::optional<int> selectedLock;
    /// Draw the pieces of a split moved apart.
    bool showApart = false;
    std::optional<CommandAttachment> attachment;
    /// The table of a data command's attachment, read once as the file was.
    std::shared_ptr<const TolvaCore::DataTable> dataTable;
    bool targetChosen = true;
    std::optional<LibraryDraft> library;
    std::optional<PhotoDraft> photo;
};

} // namespace Quarvel
