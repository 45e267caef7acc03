#include "app/editor/CommandLayer.h"

#include "app/editor/Editor.h"

namespace Quarvel {

namespace {

constexpr const char* commandsMissing = "The commands are not available yet.";
constexpr const char* libraryMissing = "The part library is not available yet.";

// Answers queries with nothing and every action with a message, so no call passes in silence.
class UnavailableCommands final : public CommandLayer {
public:
    bool isReady(const Editor&, const Command&) const override { return false; }
    bool previewsDraft(const Editor&, const Command&) const override { return false; }
    void commit(Editor& editor) override { editor.message = std::string(commandsMissing); }
    void cancel(Editor& editor) override { editor.message = std::string(commandsMissing); }
    void click(Editor& editor, TolvaKernel::Vec2, bool) override { editor.message = std::string(commandsMissing); }
    std::optional<Pick> pick(const Editor&, TolvaKernel::Vec2) const override { return std::nullopt; }
    std::optional<RegionHit> curve(const Editor&, const std::optional<std::vector<UUID>>&,
                                   TolvaKernel::Vec2) const override {
        return std::nullopt;
    }
    void beginMapImport(Editor& editor, const std::vector<uint8_t>&, const std::string&) override {
        editor.message = std::string(commandsMissing);
    }
    void loadMapRaster(Editor& editor, bool, const std::string&, const std::string&,
                       const std::vector<uint8_t>&) override {
        editor.message = std::string(commandsMissing);
    }
    // The only action that reports the part library as missing instead of the commands.
    void rebuildLibraryPreview(Editor& editor) override { editor.message = std::string(libraryMissing); }
};

} // namespace

CommandLayer& CommandLayer::unavailable() {
    // Created on the first call and kept until the program ends, so the returned reference stays
    // valid. The object has no state of its own, so several editors can share it.
    static UnavailableCommands layer;
    return layer;
}

} // namespace Quarvel
