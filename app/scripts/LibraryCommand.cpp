/*
 * Keeps a library command's draft and its preview in step by building the part in the background.
 * Opening or changing a draft ends in rebuildLibraryPreview, which raises the draft's generation
 * and runs the script on copies of the project and the draft. The result returns through the host
 * loop; a part placed away from the origin first takes a second trip, to the regeneration backend,
 * to get its Move step. apply drops a result whose command or generation is no longer the open
 * one. Committing takes over the finished preview as the new project.
 */
#include "app/scripts/LibraryCommand.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/editor/Editor.h"
#include "core/script/LibrarySplice.h"
#include "core/script/ScriptParameters.h"
#include "core/script/ScriptRunner.h"

namespace Quarvel {

using namespace TolvaCore;
using TolvaKernel::Vec2;
using TolvaKernel::Vec3;

namespace {

// A new part goes this far beyond the visible bodies, mm, on a grid of tenths of a millimetre.
constexpr double placementGap = 10;
constexpr double gridStepsPerMillimetre = 10;
// A position no longer than this leaves the part where its script put it.
constexpr double unmoved = 1e-9;
constexpr const char* userPartSymbol = "person.crop.square";

// What a build took when it started: it works on these copies only.
struct Build {
    UUID command;
    // The draft's count when the build started; a different count in the open draft makes this
    // build stale.
    int generation = 0;
    Project project;
    std::string source;
    Vec2 position;
    std::string title;
    // For an edit the placement as stored, otherwise a new one with no steps yet, which finish()
    // fills in.
    LibraryInstance instance;
    bool editing = false;
};

// The script run after the part's base: the part's new steps still to be moved into place.
struct Ran {
    // What the script ran on: the build's project, or for an edit what LibraryEdit::base makes of
    // it.
    Project base;
    Project built;
    // The part's steps that made a body.
    std::vector<UUID> made;
};

// Holds a project on success and a sentence in error on failure. It is empty when the part still
// has to be moved, and is then not applied.
struct Outcome {
    std::optional<Project> project;
    bool restructured = false;
    std::string error;
};

// For example 12.34 becomes 123.4 steps, rounds to 123 and gives 12.3.
double onGrid(double x) { return std::round(x * gridStepsPerMillimetre) / gridStepsPerMillimetre; }

// Finds the largest x and smallest y over the bodies that have a shape and are not marked hidden;
// a body without an entry in the project counts as visible. Bodies that reach x 40.02 and go down
// to y -5 give (50, -5), as 50.02 falls back to the grid.
Vec2 newPlacement(const Editor& editor) {
    double maxX = -std::numeric_limits<double>::infinity();
    double minY = std::numeric_limits<double>::infinity();
    bool any = false;
    for (const BodyResult& body : editor.baseResult->bodies) {
        const auto info = editor.project->bodies.find(body.id);
        if ((info != editor.project->bodies.end() && info->second.hidden) || !body.shape) continue;
        const auto bounds = body.shape->bounds();
        maxX = std::max(maxX, bounds.max.x);
        minY = std::min(minY, bounds.min.y);
        any = true;
    }
    if (!any) return {0, 0};
    return {onGrid(maxX + placementGap), onGrid(minY)};
}

// Makes the draft the open command and clears selection, hover and message. The rebuild comes last
// because it reads the draft from editor.command.
void install(Editor& editor, LibraryDraft draft) {
    Command command;
    command.kind = Command::Kind::libraryPart;
    command.targetChosen = true;
    command.library = std::move(draft);
    editor.command = std::move(command);
    editor.selection = Selection{};
    editor.hover = std::nullopt;
    editor.message = std::nullopt;
    rebuildLibraryPreview(editor);
}

void leaveOpenWork(Editor& editor) {
    if (editor.command.get()) editor.cancelCommand();
    if (editor.mode->sketchID()) editor.leaveSketch();
}

// Runs the script and collects the steps that made bodies. It reports failure by throwing, so it
// has to be called inside guarded().
Ran runPart(const Build& build) {
    Project base = build.project;
    if (build.editing) {
        auto found = LibraryEdit::base(build.instance, build.project);
        if (!found) throw ScriptError(1, "The part's steps are no longer in the timeline.");
        base = std::move(*found);
    }
    Project built = ScriptRunner::run(build.source, &base, true);
    std::vector<UUID> made;
    // A feature the base lacks is new. If the base holds A and the script adds a sketch B and a
    // solid C, and only C has an entry among the built bodies, made is just C.
    for (const Feature& feature : built.features)
        if (!base[feature.id] && built.bodies.contains(feature.id)) made.push_back(feature.id);
    if (made.empty()) throw ScriptError(1, "This part makes no bodies.");
    return {std::move(base), std::move(built), std::move(made)};
}

// Moves the part's bodies that its later steps left standing (all it made when none are left).
void appendMove(const Build& build, Ran& ran, const RegenResult& evaluated) {
    std::vector<UUID> moved;
    for (const UUID& id : ran.made)
        if (evaluated.body(id)) moved.push_back(id);
    if (moved.empty()) moved = ran.made;
    // The shift has no z part, so the part keeps the height its script gave it.
    ran.built.append(Move{moved, Vec3{build.position.x, build.position.y, 0}, {}, {}, false}, "Place " + build.title);
}

// Turns the run into the project to preview. An edit is spliced into the place of the old steps; a
// new part keeps the run's project and gets a placement record added to it.
Outcome finish(const Build& build, const Ran& ran) {
    if (build.editing) {
        auto spliced =
            LibraryEdit::splice(build.instance, build.project, ran.built, ran.base, build.source, build.position);
        return {std::move(spliced.project), spliced.restructured, {}};
    }
    Project placed = ran.built;
    LibraryInstance instance = build.instance;
    // Every feature the starting project lacks belongs to the placement, including the Move when
    // one was appended.
    for (const Feature& feature : placed.features)
        if (!build.project[feature.id]) instance.steps.push_back(feature.id);
    auto parts = placed.libraryParts();
    parts.push_back(std::move(instance));
    placed.setLibraryParts(std::move(parts));
    return {std::move(placed), false, {}};
}

// Runs `work`, turning what it throws into the outcome's sentence: a script error's message
// without its line, which means little once the part's values are fields.
Outcome guarded(const std::function<Outcome()>& work) {
    try {
        return work();
    } catch (const ScriptError& e) {
        return {std::nullopt, false, e.message};
    } catch (const std::exception& e) {
        return {std::nullopt, false, e.what()};
    } catch (...) {
        // Even an unknown exception becomes a sentence, so the background job goes on to post its
        // outcome and the draft does not stay marked as building.
        return {std::nullopt, false, "The part could not be built."};
    }
}

// Whether the build is still the newest of the command it was started for.
bool current(const Editor& editor, const Build& build) {
    const auto& open = editor.command.get();
    // If the user changes a value while build 3 runs, the draft moves on to 4 and the result of 3
    // no longer matches.
    return open && open->id == build.command && open->library && open->library->generation == build.generation;
}

// Writes a build's outcome into the open draft. It works on a copy of the command and stores it in
// one assignment, so the preview, its base and its error change together.
void apply(Editor& editor, const Build& build, Outcome outcome) {
    if (!current(editor, build)) return;
    Command command = *editor.command.get();
    LibraryDraft& draft = *command.library;
    draft.building = false;
    draft.base = build.project;
    if (!outcome.project) {
        // Without a preview commitLibraryPart refuses, so a failed build cannot be committed with
        // the result of an earlier one.
        draft.preview = std::nullopt;
        draft.added.clear();
        draft.error = std::move(outcome.error);
    } else {
        draft.added.clear();
        // The steps are read from the placement record in the result, found by the draft's
        // instance id, which serves new and edited parts alike.
        for (const LibraryInstance& instance : outcome.project->libraryParts())
            if (instance.id == draft.instance) draft.added = instance.steps;
        draft.error = std::nullopt;
        draft.restructured = outcome.restructured;
        // Compared only while script and position are still the stored ones. After a change the
        // rebuilt steps would differ from the project for that reason alone.
        if (draft.editing && build.source == draft.editing->source && build.position == draft.editing->position)
            draft.handEdited = LibraryEdit::handEdited(*draft.editing, build.project, *outcome.project);
        draft.preview = std::move(outcome.project);
    }
    editor.command = std::move(command);
    editor.regenerate();
}

// Hands the run part to the regeneration thread for the one evaluation the moving step needs.
void placeOnRegenThread(const std::shared_ptr<Editor>& editor, Build build, Ran ran) {
    if (!current(*editor, build)) return; // a newer build is under way: skip the evaluation
    RegenBackend& backend = editor->host().regen;
    HostLoop& loop = editor->host().loop;
    backend.run([editor, &backend, &loop, build = std::move(build), ran = std::move(ran)]() mutable {
        // The part is evaluated before the Move is added, since appendMove needs to know which of
        // its bodies are still standing.
        Outcome outcome = guarded([&] {
            appendMove(build, ran, backend.evaluate(ran.built));
            return finish(build, ran);
        });
        // The draft is written back on the host loop. The job holds the editor by shared pointer,
        // so it still exists when the outcome arrives.
        loop.post([editor = std::move(editor), build = std::move(build), outcome = std::move(outcome)]() mutable {
            apply(*editor, build, std::move(outcome));
        });
    });
}

// The common path of the three setters: change a copy of the command, store it and build again.
// The build starts even when the change left the draft as it was.
template <class Change>
void changeDraft(Editor& editor, Change&& change) {
    const auto& open = editor.command.get();
    if (!open || open->kind != Command::Kind::libraryPart || !open->library) return;
    Command command = *open;
    change(*command.library);
    editor.command = std::move(command);
    rebuildLibraryPreview(editor);
}

} // namespace

// Open work is closed first, so newPlacement reads the bodies as they are after that.
void placeLibraryPart(Editor& editor, const LibraryPart& part) {
    leaveOpenWork(editor);
    install(editor, LibraryDraft{.part = part, .source = part.source, .position = newPlacement(editor)});
}

void editLibraryInstance(Editor& editor, const LibraryInstance& instance) {
    const auto stored = editor.project->libraryParts();
    if (std::ranges::none_of(stored, [&](const LibraryInstance& i) { return i.id == instance.id; })) return;
    // Checked before leaveOpenWork, so a placement that cannot be edited does not cost the user
    // the open command or sketch.
    if (!LibraryEdit::base(instance, editor.project)) return;
    leaveOpenWork(editor);
    // When the library has no part of this id, one is made from the placement's own id and title,
    // so the placement can still be edited.
    LibraryPart part =
        PartLibrary::part(instance.part)
            .value_or(LibraryPart{instance.part, instance.title, LibraryPart::Group::mine, userPartSymbol, {}, {}});
    // The placement's script replaces the library's, because it carries the values this placement
    // was built with.
    part.source = instance.source;
    install(editor, LibraryDraft{.part = std::move(part),
                                 .source = instance.source,
                                 .position = instance.position,
                                 .instance = instance.id,
                                 .editing = instance});
}

void setLibraryPartValue(Editor& editor, const std::string& name, double value) {
    changeDraft(editor, [&](LibraryDraft& d) { d.source = ScriptParameters::apply({{name, value}}, d.source); });
}

void setLibraryPartText(Editor& editor, const std::string& name, const std::string& text) {
    changeDraft(editor, [&](LibraryDraft& d) { d.source = ScriptParameters::applyTexts({{name, text}}, d.source); });
}

void setLibraryPartPosition(Editor& editor, Vec2 position) {
    changeDraft(editor, [&](LibraryDraft& d) { d.position = position; });
}

void rebuildLibraryPreview(Editor& editor) {
    const auto& open = editor.command.get();
    if (!open || !open->library) return;
    Command command = *open;
    LibraryDraft& draft = *command.library;
    // From here on every earlier build of this command is stale, whatever stage it has reached.
    ++draft.generation;
    draft.building = true;
    // Must be filled before the command is moved back into the editor, because draft refers into
    // it.
    Build build{command.id,
                draft.generation,
                editor.project,
                draft.source,
                draft.position,
                draft.part.title,
                draft.editing.value_or(
                    LibraryInstance{draft.instance, draft.part.id, draft.part.title, draft.source, draft.position, {}}),
                draft.editing.has_value()};
    editor.command = std::move(command);
    HostLoop& loop = editor.host().loop;
    editor.host().libraryBuilds.run([editor = editor.shared_from_this(), &loop, build = std::move(build)]() mutable {
        std::optional<Ran> ran;
        bool toPlace = false;
        Outcome outcome = guarded([&] {
            ran = runPart(build);
            // Set after the script has run without throwing. A failed run leaves it false, so the
            // loop applies the error and does not try to move a part that was not built.
            toPlace = TolvaKernel::length(build.position) > unmoved;
            return toPlace ? Outcome{} : finish(build, *ran);
        });
        loop.post([editor = std::move(editor), build = std::move(build), ran = std::move(ran), toPlace,
                   outcome = std::move(outcome)]() mutable {
            if (toPlace) {
                placeOnRegenThread(editor, std::move(build), std::move(*ran));
            } else {
                apply(*editor, build, std::move(outcome));
            }
        });
    });
}

bool libraryPartHasFailedStep(const Editor& editor) {
    const auto& open = editor.command.get();
    if (!open || !open->library) return false;
    return std::ranges::any_of(open->library->added,
                               [&](const UUID& step) { return editor.status(step).is<FeatureStatus::Failed>(); });
}

void commitLibraryPart(Editor& editor) {
    const auto& open = editor.command.get();
    if (!open || !open->library) return;
    const LibraryDraft& draft = *open->library;
    // The draft is committed when its build has finished without an error and the project still
    // equals the one it was built on; otherwise the preview would overwrite later changes.
    if (!draft.preview || draft.error || draft.building || !draft.base || !(*draft.base == editor.project.get()))
        return;
    // Preview and steps are copied out first, because clearing the command ends the draft they
    // belong to.
    Project preview = *draft.preview;
    const std::vector<UUID> added = draft.added;
    editor.command = std::nullopt;
    editor.setProject(std::move(preview));
    editor.selectedFeature = added.empty() ? std::nullopt : std::optional<UUID>(added.back());
    editor.regenerate();
}

std::optional<LibraryInstance> libraryInstanceForSelection(const Editor& editor) {
    if (const auto step = editor.selectedFeature.get())
        if (auto instance = editor.project->libraryInstanceStep(*step)) return instance;
    // Picks other than faces and edges are passed over, and a body that belongs to no placement
    // lets the search go on to the next pick.
    for (const Pick& pick : editor.selection.get()) {
        std::optional<UUID> body;
        if (pick.is<Pick::Face>()) body = pick.get<Pick::Face>().body;
        if (pick.is<Pick::Edge>()) body = pick.get<Pick::Edge>().body;
        if (!body) continue;
        if (auto instance = editor.project->libraryInstanceBody(*body)) return instance;
    }
    return std::nullopt;
}

} // namespace Quarvel
