#include "core/regen/Regenerator.h"

#include <algorithm>

#include "core/regen/Anchors.h"
#include "core/regen/BuilderInternal.h"
#include "kernel/core/KernelError.h"
#include "kernel/core/Parallel.h"

namespace TolvaCore {

using namespace TolvaKernel;

namespace {
// Render meshes are made from the body's own triangles; the deflections only matter to a fresh
// tessellation, which is never asked for here.
constexpr double deflectionPerDiagonal = 0.0005;
constexpr double minimumDeflection = 0.005;
constexpr double angularDeflection = 0.25;

constexpr const char* facesGone = "Some of its faces are gone after later steps.";

// The first position whose step satisfies the test, or none.
template <class Test>
std::optional<size_t> firstWhere(std::span<const Feature> features, Test test) {
    for (size_t i = 0; i < features.size(); ++i)
        if (test(features[i].operation)) return i;
    return std::nullopt;
}

// Whether the step builds as the one cached: a step's name is only shown, so that renaming it,
// a keystroke at a time, builds nothing again.
bool buildsAsCached(const Feature& step, const Feature& cached) {
    return step.id == cached.id && step.suppressed == cached.suppressed && step.operation == cached.operation &&
           step.anchors == cached.anchors;
}

size_t finishKey(const std::vector<FinishMesh::Item>& items) {
    size_t seed = items.size();
    for (const auto& item : items) hashCombine(seed, std::hash<FinishMesh::Item>{}(item));
    return seed | 1;
}
} // namespace

Regenerator::Regenerator(RegenServices services) : services_(std::move(services)) {}

int Regenerator::lastApplied() const {
    std::lock_guard lock(mutex_);
    return lastApplied_;
}

// A run under a cancelled TolvaKernel::CancellationScope stops at its next step's check and throws
// Cancelled, keeping the steps it finished for the next run.
RegenResult Regenerator::evaluate(const Project& project) {
    std::lock_guard lock(mutex_);
    const std::span<const Feature> active = project.activeFeatures();

    size_t r = 0;
    while (r < active.size() && r < cachedFeatures_.size() && buildsAsCached(active[r], cachedFeatures_[r])) ++r;
    auto lowerTo = [&r](std::optional<size_t> position) {
        if (position) r = std::min(r, *position);
    };
    std::vector<SmartObject> objects = project.objects();
    if (objects != cachedObjects_)
        lowerTo(firstWhere(active, [](const FeatureOperation& op) { return op.is<PlaceCopies>(); }));
    cachedObjects_ = std::move(objects);
    if (project.fit != cachedFit_) lowerTo(firstWhere(active, [](const FeatureOperation& op) { return op.usesFit(); }));
    cachedFit_ = project.fit;

    State state = r == 0 ? State{} : cachedStates_[r - 1];
    cachedStates_.resize(r);
    try {
        for (size_t i = r; i < active.size(); ++i) {
            TolvaKernel::checkCancelled();
            apply(active[i], project, state, services_);
            cachedStates_.push_back(state);
        }
    } catch (const TolvaKernel::Cancelled&) {
        // The states kept are those of the steps finished, each cached beside its step.
        cachedFeatures_.assign(active.begin(), active.begin() + std::ptrdiff_t(cachedStates_.size()));
        throw;
    }
    lastApplied_ = int(active.size() - r);
    cachedFeatures_.assign(active.begin(), active.end());

    RegenResult result;
    result.status = state.status.toMap();
    for (size_t i = active.size(); i < project.features.size(); ++i)
        result.status[project.features[i].id] = FeatureStatus::suppressed();
    result.sketchPlanes = state.planes.toMap();
    result.sketchRegions = state.regions.toMap();
    result.splitLayouts = state.layouts.toMap();
    result.bedLayouts = state.bedLayouts.toMap();
    result.gearLayouts = state.gearLayouts.toMap();
    result.anchors = state.anchors.toMap();
    result.resolved = state.resolved.toMap();
    result.bedFillets = state.bedFillets.toMap();
    result.sidewaysHoles = state.sidewaysHoles.toMap();
    for (const auto& [id, info] : state.partInfo)
        if (state.shape(id)) result.partInfo[id] = info;
    addBodies(state, active, result);
    return result;
}

void Regenerator::addBodies(const State& state, std::span<const Feature> active, RegenResult& result) {
    decltype(meshes_) meshes;
    decltype(finishedMeshes_) finishedMeshes;
    for (const UUID& id : state.order) {
        TolvaKernel::checkCancelled();
        ShapeRef shape = state.shape(id);
        if (!shape) continue;
        const Shape* key = shape.get();

        std::shared_ptr<const Mesh> plain;
        if (auto it = meshes_.find(key); it != meshes_.end()) {
            plain = it->second.mesh;
        } else {
            const auto bounds = shape->bounds();
            const double deflection =
                std::max(length(bounds.max - bounds.min) * deflectionPerDiagonal, minimumDeflection);
            try {
                plain = std::make_shared<const Mesh>(Kernel::mesh(*shape, deflection, angularDeflection, false));
            } catch (const std::exception&) {
                TolvaKernel::checkCancelled(); // stopped, not failed
                // Left out of the bodies, and said on the step that made it.
                const bool ownStep = result.status.contains(id);
                const UUID step = ownStep ? id : active.back().id;
                result.status[step] =
                    FeatureStatus::warning("The body " + id.string() + " could not be meshed to be shown.");
                continue;
            }
        }
        meshes[key] = {shape, plain};

        BodyResult body{id, shape, plain, 0};
        auto records = state.finishes.find(id);
        std::vector<FinishMesh::Item> items;
        if (records != state.finishes.end()) {
            for (const FinishRecord& record : records->second) {
                FinishMesh::Item item{record.finish, {}};
                for (const Anchor& anchor : record.faces)
                    if (auto face = Anchors::find(anchor, *shape)) item.faces.insert(*face);
                if (!record.faces.empty() && item.faces.size() < record.faces.size())
                    result.status[record.feature] = FeatureStatus::warning(facesGone);
                // An empty face set would finish every face: a finish whose faces are all gone is left out.
                if (record.faces.empty() || !item.faces.empty()) items.push_back(std::move(item));
            }
        }
        if (!items.empty()) {
            FinishEntry entry;
            if (auto it = finishedMeshes_.find(key); it != finishedMeshes_.end() && it->second.items == items) {
                entry = it->second;
            } else {
                auto finished = services_.finishMesh(*shape, items, *plain);
                entry = {shape, items, std::make_shared<const Mesh>(std::move(finished.mesh)),
                         std::move(finished.notes)};
            }
            if (!entry.notes.empty())
                result.status[records->second.back().feature] =
                    FeatureStatus::warning(Regen::notesStatus(entry.notes).message().value_or(""));
            body.mesh = entry.mesh;
            body.finishKey = finishKey(items);
            result.finished.insert(id);
            finishedMeshes[key] = std::move(entry);
        }
        result.bodies.push_back(std::move(body));
    }
    meshes_ = std::move(meshes);
    finishedMeshes_ = std::move(finishedMeshes);
}

} // namespace TolvaCore
