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

constexpr HostLoop::Duration framingLook = std::chrono::milliseconds(30);

std::string lowered(std::string text) {
    std::ranges::transform(text, text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// The extension of a file name, without the dot; empty without one.
std::string extensionOf(const std::string& fileName) {
    const auto dot = fileName.rfind('.');
    return dot == std::string::npos ? std::string() : fileName.substr(dot + 1);
}

// A colour read from a file may lie outside 0 to 1; body colours may not.
TolvaKernel::Vec3f clamped(TolvaKernel::Vec3f c) {
    auto unit = [](float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); };
    return {unit(c.x), unit(c.y), unit(c.z)};
}

} // namespace

void Editor::placeSVG(const TolvaCore::SVGDrawing& drawing, double width) {
    const auto entities = drawing.placed(width, {0, 0});
    if (!mode->sketchID()) {
        auto plane = TolvaCore::PlaneRef::standard(TolvaCore::StandardPlane::xy);
        if (const auto face = firstSelectedFace()) {
            const auto* body = result->body(face->body);
            if (body && body->shape && body->shape->plane(face->index))
                plane = TolvaCore::PlaneRef::face(face->body, face->index);
        } else if (!selection->empty() && selection->begin()->is<Pick::OriginPlane>()) {
            plane = TolvaCore::PlaneRef::standard(selection->begin()->get<Pick::OriginPlane>().plane);
        }
        UUID sketch;
        updateProject([&](Project& p) { sketch = p.append(TolvaCore::Sketch{plane, {}}); });
        enterSketch(sketch);
    }
    addSketchEntities(entities);
    if (tool.get() != SketchTool::select) tool = SketchTool::select;
    Selection placed;
    for (const auto& entity : entities) placed.insert(Pick::sketchEntity(entity.id));
    selection = placed;
}

void Editor::readSVG(std::vector<uint8_t> data, std::shared_ptr<const TolvaKernel::Cancellation> stop,
                     std::function<void(SVGOutcome)> done) {
    readAway<TolvaCore::SVGDrawing>(
        host_, [data = std::move(data)] { return TolvaCore::SVGDrawing::fromData(data); }, std::move(stop),
        [done = std::move(done)](ReadOutcome<TolvaCore::SVGDrawing> read) {
            // A throw that said nothing leaves a drawing that cannot be read.
            if (read.failure && read.failure->empty())
                read.failure = TolvaCore::SVGDrawing::Failure(TolvaCore::SVGDrawing::Failure::Kind::unreadable).what();
            done({std::move(read.result), std::move(read.failure)});
        });
}

std::function<void()> readMap(Editor& editor, const std::string& fileName, const std::vector<uint8_t>& data) {
    // The commands read the raster through the shared cache: decoded here, it is there for them.
    if (lowered(extensionOf(fileName)) != "svg") {
        try {
            TolvaCore::MapRasterCache::shared().raster(fileName, data);
        } catch (const TolvaKernel::Cancelled&) {
            throw;
        } catch (const std::exception&) {
            // The map command reports what is wrong with the file.
        }
    }
    return [&editor, fileName, data] { editor.importMap(fileName, data); };
}

void Editor::importMap(const std::string& fileName, const std::vector<uint8_t>& data) {
    if (command.get() && command.get()->kind == Command::Kind::map) {
        const std::string attachment = project->attachmentName(fileName);
        command.modify([&](std::optional<Command>& open) { open->attachment = CommandAttachment{attachment, data}; });
        host_.commands.loadMapRaster(*this, lowered(extensionOf(fileName)) == "svg", attachment, fileName, data);
    } else {
        host_.commands.beginMapImport(*this, data, fileName);
    }
}

void Editor::runScriptFile(const std::string& script, bool adding) {
    Project built = TolvaCore::ScriptRunner::run(script, &project.get(), adding);
    if (command.get()) cancelCommand();
    if (mode->sketchID()) leaveSketch();
    selection = Selection{};
    hover = std::nullopt;
    setProject(std::move(built));
    if (const auto feature = selectedFeature.get(); feature && !(*project)[*feature]) selectedFeature = std::nullopt;
    regenerate();
}

void Editor::importMesh(const std::vector<uint8_t>& data, const std::string& baseName, const std::string& extension) {
    const std::string ext = lowered(extension);
    if (ext == "step" || ext == "stp") return importStep(data, baseName, extension);
    const auto triangles = TolvaCore::MeshFile::triangles(data, extension);
    if (mode->sketchID()) leaveSketch();
    UUID feature;
    updateProject([&](Project& p) {
        feature = p.append(TolvaCore::MeshImport::make(baseName, triangles), baseName);
        if (auto info = p.bodies.find(feature); info != p.bodies.end()) info->second.name = baseName;
    });
    showImported(feature);
}

void Editor::importStep(const std::vector<uint8_t>& data, const std::string& baseName, const std::string& extension) {
    const auto solids = TolvaKernel::Kernel::importSTEP(data);
    if (mode->sketchID()) leaveSketch();
    UUID feature;
    updateProject([&](Project& p) {
        const std::string attachment = p.attachmentName(baseName + "." + lowered(extension));
        p.attachments[attachment] = data;
        feature = p.append(TolvaCore::StepImport{baseName, attachment}, baseName);
        if (solids.empty()) return;
        if (auto info = p.bodies.find(feature); info != p.bodies.end()) {
            info->second.name = solids[0].name.empty() ? baseName : solids[0].name;
            if (solids[0].color) info->second.color = clamped(*solids[0].color);
        }
        const auto& palette = TolvaCore::BodyInfo::palette();
        for (size_t i = 1; i < solids.size(); ++i) {
            const auto& solid = solids[i];
            TolvaCore::BodyInfo info;
            info.name = solid.name.empty() ? baseName + " " + std::to_string(i + 1) : solid.name;
            info.color = solid.color ? clamped(*solid.color) : palette[(p.bodies.size() + i) % palette.size()];
            p.bodies[TolvaCore::StepImport::partID(int(i), feature)] = info;
        }
    });
    showImported(feature);
}

void Editor::showImported(const UUID& feature) {
    selectedFeature = feature;
    regenerate();
    afterRegeneration(framingLook, [this] { zoomToFit(true); });
}

} // namespace Quarvel
