/*
 * Connects the feature commands to the rest of the app by storing their functions in the slots of
 * one CommandHooks, so that code holding the hooks can call a feature without including its
 * header. The one function here only assigns and runs no feature, so it has to be called before
 * anything relies on these slots. Most slots take the function of the same name as it stands; the
 * few others rename it or wrap it in a lambda.
 */
#include "app/features/FeatureHooks.h"

#include "app/commands/CommandHooks.h"
#include "app/features/BedTools.h"
#include "app/features/DataCommand.h"
#include "app/features/EmbossCheck.h"
#include "app/features/FinishCommands.h"
#include "app/features/FlowLinesCommand.h"
#include "app/features/GearCommand.h"
#include "app/features/GearPicking.h"
#include "app/features/GearSpin.h"
#include "app/features/PhotoCommand.h"
#include "app/features/BinCommand.h"
#include "app/features/PrintFixes.h"
#include "app/features/SplitPicking.h"

namespace Quarvel {

void installFeatureHooks(CommandHooks& hooks) {
    hooks.pickForSplit = pickForSplit;
    // The slot hands over the point first, while splitCutHit takes it last, so the lambda reorders
    // the arguments.
    hooks.dragSplit = [](const Editor& editor, TolvaKernel::Vec2 at, int edge, bool anyEdge) {
        return splitCutHit(editor, edge, anyEdge, at);
    };
    hooks.dragSplitLockOverride = dragSplitLock;
    hooks.toggleWaveDrop = toggleWaveDrop;
    hooks.layOnFace = layOnFace;
    hooks.startTexture = startTexture;
    hooks.startSurfaceWaves = startSurfaceWaves;
    hooks.startBrimEars = startBrimEars;
    hooks.startLayOnFace = startLayOnFace;
    hooks.arrangeOnBed = arrangeOnBed;
    hooks.readDataBody = readDataBody;
    hooks.draftDataTable = draftDataTable;
    hooks.dataBodyEstimate = dataBodyEstimate;
    hooks.facesUnderWaveDrops = facesUnderWaveDrops;
    hooks.embossStrokeCheck = embossStrokeCheck;
    hooks.sidewaysHoleFixes = sidewaysHoleFixes;
    hooks.bedFilletFixes = bedFilletFixes;
    hooks.thickenWallFix = thickenWallFix;
    hooks.widenGapFix = widenGapFix;
    hooks.thickenWall = thickenWall;
    hooks.widenGap = widenGap;
    hooks.makeTeardrop = makeTeardrop;
    hooks.chamferBedFillet = chamferBedFillet;
    hooks.beginFlowLines = beginFlowLines;
    hooks.pickForFlowLines = pickForFlowLines;
    hooks.startGearSystem = startGearSystem;
    hooks.changeGearSystem = changeGearSystem;
    hooks.gearLayout = gearLayout;
    hooks.setGearTeeth = setGearTeeth;
    hooks.gearCanvasFields = gearCanvasFields;
    // Moving the input means standing the whole system on the given plane, so a stored layout
    // travels along.
    hooks.moveGearInput = setGearPlane;
    hooks.gearCenters = gearCenters;
    hooks.hoveredGearShaft = hoveredGearShaft;
    hooks.pickForGearSystem = pickForGearSystem;
    hooks.beginGearDrag = beginGearDrag;
    hooks.dragGear = dragGear;
    // The lambda gives the slot a callable of exactly two arguments and no result.
    hooks.toggleGearSpin = [](Editor& editor, const UUID& gearSystem) { toggleGearSpin(editor, gearSystem); };
    hooks.stopGearSpin = stopGearSpin;
    hooks.readPhotoOutline = readPhotoOutline;
    hooks.makeBin = makeBin;
}

} // namespace Quarvel
