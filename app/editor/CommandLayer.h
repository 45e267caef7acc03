#pragma once
// What the editor calls of the commands that run in its window and of the library views. The
// commands implement it; until they do, `unavailable()` answers every call with a message.
#include <optional>
#include <string>
#include <vector>

#include "app/editor/Command.h"
#include "kernel/core/Vector.h"

namespace Quarvel {

class Editor;
struct Pick;

/// The closed sketch region under a view point.
struct RegionHit {
    UUID sketch;
    int region = 0;
    /// Along the view ray.
    double distance = 0;
};

class CommandLayer {
public:
    virtual ~CommandLayer() = default;

    /// The command has every pick its kind needs and can be committed.
    virtual bool isReady(const Editor& editor, const Command& command) const = 0;
    /// The draft is put into the project shown and regenerated.
    virtual bool previewsDraft(const Editor& editor, const Command& command) const = 0;
    /// Commits the open command now (the editor has already deferred it past a running regeneration).
    virtual void commit(Editor& editor) = 0;
    virtual void cancel(Editor& editor) = 0;
    /// A viewport click while a command is open.
    virtual void click(Editor& editor, TolvaKernel::Vec2 at, bool extend) = 0;
    /// What the open command would take at a view point.
    virtual std::optional<Pick> pick(const Editor& editor, TolvaKernel::Vec2 at) const = 0;
    /// The region of one of the sketches (or the command's own list) under a view point.
    virtual std::optional<RegionHit> curve(const Editor& editor, const std::optional<std::vector<UUID>>& sketches,
                                           TolvaKernel::Vec2 at) const = 0;
    /// Starts the map-to-body command from a file.
    virtual void beginMapImport(Editor& editor, const std::vector<uint8_t>& data, const std::string& name) = 0;
    /// Points an open map draft at an attached file and reads it.
    virtual void loadMapRaster(Editor& editor, bool svg, const std::string& attachment, const std::string& name,
                               const std::vector<uint8_t>& data) = 0;
    /// Rebuilds the library part command's preview from the current project.
    virtual void rebuildLibraryPreview(Editor& editor) = 0;

    /// Stands in until the commands and library views exist: nothing is ready, and every action
    /// sets the editor's message to say so.
    static CommandLayer& unavailable();
};

} // namespace Quarvel
