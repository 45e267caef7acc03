#pragma once
// The operations of other subsystems that feature steps call, one replaceable function each, so
// the regeneration can be built and tested before (or without) the subsystem that fills a slot.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/document/Project.h"
#include "core/gears/GearBodies.h"
#include "core/print/BedLayout.h"
#include "core/print/PrintAware.h"
#include "core/print/SplitLayout.h"
#include "core/surface/SurfaceFinish.h"
#include "kernel/core/Kernel.h"
#include "kernel/core/Mesh.h"
#include "kernel/core/Plane.h"
#include "kernel/core/Shape.h"

namespace TolvaCore {

/// Every slot throws `Regenerator::Failure` for its own input problems and passes kernel errors on.
struct RegenServices {
    using ShapeRef = TolvaKernel::ShapeRef;
    using Shape = TolvaKernel::Shape;
    using Plane = TolvaKernel::Plane;

    // Solid modelling the kernel does not offer yet.
    std::function<ShapeRef(const Shape&, const std::vector<int>& edges, double radius)> fillet;
    std::function<ShapeRef(const Shape&, const std::vector<int>& edges, double distance)> chamfer;
    /// The solid grown (positive) or shrunk all round.
    std::function<ShapeRef(const Shape&, double distance)> offset;
    std::function<ShapeRef(const Shape&, const std::vector<int>& faces, double distance)> offsetFaces;
    std::function<ShapeRef(const Shape&, const std::vector<int>& openFaces, double thickness)> shell;

    /// The solids of a STEP file, in file order.
    using ImportedSolid = TolvaKernel::Kernel::ImportedSolid;
    std::function<std::vector<ImportedSolid>(const std::vector<uint8_t>& bytes)> importSTEP;

    // Printability.
    /// The bed fillet of a fillet step on the body before the fillet; none when off the bed.
    std::function<std::optional<PrintAware::BedFillet>(const EdgeTreatment&, const Shape&)> bedFillet;
    struct Pieces {
        std::vector<ShapeRef> pieces;
        std::vector<std::string> notes;
    };
    struct BedPieces : Pieces {
        BedLayout layout;
    };
    /// Shape, grid, connector, connector gap (mm) and the distance to set pieces apart.
    std::function<BedPieces(const Shape&, const BedGrid&, const std::optional<SplitConnector>&, double gap,
                            double apart)>
        bedSplit;
    struct JointPieces : Pieces {
        SplitLayout layout;
    };
    std::function<JointPieces(const Shape&, const Split&, const Sketch&, const Plane&)> jointSplit;
    /// The lock with its fitted clearance, the kept piece, the other piece and the cutting plane;
    /// both pieces with lugs and grooves (kept piece first).
    std::function<Pieces(const TwistLock&, ShapeRef keep, ShapeRef other, const Plane&)> twistLock;
    struct Drilled {
        int placed = 0;
        bool someLeftOut = false;
    };
    /// Drills the connector holes into both pieces (changed in place) across the cutting plane.
    std::function<Drilled(const SplitConnector&, double gap, ShapeRef& keep, ShapeRef& other, const Plane&)>
        drillConnectors;
    /// Bed points where the footprint has a corner sharper than the angle (degrees).
    std::function<std::vector<TolvaKernel::Vec2>(const Shape&, double sharperThan)> sharpCorners;

    // Gear systems.
    std::function<GearLayout(const GearSystem&)> solveGears;
    std::function<std::vector<std::string>(const GearLayout&, const GearSystem&)> gearProblems;
    std::function<GearBodies::Result(const GearSystem&, const GearLayout&, const Plane&, const FitSettings&)>
        gearBodies;

    // Surface finishes.
    struct FinishedMesh {
        TolvaKernel::Mesh mesh;
        std::vector<std::string> notes;
    };
    /// The display mesh of a body's finishes from its plain render mesh.
    std::function<FinishedMesh(const Shape&, const std::vector<FinishMesh::Item>&, const TolvaKernel::Mesh&)>
        finishMesh;
    struct Baked {
        ShapeRef shape;
        std::vector<std::string> notes;
    };
    std::function<Baked(const Shape&, const std::vector<int64_t>& faces, const SurfaceFinish&)> bakeFinish;

    // Generated bodies.
    /// Reads the table file's bytes (once while they stay the same) and builds the record's kind
    /// of body.
    std::function<ShapeRef(const DataBody&, const std::vector<uint8_t>& table, const Plane&)> dataBody;
    std::function<ShapeRef(const FunctionBody&, const Plane&, const ShapeRef& face)> functionBody;
    struct Generated {
        ShapeRef shape;
        std::vector<std::string> notes;
    };
    std::function<Generated(const FlowLines&, const Plane&)> flowLines;
    std::function<Generated(const MapImport&, const std::map<std::string, SharedBytes>& attachments, const Plane&,
                            const ShapeRef& profile)>
        mapBody;

    /// All copies of a smart object as one shape, placed on the given bodies; planes of the
    /// placement are resolved with `resolvePlane`.
    std::function<ShapeRef(const PlaceCopies&, const SmartObject&, const std::map<UUID, ShapeRef>& shapes,
                           const std::function<Plane(const PlaneRef&)>& resolvePlane)>
        placeCopies;

    /// Every slot filled with the subsystem that builds it (assembled in core/services/, above
    /// every subsystem whose builder it holds).
    static const RegenServices& standard();
};

} // namespace TolvaCore
