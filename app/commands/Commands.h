#pragma once
// The open command's life: beginning, reopening a step, committing and cancelling, the automatic
// result mode, and `Commands`, the editor's command layer.
#include <functional>
#include <optional>

#include "app/editor/CommandLayer.h"
#include "core/document/FeatureOperation.h"
#include "kernel/core/Shape.h"

namespace Quarvel {

/// The commands as the editor calls them. Library previews are answered as by
/// `CommandLayer::unavailable()`.
class Commands final : public CommandLayer {
public:
    bool isReady(const Editor& editor, const Command& command) const override;
    bool previewsDraft(const Editor& editor, const Command& command) const override;
    void commit(Editor& editor) override;
    void cancel(Editor& editor) override;
    void click(Editor& editor, TolvaKernel::Vec2 at, bool extend) override;
    std::optional<Pick> pick(const Editor& editor, TolvaKernel::Vec2 at) const override;
    std::optional<RegionHit> curve(const Editor& editor, const std::optional<std::vector<UUID>>& sketches,
                                   TolvaKernel::Vec2 at) const override;
    void beginMapImport(Editor& editor, const std::vector<uint8_t>& data, const std::string& name) override;
    void loadMapRaster(Editor& editor, bool svg, const std::string& attachment, const std::string& name,
                       const std::vector<uint8_t>& data) override;
    void rebuildLibraryPreview(Editor& editor) override;
};

/// Makes `command` the open one, replacing any other: empties the selection, hover and message,
/// refreshes the result mode and regenerates.
void begin(Editor& editor, Command command);
/// A sketch command on the selected flat face or, when it comes first, origin plane.
void beginSketch(Editor& editor);
/// Reopens a step in a command of its kind; a sketch opens in the sketch editor; imports and
/// unknown ids do nothing.
void editFeature(Editor& editor, const UUID& feature);
/// The open command's draft failed in the last regeneration.
bool draftHasError(const Editor& editor);
/// Edits the open draft's operation, then refreshes the result mode and regenerates; nothing
/// without a command or draft.
void modifyDraftOperation(Editor& editor, const std::function<void(TolvaCore::FeatureOperation&)>& edit);

/// Chooses new body, join or cut for a new extrude and join for a revolve of a body's face or of
/// a sketch on one, unless the user chose the mode or the step is being re-edited.
void refreshResultMode(Editor& editor);
/// The box an open extrude draft sweeps, or none.
std::optional<TolvaKernel::Shape::Bounds> extrudeSweptBox(const Editor& editor);

} // namespace Quarvel
