/*
 * Runs the brim ears, texture and surface waves tools by opening a draft record from the selection
 * and then changing it one field at a time. The panel setters go through setDraftNumber and
 * setDraftField, which end in updateDraft, so the open command's draft is the state they share. A
 * click of the waves tool is turned into a body point by pointOnBody, worked into a copy of the
 * record by toggleWaveDrop and written back in one step. A separate search maps drops to the faces
 * of the body's mesh in the editor's current result.
 */
#include "app/features/FinishCommands.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "app/camera/ViewProjector.h"
#include "app/commands/CommandStarts.h"
#include "app/editor/Editor.h"
#include "app/features/FeaturesInternal.h"
#include "core/print/BrimEars.h"

namespace Quarvel {

using namespace TolvaCore;
using TolvaKernel::Vec2;
using TolvaKernel::Vec3;
using Kind = Command::Kind;
using Field = Command::Field;

namespace {

// A click this close (view points) to a drop takes it away.
constexpr double dropReach = 10;

constexpr int maxSeed = 9999;

} // namespace

// Takes the first selected body and ignores further ones, as the record holds a single body. With
// nothing selected the tool still opens, with the body left unset.
void startBrimEars(Editor& editor) {
    const auto bodies = selectedBodyIDs(editor);
    BrimEars ears;
    if (!bodies.empty()) ears.body = bodies.front();
    startTool(editor, Kind::brimEars, ears, "Brim Ears", Field::profiles);
}

// The first selected face decides the body, and faces selected on other bodies are passed over,
// because the record's face indices belong to one body only.
void startTexture(Editor& editor) {
    SurfaceTexture texture;
    if (const auto first = editor.firstSelectedFace()) {
        texture.body = first->body;
        for (const Pick& pick : editor.selection.get())
            if (pick.is<Pick::Face>() && pick.get<Pick::Face>().body == first->body)
                texture.faces.push_back(pick.get<Pick::Face>().index);
        // Sorted so that the stored list depends on which faces were selected, not on the order
        // they were clicked in.
        std::ranges::sort(texture.faces);
    }
    startTool(editor, Kind::texture, std::move(texture), "Texture", Field::bodies);
}

void startSurfaceWaves(Editor& editor) {
    startTool(editor, Kind::waves, SurfaceWaves{}, "Surface Waves", Field::profiles);
}

// The empty optional is spelled out because setDraftField deduces its value type from the field
// and the argument alike; a bare std::nullopt would not match the field's type.
void clearBrimEarsBody(Editor& editor) { setDraftField(editor, &BrimEars::body, std::optional<UUID>()); }
// The braces build a RowRange, which pulls a value to the nearer end instead of refusing it: 1
// becomes 2 and 60 becomes 50.
void setBrimEarsDiameter(Editor& editor, double value) { setDraftNumber(editor, &BrimEars::diameter, value, {2, 50}); }
void setBrimEarsThickness(Editor& editor, double value) {
    setDraftNumber(editor, &BrimEars::thickness, value, {0.1, 3});
}
void setBrimEarsSharperThan(Editor& editor, double value) {
    setDraftNumber(editor, &BrimEars::sharperThan, value, {10, 179});
}

void clearTextureFaces(Editor& editor) { setDraftField(editor, &SurfaceTexture::faces, std::vector<int64_t>()); }
void setTexturePattern(Editor& editor, TexturePattern pattern) {
    setDraftField(editor, &SurfaceTexture::pattern, pattern);
}
void setTextureDepth(Editor& editor, double value) { setDraftNumber(editor, &SurfaceTexture::depth, value, {-5, 5}); }
void setTextureScale(Editor& editor, double value) {
    setDraftNumber(editor, &SurfaceTexture::scale, value, {0.3, 200});
}
// Without a range any finite angle is stored as given, so 370 stays 370.
void setTextureRotation(Editor& editor, double degrees) { setDraftNumber(editor, &SurfaceTexture::rotation, degrees); }
void setTextureMargin(Editor& editor, double value) { setDraftNumber(editor, &SurfaceTexture::margin, value, {0, 50}); }
void newTextureSeed(Editor& editor) {
    // Static, so the generator is seeded once and later calls continue its sequence.
    static std::mt19937 draw{std::random_device{}()};
    setDraftField(editor, &SurfaceTexture::seed, std::uniform_int_distribution<int>(1, maxSeed)(draw));
}
void setTextureRealGeometry(Editor& editor, bool on) { setDraftField(editor, &SurfaceTexture::realGeometry, on); }

void clearWaveDrops(Editor& editor) { setDraftField(editor, &SurfaceWaves::drops, std::vector<Vec3>()); }
void setWaveAmplitude(Editor& editor, double value) {
    setDraftNumber(editor, &SurfaceWaves::amplitude, value, {-10, 10});
}
void setWaveWavelength(Editor& editor, double value) {
    setDraftNumber(editor, &SurfaceWaves::wavelength, value, {0.5, 500});
}
void setWaveDecay(Editor& editor, double value) { setDraftNumber(editor, &SurfaceWaves::decay, value, {0, 2000}); }
void setWavePhase(Editor& editor, double degrees) { setDraftNumber(editor, &SurfaceWaves::phase, degrees); }
void setWaveMargin(Editor& editor, double value) { setDraftNumber(editor, &SurfaceWaves::margin, value, {0, 50}); }
void setWaveRealGeometry(Editor& editor, bool on) { setDraftField(editor, &SurfaceWaves::realGeometry, on); }
void changeSurfaceWaves(Editor& editor, const std::function<void(SurfaceWaves&)>& change) {
    updateDraft<SurfaceWaves>(editor, change);
}

// Works in two steps: the pick tells which face is under the pointer, then a ray through the same
// view point is cast at that body's mesh to find where in space it lands. Either step can come up
// empty, as can a body without a mesh.
std::optional<BodyHit> pointOnBody(const Editor& editor, Vec2 at) {
    const auto pick = editor.pick(at, editor.result, true);
    if (!pick || !pick->is<Pick::Face>()) return std::nullopt;
    const auto face = pick->get<Pick::Face>();
    const BodyResult* body = editor.result->body(face.body);
    if (!body || !body->mesh) return std::nullopt;
    const Ray ray = editor.camera->ray(at, editor.viewSize);
    const auto hit = editor.meshHit(body->mesh, ray);
    if (!hit) return std::nullopt;
    return BodyHit{face.body, face.index, ray.origin + ray.direction * hit->distance};
}

// The new state is built on a copy of the record, so the drops, faces and body change together in
// a single draft update. A click that misses the bodies changes nothing.
void toggleWaveDrop(Editor& editor, Vec2 at) {
    const auto& open = editor.command.get();
    const SurfaceWaves* waves = open ? draftAs<SurfaceWaves>(*open) : nullptr;
    if (!waves) return;
    const auto hit = pointOnBody(editor, at);
    if (!hit) return;
    SurfaceWaves changed = *waves;
    if (changed.body == hit->body) {
        const ViewProjector project(editor.camera, editor.viewSize);
        // Nearness is judged on the screen, so the reach covers less of the body the further one
        // zooms in. A drop that has no projection is skipped, and the first match in list order is
        // taken: 9.9 points away counts, exactly 10 does not.
        const auto near = std::ranges::find_if(changed.drops, [&](const Vec3& drop) {
            const auto v = project(drop);
            return v && TolvaKernel::distance(*v, at) < dropReach;
        });
        if (near != changed.drops.end()) {
            changed.drops.erase(near);
        } else {
            changed.drops.push_back(hit->point);
            // An empty face list is left empty; only a list that already names faces gains the
            // clicked one, and no face enters twice.
            if (!changed.faces.empty() && std::ranges::find(changed.faces, hit->face) == changed.faces.end())
                changed.faces.push_back(hit->face);
        }
    } else {
        // Drops and face indices of the former body mean nothing on another one, so both lists are
        // replaced together with the body.
        changed.body = hit->body;
        changed.drops = {hit->point};
        if (!changed.faces.empty()) changed.faces = {hit->face};
    }
    changeSurfaceWaves(editor, [&](SurfaceWaves& w) { w = changed; });
}

std::vector<int64_t> facesUnderWaveDrops(const Editor& editor, const std::vector<Vec3>& drops,
                                         const std::optional<UUID>& body) {
    std::vector<int64_t> faces;
    const BodyResult* found = body ? editor.result->body(*body) : nullptr;
    if (!found || !found->mesh) return faces;
    const TolvaKernel::Mesh& mesh = *found->mesh;
    const size_t triangles = mesh.indices.size() / 3;
    // Without triangles there is no nearest one, and index 0 below would name a triangle that does
    // not exist.
    if (triangles == 0) return faces;
    const auto corner = [&](size_t t, size_t k) {
        const auto p = mesh.positions[mesh.indices[3 * t + k]];
        return Vec3{p.x, p.y, p.z};
    };
    for (const Vec3& drop : drops) {
        size_t nearest = 0;
        double best = std::numeric_limits<double>::infinity();
        for (size_t t = 0; t < triangles; ++t) {
            // Distance is taken to the triangle's centre, not to its surface. For corners (0,0,0),
            // (3,0,0) and (0,3,0) the centre is (1,1,0), so a drop on the corner (3,0,0) measures
            // about 2.24.
            const Vec3 centre = (corner(t, 0) + corner(t, 1) + corner(t, 2)) / 3.0;
            const double d = TolvaKernel::distance(centre, drop);
            // The strict comparison lets the earliest triangle win a tie.
            if (d < best) {
                best = d;
                nearest = t;
            }
        }
        const auto face = mesh.face(int64_t(nearest));
        if (face && std::ranges::find(faces, *face) == faces.end()) faces.push_back(*face);
    }
    return faces;
}

} // namespace Quarvel
