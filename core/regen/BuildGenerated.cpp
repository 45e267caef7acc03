// Branches of the feature builder whose geometry other subsystems make: surface finishes, placed
// copies, data, function, map and flow-line bodies, brim ears and gear systems.
#include "core/regen/BuilderInternal.h"
#include "kernel/modelling/Booleans.h"

namespace TolvaCore::Regen {

using namespace TolvaKernel;

namespace {
constexpr double maxCornerAngle = 180;

// A step's finish faces, checked against the body.
void checkFinishFaces(const std::vector<int64_t>& faces, const Shape& shape, const char* tail) {
    // A shape with 6 faces accepts 0 to 5. An empty list passes, which the waves rely on because
    // it stands for the whole body there.
    for (int64_t f : faces)
        if (f < 0 || f >= shape.faceCount()) failMissingFace(f, tail);
}

// Either bakes the finish through the regenerator or only records it for the body, leaving the
// geometry alone. The two face lists may differ: the first is what gets recorded, the second is
// used for baking only.
FeatureStatus recordOrBake(const Step& step, const UUID& body, const Shape& shape, const std::vector<int64_t>& faces,
                           const std::vector<int64_t>& bakeFaces, SurfaceFinish finish, bool bake) {
    if (bake) {
        auto notes = Regenerator::bakeFinish(shape, body, bakeFaces, finish, step.state, step.services);
        return notes ? FeatureStatus::warning(*notes) : FeatureStatus::ok();
    }
    std::vector<Regenerator::FinishRecord> records;
    // The earlier list is copied, extended and stored again, so finishes from previous steps stay
    // ahead of this one.
    if (const auto* earlier = step.state.finishes.lookup(body)) records = *earlier;
    // The faces are recorded together with anchors taken from the shape as it stands at this step.
    records.push_back({step.id, std::move(finish), Regenerator::faceAnchors(faces, shape, body)});
    step.state.finishes.set(body, std::move(records));
    return FeatureStatus::ok();
}

} // namespace

// A missing body and an empty selection give the same warning instead of a failure, and nothing is
// recorded.
FeatureStatus buildTexture(const Step& step, const SurfaceTexture& texture) {
    ShapeRef shape = texture.body ? step.state.shape(*texture.body) : nullptr;
    if (!shape || texture.faces.empty()) return FeatureStatus::warning("Click the faces to texture.");
    checkFinishFaces(texture.faces, *shape, " Edit the texture and pick it again.");
    requireFinite({texture.depth, texture.scale, texture.rotation, texture.margin});
    // A texture with a depth of 0 is not baked even when real geometry is asked for; it takes the
    // recording path instead.
    const bool bake = texture.realGeometry && texture.depth != 0;
    FeatureStatus status =
        recordOrBake(step, *texture.body, *shape, texture.faces, texture.faces, SurfaceFinish{texture}, bake);
    // This comes after the recording on purpose of order: a texture without depth is still stored
    // in the finishes, and the warning replaces the status from that call.
    if (texture.depth == 0) return FeatureStatus::warning("Give the texture a depth.");
    return status;
}

FeatureStatus buildWaves(const Step& step, const SurfaceWaves& waves) {
    ShapeRef shape = waves.body ? step.state.shape(*waves.body) : nullptr;
    if (!shape) return FeatureStatus::warning("Click the body for the waves.");
    if (waves.drops.empty()) return FeatureStatus::warning("Click where the drops fall.");
    checkFinishFaces(waves.faces, *shape, " Edit the waves and pick it again.");
    requireFinite({waves.amplitude, waves.wavelength, waves.decay, waves.phase, waves.margin});
    for (const Vec3& d : waves.drops) requireFinite(d);
    std::vector<int64_t> bakeFaces = waves.faces;
    // No selected faces means the whole body. Baking needs the faces spelled out, so a 6-face body
    // gives 0 to 5, while the recorded finish keeps the empty list.
    if (bakeFaces.empty())
        for (int f = 0; f < shape->faceCount(); ++f) bakeFaces.push_back(f);
    return recordOrBake(step, *waves.body, *shape, waves.faces, bakeFaces, SurfaceFinish{waves}, waves.realGeometry);
}

FeatureStatus buildPlaceCopies(const Step& step, const PlaceCopies& record) {
    // The copies refer to the object by id only, so it is looked up again on each build, and a
    // missing one fails the step.
    auto object = step.project.object(record.object);
    if (!object) throw Failure("The smart object of these copies is gone.");
    const State& state = step.state;
    // The service gets a callback for finding planes, so it can ask for those it needs without
    // knowing the state. The callback holds the state by reference and is valid only during this
    // step.
    ShapeRef shape = step.services.placeCopies(record, *object, state.shapes.toMap(),
                                               [&state](const PlaneRef& ref) { return sketchPlane(ref, state); });
    combine(shape, record.mode, record.target, std::nullopt, step.id, step.state);
    return FeatureStatus::ok();
}

FeatureStatus buildData(const Step& step, const DataBody& record) {
    // Inputs are gathered first: the attached file, the plane, then the checks on the numbers. The
    // state is not changed until the service has returned a shape.
    const SharedBytes& file = attachment(step, record.file, "The table");
    const Plane plane = sketchPlane(record.plane, step.state);
    requireFinite({record.cell, record.gap, record.height, record.base, record.diameter});
    requireFinite(record.position);
    ShapeRef shape = step.services.dataBody(record, file, plane);
    combine(shape, record.mode, record.target, std::nullopt, step.id, step.state);
    return FeatureStatus::ok();
}

FeatureStatus buildBrimEars(const Step& step, const BrimEars& ears) {
    ShapeRef shape = ears.body ? step.state.shape(*ears.body) : nullptr;
    if (!shape) return FeatureStatus::warning("Click the body to give ears.");
    requireFinite({ears.diameter, ears.thickness});
    const auto corners = step.services.sharpCorners(*shape, ears.sharperThan);
    // Leaving here keeps the body unchanged and also means that the fusion of disks below has at
    // least one disk.
    if (corners.empty()) {
        // The rounded angle, held between 0 and 180, is for the message only; the corner search
        // above used the value as entered.
        const auto angle =
            boundedInt(ears.sharperThan, 0, int64_t(maxCornerAngle), RoundingRule::toNearestOrAwayFromZero);
        return FeatureStatus::warning("This body has no corners sharper than " + std::to_string(angle) +
                                      "° on the bed.");
    }
    // The ears sit at the lowest point of the body's bounding box: for a body reaching from z = 2
    // to z = 30 they are placed at 2.
    const double height = shape->bounds().min.z;
    std::vector<ShapeRef> disks;
    for (Vec2 c : corners) disks.push_back(brimEar(c, ears, height));
    // The disks are fused with each other first, so the body itself goes through a single boolean.
    step.state.shapes.set(*ears.body, Kernel::boolean(*shape, *Kernel::fuseAll(disks), BooleanOp::fuse));
    return FeatureStatus::ok();
}

FeatureStatus buildFunction(const Step& step, const FunctionBody& record) {
    const Plane plane = sketchPlane(record.plane, step.state);
    ShapeRef face = faceShape(record.plane, step.state);
    requireFinite({record.width, record.height});
    requireFinite(record.position);
    ShapeRef shape = step.services.functionBody(record, plane, face);
    combine(shape, record.mode, record.target, std::nullopt, step.id, step.state);
    // The warning follows the combining, so the surface is already in place when the user is told
    // about it.
    if (record.body.is<SurfaceBodyMode::Surface>())
        return FeatureStatus::warning(
            "A surface has no volume and cannot be printed. Use it to cut, or give it a thickness.");
    return FeatureStatus::ok();
}

FeatureStatus buildMap(const Step& step, const MapImport& record) {
    ShapeRef profile;
    // The outline comes either from a picked profile or from the face the map's plane lies on.
    // With any other outline the profile stays null and is passed on that way.
    if (auto* p = std::get_if<MapImport::Outline::Profile>(&record.shape.value)) {
        requireFinite(p->profile.point);
        profile = pickedProfileFace({p->profile}, step.project, step.state).face;
    } else if (record.shape.is<MapImport::Outline::Face>()) {
        profile = faceShape(record.plane, step.state);
    }
    // The map builder tells a missing file; one the package holds but could not read is told here.
    std::visit(
        [&](const auto& source) {
            // The requires test is settled at compile time for each source type, so sources
            // without a name skip the file check.
            if constexpr (requires { source.name; }) requireReadable(step, source.name, "The map file");
        },
        record.source.value);
    const Plane plane = sketchPlane(record.plane, step.state);
    requireFinite(record.position);
    auto out = step.services.mapBody(record, step.project.attachments, plane, profile);
    combine(out.shape, record.mode, record.target, std::nullopt, step.id, step.state);
    // The shape is already combined by now, so notes change only the reported status and not the
    // geometry.
    return notesStatus(out.notes);
}

FeatureStatus buildFlowLines(const Step& step, const FlowLines& record) {
    const Plane plane = sketchPlane(record.plane, step.state);
    requireFinite({record.height, record.phase, record.lineWidth, record.thickness, record.rimBottom, record.rimTop,
                   record.detail});
    requireFinite(record.position);
    // The service returns notes along with the shape, and these become the status once the shape
    // has been combined.
    auto out = step.services.flowLines(record, plane);
    combine(out.shape, record.mode, record.target, std::nullopt, step.id, step.state);
    return notesStatus(out.notes);
}

FeatureStatus buildGearSystem(const Step& step, const GearSystem& record) {
    // A layout stored in the record is used as it is; the solver runs only when there is none.
    const GearLayout layout = record.layout ? *record.layout : step.services.solveGears(record);
    // Stored ahead of the plane and number checks, so the layout is in the state even if one of
    // them throws.
    step.state.gearLayouts.set(step.id, layout);
    const Plane plane = sketchPlane(record.plane, step.state);
    requireFinite({record.module, record.pressureAngle, record.width, record.layerGap});
    auto out = step.services.gearBodies(record, layout, plane, step.project.fitSettings());
    for (size_t n = 0; n < out.bodies.size(); ++n) {
        // One step makes several bodies here, so each gets an id derived from its position and the
        // step's id. The order of the returned bodies therefore decides which id a part receives.
        const UUID id = GearSystem::partID(int(n), step.id);
        step.state.order.append(id);
        step.state.shapes.set(id, out.bodies[n].shape);
        step.state.partInfo.set(id, {out.bodies[n].name, out.bodies[n].color, false, std::nullopt});
    }
    std::vector<std::string> messages;
    // Only a stored layout is examined for problems, since it was not solved from the current
    // record in this build. Problems are listed ahead of the builder's notes.
    if (record.layout) messages = step.services.gearProblems(*record.layout, record);
    messages.insert(messages.end(), out.notes.begin(), out.notes.end());
    return notesStatus(messages);
}

} // namespace TolvaCore::Regen
