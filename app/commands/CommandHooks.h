#pragma once
// What the commands call of the gear systems, the part library and the feature commands. Those
// install their own functions once at start-up; until they do, each default takes the road of
// "nothing there": no gear layout, no library step failed, nothing to commit, no click taken.
// The data-body placements are plain record edits and work without them.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/commands/CommandModel.h"
#include "app/editor/EditorTypes.h"
#include "core/document/Emboss.h"
#include "core/document/LibraryInstance.h"
#include "core/document/Project.h"
#include "core/formula/DataBodies.h"
#include "core/formula/DataBody.h"
#include "core/formula/DataTable.h"
#include "core/formula/FlowLines.h"
#include "core/gears/GearLayout.h"
#include "core/gears/GearSystem.h"
#include "core/model/PlaneRef.h"
#include "core/print/PrintAware.h"
#include "core/print/PrintCheck.h"
#include "core/print/SplitLayout.h"
#include "core/script/PartLibrary.h"
#include "kernel/core/Vector.h"

namespace Quarvel {

class Editor;
using TolvaCore::UUID;

/// A fillet step resting on the bed whose first layer droops, with that layer's lean, degrees.
struct BedFilletFix {
    TolvaCore::Feature feature;
    TolvaCore::PrintAware::BedFillet fillet;
    double angle = 0;
};

/// A hole step lying on its side with a round top, and what the regeneration recorded for it.
struct SidewaysHoleFix {
    TolvaCore::Feature feature;
    double value = 0;
};

/// One face of a body and how far to offset it, mm (positive outwards).
struct FaceFix {
    int face = 0;
    double distance = 0;
    friend bool operator==(const FaceFix&, const FaceFix&) = default;
};

struct CommandHooks {
    /// The layout of the open gear-system draft, or none.
    std::function<std::optional<TolvaCore::GearLayout>(const Editor&)> gearLayout;
    /// Sets one gear's teeth of the open gear-system draft (the callee clamps and respaces).
    std::function<void(Editor&, int gear, int teeth)> setGearTeeth;
    /// Stops the spinning gear system.
    std::function<void(Editor&)> stopGearSpin;
    /// Commits an open library-part command.
    std::function<void(Editor&)> commitLibraryPart;
    /// A step that the library draft added failed in the last regeneration.
    std::function<bool(const Editor&)> libraryPartHasFailedStep;
    /// The lock layout of the open split draft as last built, or none (also in plane mode and
    /// while the pieces are shown apart).
    std::function<std::optional<TolvaCore::SplitLayout>(const Editor&)> splitPreview;
    /// The place (edge index, fraction of its length) on the split layout's edges nearest a view
    /// point: on `edge` only unless `anyEdge`, otherwise within reach of the pointer; or none.
    std::function<std::optional<std::pair<int, double>>(const Editor&, TolvaKernel::Vec2 at, int edge, bool anyEdge)>
        dragSplit;
    /// Moves one lock override of the split draft to a place on the layout.
    std::function<void(Editor&, int override, std::pair<int, double> place)> dragSplitLockOverride;
    /// One step of the gear-system drag held in the editor's `gearDrag`.
    std::function<void(Editor&, TolvaKernel::Vec2 at)> dragGear;
    /// The value labels of an open gear-system command.
    std::function<std::vector<CanvasField>(const Editor&)> gearCanvasFields;
    /// Places the gear-system draft on a plane and makes its centre the active input.
    std::function<void(Editor&, const TolvaCore::PlaneRef& plane)> moveGearInput;

    // Clicks the split, surface-wave, place-copies and gear-system tools read themselves.
    /// Takes a viewport click (with the extending modifier) for an open split; false when not taken.
    std::function<bool(Editor&, bool extend, TolvaKernel::Vec2 at)> pickForSplit;
    std::function<void(Editor&, TolvaKernel::Vec2 at)> toggleWaveDrop;
    std::function<void(Editor&, TolvaKernel::Vec2 at)> pickForPlaceCopies;
    /// False when the gear system leaves the click to the ordinary picking.
    std::function<bool(Editor&, TolvaKernel::Vec2 at)> pickForGearSystem;
    /// The shaft of the open gear-system draft whose body this is, or none.
    std::function<std::optional<int>(const Editor&, const UUID& body)> hoveredGearShaft;
    /// Places the flow-lines draft on a plane.
    std::function<void(Editor&, const TolvaCore::PlaneRef&)> pickForFlowLines;
    /// Lays a body on one of its faces.
    std::function<void(Editor&, const UUID& body, int face)> layOnFace;
    /// Changes the data-body draft and refreshes.
    std::function<void(Editor&, const std::function<void(TolvaCore::DataBody&)>&)> changeDataBody;
    /// Stands the data-body draft on an origin plane at its origin.
    std::function<void(Editor&, TolvaCore::StandardPlane)> placeDataBody;
    /// The handles of the open gear-system draft with their model points: the input first, then,
    /// while the draft has no stored layout, each placed output; none without a gear-system draft.
    std::function<std::vector<std::pair<GearDrag, TolvaKernel::Vec3>>(const Editor&)> gearCenters;

    // The tools the ribbon and the tool search start in the script panel, the part library and the
    // feature commands. Until those install theirs, each says that its tool is not part of this
    // build yet; the library finds no instance for the selection.
    /// Opens the script panel on `script`, or on the timeline's script or the edits not yet run.
    std::function<void(Editor&, const std::optional<std::string>& script)> openScriptPanel;
    /// Closes the script panel and its command reference.
    std::function<void(Editor&)> closeScriptPanel;
    std::function<void(Editor&)> saveScriptToLibrary;
    std::function<void(Editor&)> saveScriptAsSmartObject;
    /// Place Copies of a smart object; none takes the project's last one.
    std::function<void(Editor&, const std::optional<UUID>& smartObject)> placeCopies;
    std::function<void(Editor&, const TolvaCore::LibraryPart&)> placeLibraryPart;
    /// Moves the open library part to a place on the XY plane, mm, and builds it there.
    std::function<void(Editor&, TolvaKernel::Vec2 position)> setLibraryPartPosition;
    /// Builds the open library part again on the current project.
    std::function<void(Editor&)> rebuildLibraryPreview;
    /// The library placement that owns the selected step or body, or none.
    std::function<std::optional<TolvaCore::LibraryInstance>(const Editor&)> libraryInstanceForSelection;
    std::function<void(Editor&, const TolvaCore::LibraryInstance&)> editLibraryInstance;
    std::function<void(Editor&, const TolvaCore::FlowLines&)> beginFlowLines;
    /// Lays the visible bodies out on the printer's bed, `gap` mm apart.
    std::function<void(Editor&, double gap)> arrangeOnBed;
    std::function<void(Editor&)> startTexture;
    std::function<void(Editor&)> startSurfaceWaves;
    std::function<void(Editor&)> startBrimEars;
    std::function<void(Editor&)> startLayOnFace;
    std::function<void(Editor&)> startGearSystem;
    std::function<void(Editor&)> makeBin;
    /// Spins the gears of a gear-system step, pauses them, or resumes them where they stopped.
    std::function<void(Editor&, const UUID& gearSystem)> toggleGearSpin;

    // What the feature commands offer the import, the command panel and the print check.
    /// Reads a table file (its bytes and name) on any thread and returns what opens Data to 3D on
    /// it, to be called on the main thread; throws the table reader's failure, changing nothing.
    std::function<std::function<void()>(Editor&, const std::vector<uint8_t>& bytes, const std::string& file)>
        readDataBody;
    /// Reads a photo (its bytes and file name) on any thread and returns what opens Photo Outline
    /// on it, to be called on the main thread; throws the failure to read the picture or to find
    /// the sheet of paper, changing nothing.
    std::function<std::function<void()>(Editor&, const std::vector<uint8_t>& image, const std::string& file)>
        readPhotoOutline;
    /// The table of the open data draft, or none.
    std::function<std::shared_ptr<const TolvaCore::DataTable>(const Editor&)> draftDataTable;
    /// The expected size and build time of the open data draft, or none.
    std::function<std::optional<TolvaCore::DataBodies::Estimate>(const Editor&)> dataBodyEstimate;
    /// The faces of a body nearest the wave drops, each once.
    std::function<std::vector<int64_t>(const Editor&, const std::vector<TolvaKernel::Vec3>& drops,
                                       const std::optional<UUID>& body)>
        facesUnderWaveDrops;
    /// The warnings of an emboss draft about its depth and its narrow strokes.
    std::function<std::vector<std::string>(Editor&, const TolvaCore::Emboss&)> embossStrokeCheck;

    // Print fixes of the print check.
    std::function<std::vector<SidewaysHoleFix>(const Editor&)> sidewaysHoleFixes;
    std::function<std::vector<BedFilletFix>(const Editor&)> bedFilletFixes;
    std::function<std::optional<FaceFix>(const Editor&, const TolvaCore::PrintSpot&)> thickenWallFix;
    std::function<std::optional<FaceFix>(const Editor&, const TolvaCore::PrintSpot&)> widenGapFix;
    /// Open Offset Face with the fix, for the user to confirm.
    std::function<void(Editor&, const TolvaCore::PrintSpot&)> thickenWall;
    std::function<void(Editor&, const TolvaCore::PrintSpot&)> widenGap;
    std::function<void(Editor&, const UUID& hole)> makeTeardrop;
    std::function<void(Editor&, const UUID& fillet)> chamferBedFillet;

    /// A viewport press that starts dragging a gear; false leaves the press to the split locks.
    std::function<bool(Editor&, TolvaKernel::Vec2 at)> beginGearDrag;

    /// Changes the open gear-system draft; a stored layout is respaced for the new sizes when
    /// `keepLayout`, else dropped so the train is laid out afresh.
    std::function<void(Editor&, bool keepLayout, const std::function<void(TolvaCore::GearSystem&)>& change)>
        changeGearSystem;

    static CommandHooks defaults();
};

/// The hooks in force; main thread only.
CommandHooks& commandHooks();

} // namespace Quarvel
