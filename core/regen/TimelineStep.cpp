// One timeline step: suppression, anchors, the builder and the status it leaves.
#include "core/regen/Anchors.h"
#include "core/regen/BuilderInternal.h"
#include "kernel/core/KernelError.h"
#include "kernel/core/Parallel.h"

namespace TolvaCore {

using namespace TolvaKernel;

// Null stands both for a body without an entry and for an entry that holds a null shape; a caller
// cannot tell the two apart and has to test the result before using it.
TolvaKernel::ShapeRef Regenerator::State::shape(const UUID& body) const {
    const TolvaKernel::ShapeRef* shape = shapes.lookup(body);
    return shape ? *shape : nullptr;
}

// Looks for two known fragments anywhere in the kernel's text and swaps the whole text for one
// sentence with advice. Text without either fragment goes to the user word for word. apply() sends
// only KernelError messages through here.
std::string Regenerator::kernelMessage(const std::string& text) {
    if (text.find("command not done") != std::string::npos || text.find("StdFail_NotDone") != std::string::npos)
        return "This shape could not be built with these inputs. Try other sizes, or check that the pieces do not cut "
               "through themselves.";
    return text;
}

// The result can be shorter than `faces`, since indices out of range and faces without measurable
// properties are skipped. With faces {2, 99, 4} on a six-face shape there are at most two anchors,
// so do not match anchors to indices by position; the stored `f` says which face each one
// measures.
std::vector<Anchor> Regenerator::faceAnchors(const std::vector<int64_t>& faces, const Shape& shape, const UUID& body) {
    std::vector<Anchor> anchors;
    for (int64_t f : faces) {
        // The range is checked on the 64-bit value, before the cast to int below could cut a large
        // index down to a valid-looking one.
        if (f < 0 || f >= shape.faceCount()) continue;
        if (auto props = shape.propsOfFace(int(f)))
            anchors.push_back({Anchor::Kind::face, body, f, props->centre, props->normal, props->area});
    }
    return anchors;
}

std::optional<std::string> Regenerator::bakeFinish(const Shape& shape, const UUID& body,
                                                   const std::vector<int64_t>& faces, const SurfaceFinish& finish,
                                                   State& state, const RegenServices& services) {
    auto baked = services.bakeFinish(shape, faces, finish);
    // The baked shape replaces the body's entry before the notes are looked at, so a bake with
    // notes still takes effect. If the service throws, this line is not reached and the entry
    // stays as it was.
    state.shapes.set(body, baked.shape);
    if (baked.notes.empty()) return std::nullopt;
    return Regen::notesStatus(baked.notes).message();
}

namespace {

// A body this step made or changed whose boolean the kernel could only mend, or hand out with
// flaws, is said on the step: such a result never passes as sound.
FeatureStatus degradedWarning(FeatureStatus status, const Anchors::Shapes& before, const Anchors::Shapes& after) {
    // Relies on the order of ResultRank: std::max keeps the worst only while sound is the lowest
    // value and worse results rank higher.
    TolvaKernel::ResultRank worst = TolvaKernel::ResultRank::sound;
    after.forEachChange(before, [&](const auto& entry) {
        const auto& [id, shape] = entry;
        // A body counts when it is new or its entry holds another ShapeRef than before the step. A
        // flaw from an earlier step is therefore not repeated on later steps that leave the body
        // alone, and entries with a null shape are skipped.
        const ShapeRef* old = before.lookup(id);
        if (shape && (!old || *old != shape)) worst = std::max(worst, shape->rank());
    });
    // A builder may also return a failed status instead of throwing; that message stays, as a
    // warning in its place would hide the failure.
    if (worst == TolvaKernel::ResultRank::sound || status.is<FeatureStatus::Failed>()) return status;
    std::string message = worst == TolvaKernel::ResultRank::mended
                              ? "The kernel had to repair the result of this step; check its shape."
                              : "The result of this step may be flawed: its solids could not be joined cleanly. "
                                "Check it before printing.";
    // A warning from the builder comes first and the kernel's sentence follows after a space, so
    // neither is lost.
    if (const auto* warning = std::get_if<FeatureStatus::Warning>(&status.value))
        message = warning->message + " " + message;
    return FeatureStatus::warning(std::move(message));
}

} // namespace

// The order matters: references are resolved and measured against the bodies as the earlier steps
// left them, then the builder changes those bodies, and the status is stored last.
void Regenerator::apply(const Feature& feature, const Project& project, State& state, const RegenServices& services) {
    // Nothing but the status is written, so later steps find the bodies as if this step were not
    // in the timeline.
    if (feature.suppressed) {
        state.status.set(feature.id, FeatureStatus::suppressed());
        return;
    }
    // `resolved` has an entry only where resolving changed the operation, so one left by an
    // earlier run on this state must go before the test below decides anew.
    state.resolved.erase(feature.id);
    FeatureOperation operation = feature.operation;
    if (feature.anchors && !feature.anchors->empty()) {
        // Works on a local copy: the project's feature keeps its stored references, and the
        // corrected operation reaches callers through `state.resolved`.
        FeatureOperation resolved = Anchors::resolve(operation, *feature.anchors, state.shapes);
        if (!(resolved == operation)) {
            state.resolved.set(feature.id, resolved);
            operation = std::move(resolved);
        }
    }
    // Measured on the operation after resolving and before the build, because the build may
    // replace the very shapes whose faces and edges are referenced.
    if (!Anchors::references(operation).empty())
        state.anchors.set(feature.id, Anchors::measure(operation, state.shapes));

    // A failing step leaves every body as it found them; only the deliberate early records
    // (sketch plane, gear layout, bed fillet, a mesh import's place in the order) stay.
    const auto shapesBefore = state.shapes;
    // Both lists share their entries when copied, which keeps these snapshots cheap enough to take
    // on each step that is not suppressed.
    const auto orderBefore = state.order;
    // Called from the handlers below. If the cancellation check throws, the bodies are not put
    // back and no status is stored; evaluate() caches a state only after apply() returns, so the
    // half-built one is dropped.
    auto fail = [&](std::string message) {
        // A step stopped by a cancellation did not fail: the run stops (a kernel call reports
        // its cancellation as a failure of its own).
        TolvaKernel::checkCancelled();
        state.shapes = shapesBefore;
        // A mesh import that fails may leave an id in the order without a shape;
        // Regenerator::addBodies() passes over such ids.
        if (!operation.is<MeshImport>()) state.order = orderBefore;
        state.status.set(feature.id, FeatureStatus::failed(std::move(message)));
    };
    try {
        // The builder gets `state` itself and changes it in place, which is why the snapshots
        // above are needed for a failure halfway through.
        FeatureStatus status = Regen::build({feature.id, project, state, services}, operation);
        state.status.set(feature.id, degradedWarning(std::move(status), shapesBefore, state.shapes));
    } catch (const KernelError& error) {
        // The specific types are caught ahead of std::exception, so that kernel text is translated
        // while a Failure, already a complete sentence, is shown unchanged.
        fail(kernelMessage(error.message));
    } catch (const Failure& error) {
        fail(error.message());
    } catch (const std::exception& error) {
        const std::string text = error.what();
        // An exception may carry no text, and an empty message would leave the step failed without
        // a reason.
        fail(text.empty() ? "This step could not be built." : text);
    } catch (...) {
        // Catches whatever is not a std::exception. A cancellation that lands in one of these
        // handlers does not become a status while its scope is still cancelled, since fail()
        // checks for it first.
        fail("This step could not be built.");
    }
}

namespace Regen {

// The case is picked at run time by std::visit, the builder at compile time by the record's type.
// Exceptions of the builders pass through to apply(), which turns them into statuses.
FeatureStatus build(const Step& step, const FeatureOperation& operation) {
    // One branch per case; fillet and chamfer share theirs.
    return std::visit(
        [&](const auto& record) -> FeatureStatus {
            using T = std::decay_t<decltype(record)>;
            // With `if constexpr` the branches for other types are discarded, so a builder has to
            // accept only its own record type.
            if constexpr (std::is_same_v<T, Sketch>)
                return buildSketch(step, record);
            else if constexpr (std::is_same_v<T, Extrude>)
                return buildExtrude(step, record);
            else if constexpr (std::is_same_v<T, Revolve>)
                return buildRevolve(step, record);
            else if constexpr (std::is_same_v<T, Primitive>)
                return buildPrimitive(step, record);
            else if constexpr (std::is_same_v<T, Fillet>)
                return buildEdgeTreatment(step, record, true);
            else if constexpr (std::is_same_v<T, Chamfer>)
                return buildEdgeTreatment(step, record, false);
            else if constexpr (std::is_same_v<T, Move>)
                return buildMove(step, record);
            else if constexpr (std::is_same_v<T, BodyPattern>)
                return buildPattern(step, record);
            else if constexpr (std::is_same_v<T, Scale>)
                return buildScale(step, record);
            else if constexpr (std::is_same_v<T, Combine>)
                return buildCombine(step, record);
            else if constexpr (std::is_same_v<T, Split>)
                return buildSplit(step, record);
            else if constexpr (std::is_same_v<T, Hole>)
                return buildHole(step, record);
            else if constexpr (std::is_same_v<T, Pipe>)
                return buildPipe(step, record);
            else if constexpr (std::is_same_v<T, Sweep>)
                return buildSweep(step, record);
            else if constexpr (std::is_same_v<T, Loft>)
                return buildLoft(step, record);
            else if constexpr (std::is_same_v<T, Rib>)
                return buildRib(step, record);
            else if constexpr (std::is_same_v<T, Emboss>)
                return buildEmboss(step, record);
            else if constexpr (std::is_same_v<T, Shell>)
                return buildShell(step, record);
            else if constexpr (std::is_same_v<T, Mirror>)
                return buildMirror(step, record);
            else if constexpr (std::is_same_v<T, ScrewThread>)
                return buildThread(step, record);
            else if constexpr (std::is_same_v<T, MeshImport>)
                return buildMeshImport(step, record);
            else if constexpr (std::is_same_v<T, StepImport>)
                return buildStepImport(step, record);
            else if constexpr (std::is_same_v<T, SurfaceTexture>)
                return buildTexture(step, record);
            else if constexpr (std::is_same_v<T, SurfaceWaves>)
                return buildWaves(step, record);
            else if constexpr (std::is_same_v<T, PlaceCopies>)
                return buildPlaceCopies(step, record);
            else if constexpr (std::is_same_v<T, DataBody>)
                return buildData(step, record);
            else if constexpr (std::is_same_v<T, BrimEars>)
                return buildBrimEars(step, record);
            else if constexpr (std::is_same_v<T, FunctionBody>)
                return buildFunction(step, record);
            else if constexpr (std::is_same_v<T, MapImport>)
                return buildMap(step, record);
            else if constexpr (std::is_same_v<T, FlowLines>)
                return buildFlowLines(step, record);
            else if constexpr (std::is_same_v<T, OffsetFaces>)
                return buildOffsetFaces(step, record);
            else {
                // The last branch takes what is left over; the assertion makes a new operation
                // type without a branch a compile error instead of passing it to the gear builder.
                static_assert(std::is_same_v<T, GearSystem>, "every operation has a branch");
                return buildGearSystem(step, record);
            }
        },
        operation.value);
}

} // namespace Regen

} // namespace TolvaCore
