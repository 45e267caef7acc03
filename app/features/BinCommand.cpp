/*
 * Builds a bin part from closed outlines and opens it for placement through the command hooks. The
 * outlines come either from a sketch already in the project or from a photo trace that must be
 * committed first. Since that commit may wait for a regeneration, a timer looks again until the
 * command has closed. Both ways end in the same placement, which then shifts the part clear of the
 * outlines and compares its size with the printer's bed.
 */
#include "app/features/BinCommand.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>

#include "app/commands/CommandHooks.h"
#include "app/commands/CommandModel.h"
#include "app/editor/Editor.h"
#include "app/features/FeaturesInternal.h"
#include "core/export/PhotoRegions.h"
#include "core/foundation/NumberFormat.h"
#include "core/print/PrinterProfile.h"

namespace Quarvel {

using namespace TolvaCore;
using namespace std::chrono_literals;
using TolvaKernel::Vec2;
namespace Photo = TolvaCore::PhotoOutline;

namespace {

constexpr double pocketDepth = 15, pocketMargin = 4;
// The bin stands this far to the right of the outlines, mm.
constexpr double clearOfOutlines = 10;
constexpr int sizeDecimals = 2;
// How often a commit that waits for the regeneration is looked at.
constexpr HostLoop::Duration commitLook = 20ms;
const std::string photoOutlinePrefix = "Photo Outline";

std::string mm(double value) { return formatNumber(value, sizeDecimals); }

LibraryPart binPart(const Photo::Bin& bin) {
    LibraryPart part;
    part.id = "outline-bin";
    part.title = "Bin for Outlines";
    part.group = LibraryPart::Group::storage;
    part.symbol = "tray";
    part.keywords = {"gridfinity", "photo", "outline", "pocket"};
    part.source = bin.source;
    return part;
}

// Waits while the commit of `command` waits for the regeneration; places the bin once the draft
// is in the project.
void placeWhenCommitted(const std::weak_ptr<Editor>& weak, const UUID& command, const UUID& draft,
                        const std::vector<Photo::Outline>& outlines) {
    // The timer holds only a weak pointer, so an editor that has gone ends the looking instead of
    // being kept alive by it.
    const auto editor = weak.lock();
    if (!editor) return;
    const auto& open = editor->command.get();
    if (open && open->id == command) {
        // The command is still open but its commit is no longer pending, so the looking stops
        // without a bin.
        if (editor->commitWhenRegenerated.get() != command) return;
        // The lambda owns copies, because the reference parameters need not outlive this call.
        editor->host().loop.startTimer(
            commitLook, [weak, command, draft, outlines] { placeWhenCommitted(weak, command, draft, outlines); });
        return;
    }
    // A closed command may have been committed or cancelled; only a commit leaves the draft's id
    // in the project.
    if (editor->project.get()[draft]) placeBin(*editor, outlines);
}

// Moves the placed part right of the outlines, level with their lowest point, unless the bodies
// already pushed it further.
void moveClearOfOutlines(Editor& editor, const std::vector<Photo::Outline>& outlines) {
    const auto& open = editor.command.get();
    if (!open || !open->library) return;
    // Without a finite point `maxX` stays at minus infinity, and the part then goes to x = 10, y =
    // 0.
    double maxX = -std::numeric_limits<double>::infinity(), minY = std::numeric_limits<double>::infinity();
    for (const Photo::Outline& outline : outlines)
        for (const Vec2& p : outline) {
            if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue; // the bin leaves such points out too
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
        }
    const bool none = !std::isfinite(maxX);
    const double limit = none ? clearOfOutlines : maxX + clearOfOutlines;
    // With outlines reaching x = 80 and down to y = -5, the limit is 90: a part at x = 30 moves to
    // (90, -5), while one at x = 95 keeps both coordinates.
    if (open->library->position.x >= limit) return;
    commandHooks().setLibraryPartPosition(editor, roundedPosition({limit, none ? 0 : minY}));
}

} // namespace

void makeBin(Editor& editor) {
    const auto& regions = editor.result->sketchRegions;
    std::vector<const Feature*> candidates;
    // Only sketches with at least one region get in, which is why the lookup with `at` further
    // down cannot fail.
    for (const Feature& feature : editor.project->activeFeatures()) {
        const auto found = regions.find(feature.id);
        if (feature.operation.is<Sketch>() && found != regions.end() && !found->second.empty())
            candidates.push_back(&feature);
    }
    const Feature* chosen = nullptr;
    for (const Feature* c : candidates)
        if (c->id == editor.selectedFeature.get()) chosen = c;
    // Runs backwards to find the latest match; `!chosen` both skips the loop when the selected
    // sketch was taken and ends it at the first hit.
    for (auto it = candidates.rbegin(); !chosen && it != candidates.rend(); ++it)
        if ((*it)->name.starts_with(photoOutlinePrefix)) chosen = *it;
    if (!chosen && !candidates.empty()) chosen = candidates.back();
    if (!chosen) {
        editor.message =
            "Make Bin needs a sketch with closed outlines: import a photo outline first, or select a sketch.";
        return;
    }
    placeBin(editor, Photo::outerOutlines(regions.at(chosen->id)));
}

void commitAndMakeBin(Editor& editor) {
    const auto& open = editor.command.get();
    if (!open || !open->photo || !open->photo->traced || open->photo->traced->outlines.empty() || !open->draft ||
        !isReady(*open))
        return;
    // Copied before the commit, since `open` refers to the editor's own command, which the commit
    // may close.
    const std::vector<Photo::Outline> outlines = open->photo->traced->outlines;
    const UUID command = open->id, draft = open->draft->id;
    editor.commitCommand();
    // The first look happens right away, so a commit that went through at once gets its bin
    // without any timer.
    placeWhenCommitted(editor.weak_from_this(), command, draft, outlines);
}

void placeBin(Editor& editor, const std::vector<Photo::Outline>& outlines) {
    if (outlines.empty()) {
        editor.message = "There are no closed outlines to make pockets for.";
        return;
    }
    const Photo::Bin bin = Photo::bin(outlines, pocketDepth, pocketMargin);
    // The part has to be placed before it can be moved: the next call works on the open library
    // command and does nothing without one.
    commandHooks().placeLibraryPart(editor, binPart(bin));
    moveClearOfOutlines(editor, outlines);

    const PrinterProfile& printer = PrinterProfile::named(editor.printSettings()->printer);
    // Sides are compared as the bin stands, x with x and y with y, and an exact fit passes. A bin
    // that is too big stays placed and only gets the message.
    if (bin.size.x > printer.bed.x || bin.size.y > printer.bed.y)
        editor.message = "The bin is " + std::to_string(bin.units[0]) + " × " + std::to_string(bin.units[1]) +
                         " units (" + mm(bin.size.x) + " × " + mm(bin.size.y) + " mm): bigger than the " +
                         printer.name + " bed (" + mm(printer.bed.x) + " × " + mm(printer.bed.y) +
                         " mm). After OK, Split to Bed cuts it into pieces that fit, or make two bins.";
}

} // namespace Quarvel
