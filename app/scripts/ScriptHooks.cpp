/*
 * Connects the script panel, Part Library and smart object functions to the command hooks, so that
 * a holder of the hooks can call them without including their headers.
 */
#include "app/scripts/ScriptHooks.h"

#include "app/commands/CommandHooks.h"
#include "app/scripts/LibraryCommand.h"
#include "app/scripts/ScriptEditor.h"
#include "app/scripts/ScriptFiles.h"
#include "app/scripts/SmartObjectCommands.h"

namespace Quarvel {

void installScriptHooks(CommandHooks& hooks) {
    hooks.openScriptPanel = openScriptPanel;
    // The hook passes only the editor, so the lambda supplies the folder. It is worked out at each
    // save, not once at installation.
    hooks.saveScriptToLibrary = [](Editor& editor) { saveScriptToLibrary(editor, userPartFolder()); };
    hooks.saveScriptAsSmartObject = saveScriptAsSmartObject;
    hooks.placeCopies = placeCopies;
    hooks.pickForPlaceCopies = pickForPlaceCopies;
    hooks.placeLibraryPart = placeLibraryPart;
    hooks.setLibraryPartPosition = setLibraryPartPosition;
    hooks.rebuildLibraryPreview = rebuildLibraryPreview;
    hooks.commitLibraryPart = commitLibraryPart;
    hooks.libraryPartHasFailedStep = libraryPartHasFailedStep;
    hooks.libraryInstanceForSelection = libraryInstanceForSelection;
    hooks.editLibraryInstance = editLibraryInstance;
}

} // namespace Quarvel
