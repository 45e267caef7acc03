#pragma once
// What one regeneration hands to the application: the bodies with their render meshes, the
// status of every step, the regions and planes of sketches, and the side records of steps.
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "core/document/FeatureOperation.h"
#include "core/document/Project.h"
#include "core/foundation/UUID.h"
#include "core/gears/GearLayout.h"
#include "core/print/BedLayout.h"
#include "core/print/PrintAware.h"
#include "core/print/SplitLayout.h"
#include "core/model/Anchor.h"
#include "kernel/core/Mesh.h"
#include "kernel/core/Plane.h"
#include "kernel/core/Shape.h"

namespace TolvaCore {

/// How a step ended: built, skipped, built with a note, or not built, with a sentence for the
/// last two.
struct FeatureStatus {
    struct Ok {
        friend bool operator==(const Ok&, const Ok&) = default;
    };
    struct Suppressed {
        friend bool operator==(const Suppressed&, const Suppressed&) = default;
    };
    struct Warning {
        std::string message;
        friend bool operator==(const Warning&, const Warning&) = default;
    };
    struct Failed {
        std::string message;
        friend bool operator==(const Failed&, const Failed&) = default;
    };
    std::variant<Ok, Suppressed, Warning, Failed> value;

    static FeatureStatus ok() { return {Ok{}}; }
    static FeatureStatus suppressed() { return {Suppressed{}}; }
    static FeatureStatus warning(std::string message) { return {Warning{std::move(message)}}; }
    static FeatureStatus failed(std::string message) { return {Failed{std::move(message)}}; }
    template <class T>
    bool is() const {
        return std::holds_alternative<T>(value);
    }
    /// The sentence of a warning or failure.
    std::optional<std::string> message() const;
    friend bool operator==(const FeatureStatus&, const FeatureStatus&) = default;
};

/// One closed region of a sketch: its planar face, render mesh and a point test in plane
/// coordinates. The mesh and triangles are shared, so copies are cheap.
class SketchRegion {
public:
    /// Meshes the face (passing on the kernel's failure) and maps its triangles into the plane.
    static SketchRegion make(TolvaKernel::ShapeRef face, const TolvaKernel::Plane& plane);

    const TolvaKernel::ShapeRef& face() const { return face_; }
    const TolvaKernel::Mesh& mesh() const { return *mesh_; }
    double area() const { return area_; }
    /// The centroid of the largest mesh triangle; the origin without triangles.
    TolvaKernel::Vec2 interior() const { return interior_; }
    /// Whether p lies in a triangle of the region; points on an edge count as inside.
    bool contains(TolvaKernel::Vec2 p) const;
    /// Three plane points per triangle.
    const std::vector<TolvaKernel::Vec2>& triangles() const { return *triangles_; }

    /// The same region: its face, mesh and triangles shared, so compared by identity.
    friend bool operator==(const SketchRegion&, const SketchRegion&) = default;

private:
    TolvaKernel::ShapeRef face_;
    std::shared_ptr<const TolvaKernel::Mesh> mesh_;
    double area_ = 0;
    TolvaKernel::Vec2 interior_;
    std::shared_ptr<const std::vector<TolvaKernel::Vec2>> triangles_;
};

/// One body after the last active step.
struct BodyResult {
    UUID id;
    TolvaKernel::ShapeRef shape;
    /// The finish display mesh when the body carries finishes, else its plain render mesh.
    std::shared_ptr<const TolvaKernel::Mesh> mesh;
    /// 0 without finishes, else an odd hash of the finish items that changes with them.
    size_t finishKey = 0;
    /// The same shape and mesh, compared by identity, not by their triangles.
    friend bool operator==(const BodyResult&, const BodyResult&) = default;
};

struct RegenResult {
    /// In creation order; a body that cannot be meshed is left out.
    std::vector<BodyResult> bodies;
    std::map<UUID, std::vector<SketchRegion>> sketchRegions;
    /// One entry per step of the project; steps at or after the rollback marker are suppressed.
    std::map<UUID, FeatureStatus> status;
    std::map<UUID, TolvaKernel::Plane> sketchPlanes;
    std::map<UUID, SplitLayout> splitLayouts;
    std::map<UUID, BedLayout> bedLayouts;
    std::map<UUID, GearLayout> gearLayouts;
    /// Only for bodies that have a shape after the last active step.
    std::map<UUID, BodyInfo> partInfo;
    std::map<UUID, std::vector<Anchor>> anchors;
    /// Only where re-resolving through anchors changed the stored operation.
    std::map<UUID, FeatureOperation> resolved;
    /// Bodies whose render mesh shows a surface finish.
    std::set<UUID> finished;
    std::map<UUID, PrintAware::BedFillet> bedFillets;
    std::map<UUID, double> sidewaysHoles;

    /// The first body with this id, or null.
    const BodyResult* body(const UUID& id) const;
    /// Field by field, shapes and meshes by identity: as cheap as the records are small.
    friend bool operator==(const RegenResult&, const RegenResult&) = default;
};

} // namespace TolvaCore
