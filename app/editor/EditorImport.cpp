// Drawings, maps, scripts, meshes and STEP files brought into the project.
#include <algorithm>
#include <cmath>

#include "app/editor/Editor.h"
#include "app/editor/EditorReading.h"
#include "core/document/MeshImport.h"
#include "core/document/StepImport.h"
#include "core/exchange/MeshFile.h"
#include "core/maps/MapRasterCache.h"
#include "core/script/ScriptRunner.h"
#include "kernel/core/Kernel.h"

namespace Quarvel {

using TolvaCore::Project;

namespace {

// Brings files into the project. Maps, meshes and STEP files are read first, and the reader
// returns a function that applies the change to the editor, so a file that fails to parse leaves
// the project as it was. Scripts run as a job on host_.regen and post their result to the loop,
// where it counts only while scriptTask_ still names that run. Meshes and STEP files end in
// addImport, which adds the feature, regenerates and then frames the bodies.
constexpr HostLoop::Duration framingLook = std::chrono::milliseconds(30);

// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// plain char above 127 may have.
std::string lowered(std::string text) {
    std::ranges::transform(text, text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// The extension of a file name, without the dot; empty without one.
std::string extensionOf(const std::string& fileName) {
    // The last dot counts: "plan.v2.SVG" gives "SVG", and a name that ends in a dot gives an empty
    // extension.
    const auto dot = fileName.rfind('.');
    return dot == std::string::npos ? std::string() : fileName.substr(dot + 1);
}

// A colour read from a file may lie outside 0 to 1; body colours may not.
TolvaKernel::Vec3f clamped(TolvaKernel::Vec3f c) {
    // NaN is tested first because std::clamp would hand it back unchanged. Otherwise 1.3 becomes 1
    // and -0.2 becomes 0.
    auto unit = [](float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); };
    return {unit(c.x), unit(c.y), unit(c.z)};
}

} // namespace

// Adds the drawing to the open sketch, or starts a sketch for it: on the selected flat face, else
// on the selected origin plane, else on the xy plane.
void Editor::placeSVG(const TolvaCore::SVGDrawing& drawing, double width) {
    const auto entities = drawing.placed(width, {0, 0});
    if (!mode->sketchID()) {
        auto plane = TolvaCore::PlaneRef::standard(TolvaCore::StandardPlane::xy);
        if (const auto face = firstSelectedFace()) {
            const auto* body = result->body(face->body);
            // A selected face that is curved, or whose body has no shape, leaves the default xy
            // plane in place.
            if (body && body->shape && body->shape->plane(face->index))
                plane = TolvaCore::PlaneRef::face(face->body, face->index);
        } else if (!selection->empty() && selection->begin()->is<Pick::OriginPlane>()) {
            plane = TolvaCore::PlaneRef::standard(selection->begin()->get<Pick::OriginPlane>().plane);
        }
        // The sketch has to be open before the entities are added, since they go into the sketch
        // being edited.
        newSketch(plane);
    }
    addSketchEntities(entities);
    if (tool.get() != SketchTool::select) tool = SketchTool::select;
    Selection placed;
    for (const auto& entity : entities) placed.insert(Pick::sketchEntity(entity.id));
    selection = placed;
}

// The returned function copies the name and the bytes but only refers to the editor, so it must
// run while the editor is alive.
std::function<void()> readMap(Editor& editor, const std::string& fileName, const std::vector<uint8_t>& data) {
    // The commands read the raster through the shared cache: decoded here, it is there for them.
    if (lowered(extensionOf(fileName)) != "svg") {
        try {
            TolvaCore::MapRasterCache::shared().raster(fileName, data);
        } catch (const TolvaKernel::Cancelled&) {
            // Handled ahead of the general case so that a cancelled read ends here instead of
            // passing for a bad file.
            throw;
        } catch (const std::exception&) {
            // The map command reports what is wrong with the file.
        }
    }
    return [&editor, fileName, data] { editor.importMap(fileName, data); };
}

void Editor::importMap(const std::string& fileName, const std::vector<uint8_t>& data) {
    // An open map command gets the new file as its attachment and keeps running; without one, a
    // new map import begins.
    if (command.get() && command.get()->kind == Command::Kind::map) {
        const std::string attachment = project->attachmentName(fileName);
        command.modify([&](std::optional<Command>& open) { open->attachment = CommandAttachment{attachment, data}; });
        host_.commands.loadMapRaster(*this, lowered(extensionOf(fileName)) == "svg", attachment, fileName, data);
    } else {
        host_.commands.beginMapImport(*this, data, fileName);
    }
}

// Runs the script against a copy of the project taken now, so later edits do not reach the job.
// Any earlier run is stopped first and its callback told, before this one takes its place.
void Editor::runScriptFile(const std::string& script, bool adding, std::function<void(ScriptRunEnd)> ended) {
    stopScriptRun();
    auto task = std::make_shared<ScriptTask>();
    task->ended = std::move(ended);
    // The pointer doubles as the identity of the run: endScriptRun compares it to tell a current
    // result from a stale one.
    scriptTask_ = task;
    HostLoop& loop = host_.loop;
    host_.regen.run([self = shared_from_this(), &loop, task, script, adding, previous = project.get()] {
        std::optional<Project> built;
        std::optional<TolvaCore::ScriptError> error;
        try {
            const TolvaKernel::CancellationScope scope(&task->stop);
            built = TolvaCore::ScriptRunner::run(script, &previous, adding);
        } catch (const TolvaKernel::Cancelled& e) {
            // stopScriptRun has already called ended for this task. A cancellation that did not
            // come from the task's own stop is reported as an error instead.
            if (task->stop.cancelled()) return; // dropped: nobody waits for it
            error = TolvaCore::ScriptError(1, e.what());
        } catch (const TolvaCore::ScriptError& e) {
            error = e;
        } catch (const std::exception& e) {
            error = TolvaCore::ScriptError(1, e.what());
        }
        // The job itself changes nothing in the editor; the outcome is applied on the loop.
        loop.post(
            [self = std::move(self), task = std::move(task), built = std::move(built),
             error = std::move(error)]() mutable { self->endScriptRun(task, std::move(built), std::move(error)); });
    });
}

void Editor::stopScriptRun() {
    // The member is emptied before ended is called, so a callback that starts or stops a script
    // finds no run in progress.
    const auto task = std::exchange(scriptTask_, nullptr);
    if (!task) return;
    task->stop.cancel();
    task->ended(ScriptRunEnd{std::nullopt, true});
}

void Editor::endScriptRun(const std::shared_ptr<ScriptTask>& task, std::optional<Project> built,
                          std::optional<TolvaCore::ScriptError> error) {
    // A run may be stopped or replaced after it has posted its result. Its callback was called
    // then, so the late result is dropped.
    if (scriptTask_ != task) return;
    scriptTask_ = nullptr;
    if (built) {
        // The command, the sketch, the selection and the hover all belong to the old project, so
        // they are closed or cleared before it is replaced.
        if (command.get()) cancelCommand();
        if (mode->sketchID()) leaveSketch();
        selection = Selection{};
        hover = std::nullopt;
        setProject(std::move(*built));
        // The selected feature survives only if the new project has one with the same id.
        if (const auto feature = selectedFeature.get(); feature && !(*project)[*feature])
            selectedFeature = std::nullopt;
        regenerate();
    }
    task->ended(ScriptRunEnd{std::move(error)});
}

// Parses the file at once and throws on bad data before the editor is touched. The returned
// function makes the change and must not outlive the editor.
std::function<void()> readMesh(Editor& editor, const std::vector<uint8_t>& data, const std::string& baseName,
                               const std::string& extension) {
    const std::string ext = lowered(extension);
    if (ext != "step" && ext != "stp") {
        // The record shares its triangles: the change and the project's copies never copy them.
        TolvaCore::MeshImport mesh =
            TolvaCore::MeshImport::make(baseName, TolvaCore::MeshFile::triangles(data, extension));
        return [&editor, mesh = std::move(mesh), baseName] {
            editor.addImport([&](Project& p) {
                const UUID feature = p.append(mesh, baseName);
                if (auto info = p.bodies.find(feature); info != p.bodies.end()) info->second.name = baseName;
                return feature;
            });
        };
    }
    // Read here for the solids' names and colours, and to refuse a file that holds none; the
    // file's own bytes are what the project keeps.
    auto solids =
        std::make_shared<const std::vector<TolvaKernel::Kernel::ImportedSolid>>(TolvaKernel::Kernel::importSTEP(data));
    return [&editor, solids, data, baseName, ext] {
        editor.addImport([&](Project& p) {
            const std::string attachment = p.attachmentName(baseName + "." + ext);
            p.attachments[attachment] = data;
            const UUID feature = p.append(TolvaCore::StepImport{baseName, attachment}, baseName);
            if (solids->empty()) return feature;
            const auto& first = solids->front();
            // The first solid is the body that carries the feature's own id; the others get ids
            // derived from the feature and their index.
            if (auto info = p.bodies.find(feature); info != p.bodies.end()) {
                info->second.name = first.name.empty() ? baseName : first.name;
                if (first.color) info->second.color = clamped(*first.color);
            }
            const auto& palette = TolvaCore::BodyInfo::palette();
            for (size_t i = 1; i < solids->size(); ++i) {
                const auto& solid = (*solids)[i];
                TolvaCore::BodyInfo info;
                // Unnamed solids are numbered from their place in the file: for "bracket", the one
                // at index 1 becomes "bracket 2".
                info.name = solid.name.empty() ? baseName + " " + std::to_string(i + 1) : solid.name;
                // The modulo wraps round the palette, so any number of bodies finds a colour: with
                // 3 bodies listed and i = 1 the index is 4, which in a palette of four is entry 0.
                info.color = solid.color ? clamped(*solid.color) : palette[(p.bodies.size() + i) % palette.size()];
                p.bodies[TolvaCore::StepImport::partID(int(i), feature)] = info;
            }
            return feature;
        });
    };
}

void Editor::importMesh(const std::vector<uint8_t>& data, const std::string& baseName, const std::string& extension) {
    readMesh(*this, data, baseName, extension)();
}

// The callback must return the id of the feature it added, which then becomes the selected one.
// All its changes go through one updateProject call.
void Editor::addImport(const std::function<UUID(Project&)>& add) {
    if (mode->sketchID()) leaveSketch();
    UUID feature;
    updateProject([&](Project& p) { feature = add(p); });
    selectedFeature = feature;
    regenerate();
    // Framing waits for the regeneration because zoomToFit reads the bodies' shapes, and the new
    // body has none until then.
    afterRegeneration(framingLook, [this] { zoomToFit(true); });
}

} // namespace Quarvel
