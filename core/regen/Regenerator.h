#pragma once
// Rebuilds a project's timeline into bodies, again only from the first step that changed, and
// keeps the render meshes of bodies whose shapes did not change.
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/document/Project.h"
#include "core/foundation/SharedMap.h"
#include "core/model/BuildFailure.h"
#include "core/regen/RegenResult.h"
#include "core/regen/RegenServices.h"
#include "core/surface/SurfaceFinish.h"

namespace TolvaCore {

class Regenerator {
public:
    /// An input problem of a step, as one complete sentence; it becomes the step's failed status.
    /// Builders below the regenerator throw the same type.
    using Failure = BuildFailure;

    /// A display finish waiting to be meshed on a body, with anchors of its faces measured when
    /// its step ran.
    struct FinishRecord {
        UUID feature;
        SurfaceFinish finish;
        std::vector<Anchor> faces;
        friend bool operator==(const FinishRecord&, const FinishRecord&) = default;
    };

    /// What the timeline has built so far. A value made after every step and kept for each: copies
    /// share their entries, so that a step's copy costs only what the step changed.
    struct State {
        /// Body ids in creation order.
        SharedList<UUID> order;
        SharedMap<UUID, TolvaKernel::ShapeRef> shapes;
        SharedMap<UUID, TolvaKernel::Plane> planes;
        SharedMap<UUID, std::vector<SketchRegion>> regions;
        SharedMap<UUID, FeatureStatus> status;
        SharedMap<UUID, SplitLayout> layouts;
        SharedMap<UUID, BedLayout> bedLayouts;
        SharedMap<UUID, GearLayout> gearLayouts;
        SharedMap<UUID, BodyInfo> partInfo;
        /// Measured before the step ran.
        SharedMap<UUID, std::vector<Anchor>> anchors;
        /// Only where re-resolving changed the stored operation.
        SharedMap<UUID, FeatureOperation> resolved;
        SharedMap<UUID, std::vector<FinishRecord>> finishes;
        SharedMap<UUID, PrintAware::BedFillet> bedFillets;
        SharedMap<UUID, double> sidewaysHoles;

        /// The shape of a body, or null.
        TolvaKernel::ShapeRef shape(const UUID& body) const;
    };

    explicit Regenerator(RegenServices services = RegenServices::standard());
    Regenerator(const Regenerator&) = delete;
    Regenerator& operator=(const Regenerator&) = delete;

    /// Never fails: every failure becomes its step's status. Evaluations of one regenerator run
    /// one at a time; callers on other threads wait for their turn.
    RegenResult evaluate(const Project& project);
    /// How many steps the last evaluation applied; the others were taken from the previous one.
    int lastApplied() const;

    /// Applies one step to a state: honours suppression, re-resolves its references through its
    /// anchors, records fresh anchors, builds it and stores its status. Never fails.
    static void apply(const Feature& feature, const Project& project, State& state,
                      const RegenServices& services = RegenServices::standard());
    /// The sentence shown for a kernel failure.
    static std::string kernelMessage(const std::string& text);
    /// Face anchors of the indices that the shape can measure, in order.
    static std::vector<Anchor> faceAnchors(const std::vector<int64_t>& faces, const TolvaKernel::Shape& shape,
                                           const UUID& body);
    /// Bakes a finish into the body's shape in `state`; the bake's notes joined, or none.
    static std::optional<std::string> bakeFinish(const TolvaKernel::Shape& shape, const UUID& body,
                                                 const std::vector<int64_t>& faces, const SurfaceFinish& finish,
                                                 State& state, const RegenServices& services);
    /// Whether material surrounds the cylinder (a hole) rather than the cylinder standing out.
    static bool isHole(const TolvaKernel::Shape& shape, const TolvaKernel::Shape::CylinderProps& cylinder);
    /// Why turning outline points (plane coordinates) about an axis makes no clean solid, or none.
    static std::optional<std::string> revolveProblem(const TolvaKernel::Vec3& axisOrigin,
                                                     const TolvaKernel::Vec3& direction,
                                                     const TolvaKernel::Plane& plane,
                                                     const std::vector<TolvaKernel::Vec2>& outline);
    static std::optional<std::string> revolveProblem(const TolvaKernel::Vec3& axisOrigin,
                                                     const TolvaKernel::Vec3& direction,
                                                     const TolvaKernel::Plane& plane,
                                                     const std::vector<SketchRegion>& regions);

private:
    struct MeshEntry {
        TolvaKernel::ShapeRef shape;
        std::shared_ptr<const TolvaKernel::Mesh> mesh;
    };
    struct FinishEntry {
        TolvaKernel::ShapeRef shape;
        std::vector<FinishMesh::Item> items;
        std::shared_ptr<const TolvaKernel::Mesh> mesh;
        std::vector<std::string> notes;
    };

    void addBodies(const State& state, std::span<const Feature> active, RegenResult& result);

    RegenServices services_;
    mutable std::mutex mutex_;
    std::vector<Feature> cachedFeatures_;
    std::vector<SmartObject> cachedObjects_;
    std::optional<FitSettings> cachedFit_;
    std::vector<State> cachedStates_;
    // Keyed by the identity of the shape object each entry holds alive.
    std::unordered_map<const TolvaKernel::Shape*, MeshEntry> meshes_;
    std::unordered_map<const TolvaKernel::Shape*, FinishEntry> finishedMeshes_;
    int lastApplied_ = 0;
};

} // namespace TolvaCore
