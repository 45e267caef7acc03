// The standard regeneration services: every slot of RegenServices filled with the subsystem that
// builds it. Assembled here, above the regenerator and the scripts, so that each subsystem hands
// its builder in from above and none of them names a folder above it.
#include "core/regen/RegenServices.h"

#include "core/formula/DataBodies.h"
#include "core/formula/DataTable.h"
#include "core/formula/FlowLinesBodies.h"
#include "core/formula/FunctionBodies.h"
#include "core/gears/GearBodies.h"
#include "core/gears/GearTrain.h"
#include "core/maps/MapBodies.h"
#include "core/print/BedGrid.h"
#include "core/print/JointSplit.h"
#include "core/print/PrintAware.h"
#include "core/print/SplitConnector.h"
#include "core/print/PrintTools.h"
#include "core/regen/Regenerator.h"
#include "core/script/SmartObjects.h"
#include "core/surface/BakeFinish.h"
#include "core/surface/FinishMesh.h"
#include "kernel/modelling/Blends.h"
#include "kernel/modelling/Shells.h"

namespace TolvaCore {

using namespace TolvaKernel;

// The table is filled on the first call and shared by later ones. Initialisation of a local static
// runs once even when several threads arrive together, and the table is constant afterwards, so
// callers may keep the reference until the program ends.
const RegenServices& RegenServices::standard() {
    static const RegenServices services = [] {
        using std::vector;
        RegenServices s;
        // A function that already fits its slot is assigned directly. The lambdas below adapt the
        // rest: they reorder arguments, call a member of the record, or repack a subsystem's own
        // result into the type the slot returns.
        s.fillet = Kernel::fillet;
        s.chamfer = Kernel::chamfer;
        s.offset = [](const Shape& shape, double distance) { return Kernel::offset(shape, distance); };
        s.offsetFaces = Kernel::offsetFaces;
        s.shell = Kernel::shell;
        s.importSTEP = [](const vector<uint8_t>& bytes) { return Kernel::importSTEP(bytes); };
        s.bedFillet = PrintAware::bedFillet;
        s.bedSplit = [](const Shape& shape, const BedGrid& grid, const std::optional<SplitConnector>& connector,
                        double gap, double apart) {
            auto out = grid.split(shape, connector, gap, apart);
            // The inner braces fill the pieces and warnings, the outer ones add the layout. Values
            // are matched by position, so their order must follow the members of the result type.
            // The same holds for the joint split.
            return BedPieces{{std::move(out.pieces), std::move(out.warnings)}, std::move(out.layout)};
        };
        s.jointSplit = [](const Shape& shape, const Split& split, const Sketch& sketch, const Plane& plane) {
            auto out = JointSplit::split(shape, split, sketch, plane);
            return JointPieces{{std::move(out.parts), std::move(out.warnings)}, std::move(out.layout)};
        };
        // The kept piece lies on the plane normal's side: the lock's front, the drill's piece ahead.
        s.twistLock = [](const TwistLock& lock, ShapeRef keep, ShapeRef other, const Plane& plane) {
            auto built = lock.build(keep, other, plane);
            // Front goes before back, so the pair has the same order as the arguments: keep, then
            // other.
            return Pieces{{std::move(built.front), std::move(built.back)}, std::move(built.warnings)};
        };
        // The two pieces are handed on by non-const reference, so the drilling can change the
        // caller's own references. The returned value carries only the number of hole centres and
        // what was left out. Note that the gap moves from second place to last in the call.
        s.drillConnectors = [](const SplitConnector& connector, double gap, ShapeRef& keep, ShapeRef& other,
                               const Plane& plane) {
            const auto drilled = connector.drillHoles(keep, other, plane, gap);
            return Drilled{int(drilled.centres.size()), drilled.leftOut};
        };
        s.sharpCorners = PrintTools::sharpCorners;
        s.solveGears = GearTrain::solve;
        s.gearProblems = GearTrain::problems;
        s.gearBodies = GearBodies::build;
        s.finishMesh = [](const Shape& shape, const vector<FinishMesh::Item>& items, const TolvaKernel::Mesh& plain) {
            // The plain mesh comes first here but last in the slot, and the shape the other way
            // round.
            auto finished = FinishMesh::mesh(plain, items, shape);
            return FinishedMesh{std::move(finished.mesh), std::move(finished.notes)};
        };
        s.bakeFinish = [](const Shape& shape, const vector<int64_t>& faces, const SurfaceFinish& finish) {
            auto baked = BakeFinish::bake(shape, faces, finish);
            return Baked{std::move(baked.shape), std::move(baked.notes)};
        };
        // Their refusals are sentences of their own and reach the step as they are.
        s.dataBody = [](const DataBody& body, const vector<uint8_t>& table, const Plane& plane) {
            // The bytes are read into a table first, with the record's file passed along. A
            // temporary returned by the reading lives until the end of the whole expression, so it
            // outlasts the build that uses it.
            return DataBodies::build(body, *DataBodies::table(body.file, table), plane);
        };
        s.functionBody = FunctionBodies::build;
        s.flowLines = [](const FlowLines& lines, const Plane& plane) {
            auto body = FlowLinesBodies::build(lines, plane);
            return Generated{std::move(body.shape), std::move(body.notes)};
        };
        s.mapBody = [](const MapImport& map, const std::map<std::string, SharedBytes>& attachments, const Plane& plane,
                       const ShapeRef& profile) {
            auto built = MapBodies::build(map, attachments, plane, profile);
            return Generated{std::move(built.shape), std::move(built.notes)};
        };
        s.placeCopies = [](const PlaceCopies& record, const SmartObject& object, const std::map<UUID, ShapeRef>& shapes,
                           const std::function<Plane(const PlaneRef&)>& resolvePlane) {
            // Spots are worked out first, so a plane that cannot be resolved fails before any
            // script runs. No builder is passed, so copies falls back to SmartObjects::body, which
            // runs the object's script and regenerates its steps for each distinct set of rounded
            // values.
            return SmartObjects::copies(record, object, SmartObjects::spots(record.placement, shapes, resolvePlane));
        };
        return s;
    }();
    return services;
}

} // namespace TolvaCore
