// Project edits, regeneration runs and the project as shown.
#include <atomic>
#include <cmath>
#include <map>
#include <unordered_set>

#include "app/editor/Editor.h"
#include "app/editor/ShownName.h"

namespace Quarvel {

using TolvaCore::Feature;
using TolvaCore::RegenResult;

namespace {

// Offsets no longer than this do not move a body.
constexpr double minArrangeOffset = 1e-9;
// How far apart the pieces of a split are shown: bed pieces by a fixed gap, cut pieces by a
// multiple of their lock size.
constexpr double bedPiecesApart = 25;
constexpr double lockSizesApart = 3;

// Bodies the last run made and the project has not named yet show as their steps proposed, with
// a command open or not.
void addProposedBodies(Project& p, const RegenResult& result) {
    for (const auto& [id, info] : result.partInfo) p.bodies.try_emplace(id, info);
}

// The ids of the sketches' entities, gathered once for a whole selection: a selection may hold
// every curve of a large drawing.
class EntityIds {
public:
    explicit EntityIds(const Project& project) : project_(project) {}

    /// Whether the sketch step `sketch` holds the entity `id`; false for a step that is no sketch.
    bool contains(const UUID& sketch, const UUID& id) {
        const auto [ids, added] = ids_.try_emplace(sketch);
        const Feature* step = project_[sketch];
        if (added && step && step->operation.is<TolvaCore::Sketch>())
            for (const auto& entity : step->operation.get<TolvaCore::Sketch>().entities) ids->second.insert(entity.id);
        return ids->second.contains(id);
    }

private:
    const Project& project_;
    std::map<UUID, std::unordered_set<UUID>> ids_;
};

// Whether `pick` still names something of the result `r`, of the sketch open (`sketch`) or of a
// sketch step's curves, or is one of the origin's planes and axes, which are always there.
bool pickExists(const Pick& pick, const TolvaCore::RegenResult& r, EntityIds& entities,
                const std::optional<UUID>& sketch) {
    return std::visit(
        [&](const auto& p) -> bool {
            using T = std::decay_t<decltype(p)>;
            if constexpr (std::is_same_v<T, Pick::Face>) {
                const auto* body = r.body(p.body);
                return body && body->mesh && body->mesh->faceCount() > p.index;
            } else if constexpr (std::is_same_v<T, Pick::Edge>) {
                const auto* body = r.body(p.body);
                return body && body->mesh && body->mesh->edgeCount() > p.index;
            } else if constexpr (std::is_same_v<T, Pick::Region>) {
                const auto regions = r.sketchRegions.find(p.sketch);
                return regions != r.sketchRegions.end() && int(regions->second.size()) > p.index;
            } else if constexpr (std::is_same_v<T, Pick::SketchEntity>) {
                return sketch && entities.contains(*sketch, p.id);
            } else if constexpr (std::is_same_v<T, Pick::Curve>) {
                return entities.contains(p.sketch, p.entity);
            } else {
                return true;
            }
        },
        pick.value);
}

// Whether two projects differ at most in the names of steps and bodies, which the view does not
// draw. The copies share their meshes' and attachments' bytes.
bool differOnlyInNames(Project a, Project b) {
    for (Project* p : {&a, &b}) {
        for (Feature& step : p->features) step.name.clear();
        for (auto& [id, body] : p->bodies) body.name.clear();
    }
    return a == b;
}

} // namespace

MergeKey Editor::newMergeKey() {
    static std::atomic<MergeKey> last{noMerge};
    return ++last;
}

void Editor::updateProject(const std::function<void(Project&)>& edit, MergeKey merge) {
    Project copy = project;
    edit(copy);
    if (copy == project.get()) return;
    // A script run under way was started on the project before this edit.
    stopScriptRun();
    if (!differOnlyInNames(copy, project)) drawnChanged_ = true;
    project = std::move(copy);
    if (onChange) onChange(project, merge);
    rebuildLibraryPreviewIfOpen();
    runRegeneration();
}

void Editor::setProject(Project replacement) {
    updateProject([&](Project& p) { p = std::move(replacement); });
}

void Editor::appendArrangement(const std::vector<TolvaCore::BodyResult>& bodies,
                               const std::map<UUID, TolvaKernel::Vec3>& offsets) {
    updateProject([&](Project& p) {
        for (const TolvaCore::BodyResult& body : bodies) {
            const auto offset = offsets.find(body.id);
            if (offset == offsets.end() || !(TolvaKernel::length(offset->second) > minArrangeOffset)) continue;
            p.append(TolvaCore::Move{{body.id}, offset->second, {}, {}, false}, p.nextName("Arrange"));
        }
    });
}

void Editor::updateProjectFit(double offset) {
    if (!std::isfinite(offset)) return;
    updateProject([&](Project& p) { p.fit = TolvaCore::FitSettings{offset}; });
}

void Editor::deleteFeature(const UUID& feature) {
    if (mode->sketchID() == feature) mode = EditorMode::model();
    updateProject([&](Project& p) { p.remove(feature); });
    if (selectedFeature.get() == feature) selectedFeature = std::nullopt;
}

void Editor::addSketchEntities(const std::vector<TolvaCore::SketchEntity>& entities) {
    const auto sketch = mode->sketchID();
    if (!sketch) return;
    updateProject([&](Project& p) {
        p.update(*sketch, [&](Feature& f) {
            if (!f.operation.is<TolvaCore::Sketch>()) return;
            auto& list = f.operation.get<TolvaCore::Sketch>().entities;
            list.insert(list.end(), entities.begin(), entities.end());
        });
    });
}

void Editor::setRollback(const std::optional<UUID>& after) {
    updateProject([&](Project& p) {
        const auto index = after ? p.index(*after) : std::nullopt;
        if (!index || *index + 1 >= p.features.size()) {
            p.rollback = std::nullopt;
        } else {
            p.rollback = int(*index + 1);
        }
    });
}

void Editor::documentChanged(const Project& changed) {
    if (changed == project.get()) return;
    stopScriptRun();
    if (!differOnlyInNames(changed, project)) drawnChanged_ = true;
    project = changed;
    if (const auto sketch = mode->sketchID(); sketch && !changed[*sketch]) mode = EditorMode::model();
    if (const auto feature = selectedFeature.get(); feature && !changed[*feature]) selectedFeature = std::nullopt;
    rebuildLibraryPreviewIfOpen();
    runRegeneration();
}

void Editor::rebuildLibraryPreviewIfOpen() {
    if (command.get() && command.get()->kind == Command::Kind::libraryPart) host_.commands.rebuildLibraryPreview(*this);
}

void Editor::regenerate() {
    drawnChanged_ = true;
    runRegeneration();
}

void Editor::runRegeneration() {
    if (regenRunning_) {
        pendingRegen_ = true;
        // A newer value stops the run under way at its next check: its results would only be
        // replaced, and the newer one would wait for it.
        if (!regenStop_->cancelled() && (!(*regenShown_ == projectWithDraft()) || !(*regenBase_ == baseProject())))
            regenStop_->cancel();
        return;
    }
    regenerating = true;
    regenRunning_ = true;
    RegenBackend& backend = host_.regen;
    HostLoop& loop = host_.loop;
    // The run holds the editor until its results are applied. Its cancellation reaches every
    // step and every thread the regenerator's builders spread their work over.
    regenStop_ = std::make_shared<TolvaKernel::Cancellation>();
    regenBase_ = std::make_shared<const Project>(baseProject());
    regenShown_ = std::make_shared<const Project>(projectWithDraft());
    backend.run([self = shared_from_this(), &backend, &loop, stop = regenStop_, base = regenBase_,
                 shown = regenShown_]() mutable {
        RegenOutcome outcome;
        try {
            const TolvaKernel::CancellationScope scope(stop.get());
            outcome.base = backend.evaluate(*base);
            outcome.shown = backend.evaluate(*shown);
        } catch (const TolvaKernel::Cancelled& e) {
            // Another's cancellation is a failure of the run: running again would meet it again.
            if (stop->cancelled())
                outcome.stopped = true;
            else
                outcome.failure = e.what();
        } catch (const std::exception& e) {
            outcome.failure = e.what();
        } catch (...) {
            outcome.failure = "an unknown error";
        }
        loop.post([self = std::move(self), outcome = std::move(outcome)]() mutable {
            self->applyRegeneration(std::move(outcome));
        });
    });
}

void Editor::stopRegeneration() {
    if (regenRunning_) regenStop_->cancel();
}

void Editor::afterRegeneration(HostLoop::Duration look, std::function<void()> then) {
    host_.loop.post([self = shared_from_this(), look, then = std::move(then)]() mutable {
        if (!self->regenerating) {
            then();
            return;
        }
        self->host_.loop.startTimer(
            look, [self, look, then = std::move(then)]() mutable { self->afterRegeneration(look, std::move(then)); });
    });
}

void Editor::applyRegeneration(RegenOutcome outcome) {
    if (outcome.stopped) {
        // Nothing changed; the results shown must still catch up with the project.
        regenRunning_ = pendingRegen_ = false;
        regenBase_ = regenShown_ = nullptr;
        runRegeneration();
        return;
    }
    bool resultChanged = false;
    if (outcome.failure) {
        // The last results stay; the run still ends so that later runs and a deferred OK go on.
        message = "The model could not be rebuilt: " + *outcome.failure;
    } else {
        baseResult = std::move(outcome.base);
        resultChanged = !(outcome.shown == result.get());
        result = std::move(outcome.shown);
    }
    // Views told of the new results may ask for another run: until here that run waits for this
    // one, so `regenerating` never falls while a run is under way.
    EntityIds entities(project);
    const std::optional<UUID> sketch = mode->sketchID();
    const size_t picked = selection->size();
    selection.modify(
        [&](Selection& s) { s.filter([&](const Pick& pick) { return pickExists(pick, result, entities, sketch); }); });
    // The view draws the results, the project and the selection. A run that changed none of what
    // it draws, as after a rename, asks for no frame: with a big mesh, a frame of the software
    // renderer would hold the window for each keystroke.
    if (resultChanged || drawnChanged_ || selection->size() != picked) bumpSceneRevision();
    drawnChanged_ = false;
    startPrintCheck();
    regenRunning_ = false;
    regenBase_ = regenShown_ = nullptr;
    if (pendingRegen_) {
        pendingRegen_ = false;
        runRegeneration();
        return;
    }
    regenerating = false;
    // Cleared once the OK is in, so that whoever waits for it finds the project changed.
    if (const auto deferred = commitWhenRegenerated.get()) {
        if (command.get() && command.get()->id == *deferred) commitCommand();
        commitWhenRegenerated = std::nullopt;
    }
}

const Project& Editor::projectWithDraft() const {
    if (shownStale_) {
        shown_ = shownProject();
        shownStale_ = false;
    }
    return shown_;
}

Project Editor::shownProject() const {
    Project p = project;
    const auto& open = command.get();
    if (!open) {
        addProposedBodies(p, result.get());
        return p;
    }
    if (open->attachment) p.attachments[open->attachment->name] = open->attachment->data;
    if (open->kind == Command::Kind::libraryPart && open->library && open->library->preview)
        p = *open->library->preview;
    if (open->draft && host_.commands.previewsDraft(*this, *open)) {
        Feature draft = *open->draft;
        if (open->showApart && draft.operation.is<TolvaCore::Split>()) {
            auto& split = draft.operation.get<TolvaCore::Split>();
            using Mode = TolvaCore::Split::Mode;
            if (split.mode == Mode::bed) split.apart = bedPiecesApart;
            if (split.mode == Mode::curves || split.mode == Mode::wholeSketch)
                split.apart = lockSizesApart * split.size;
        }
        if (!open->editing) {
            p.insert(draft);
            const bool bedSplit = draft.operation.is<TolvaCore::Split>() &&
                                  draft.operation.get<TolvaCore::Split>().mode == TolvaCore::Split::Mode::bed;
            const auto proposed = result->partInfo.find(draft.id);
            const auto info = p.bodies.find(draft.id);
            if (bedSplit && proposed != result->partInfo.end() && info != p.bodies.end())
                info->second.name = proposed->second.name;
        } else {
            p.update(*open->editing, [&](Feature& f) { f = draft; });
        }
    }
    addProposedBodies(p, result.get());
    return p;
}

Project Editor::baseProject() const {
    Project p = project;
    if (command.get() && command.get()->editing)
        p.update(*command.get()->editing, [](Feature& f) { f.suppressed = true; });
    return p;
}

TolvaCore::FeatureStatus Editor::status(const UUID& feature) const {
    const auto found = result->status.find(feature);
    return found == result->status.end() ? TolvaCore::FeatureStatus::ok() : found->second;
}

std::vector<TolvaCore::BodyResult> Editor::visibleBodies() const {
    const Project& shown = projectWithDraft();
    std::vector<TolvaCore::BodyResult> visible;
    for (const auto& body : result->bodies) {
        const auto info = shown.bodies.find(body.id);
        if (info == shown.bodies.end() || !info->second.hidden) visible.push_back(body);
    }
    return visible;
}

std::string Editor::bodyName(const UUID& body) const {
    const Project& shown = projectWithDraft();
    const auto info = shown.bodies.find(body);
    return info == shown.bodies.end() ? "Body" : shownName(info->second.name);
}

void Editor::commitCommand() {
    const auto& open = command.get();
    if (open && regenerating && host_.commands.isReady(*this, *open)) {
        commitWhenRegenerated = open->id;
        return;
    }
    host_.commands.commit(*this);
}

void Editor::afterHeldCommit(std::function<void()> then) {
    // Behind what already waits, though the OK may be in by now: an undo pressed after a save
    // acts after it.
    const bool watching = !heldCommitWaiters_.empty();
    if (!watching && !commitWhenRegenerated.get()) return then();
    heldCommitWaiters_.push_back(std::move(then));
    if (!watching) watchHeldCommit(*commitWhenRegenerated.get());
}

void Editor::watchHeldCommit(const UUID& held) {
    host_.loop.startTimer(regenerationLook, [self = shared_from_this(), held] {
        if (self->commitWhenRegenerated.get() == held) return self->watchHeldCommit(held);
        const auto waiters = std::exchange(self->heldCommitWaiters_, {});
        if (self->command.get() && self->command.get()->id == held) return;
        for (const auto& then : waiters) then();
    });
}

void Editor::cancelCommand() {
    commitWhenRegenerated = std::nullopt;
    // The run under way builds a preview of the command's draft, which is going.
    if (command.get()) stopRegeneration();
    host_.commands.cancel(*this);
}

} // namespace Quarvel
