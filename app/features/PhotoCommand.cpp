/*
 * Turns a photo into a draft sketch in two stages. readPhotoOutline does the slow work without
 * touching the editor's state and returns a function that opens the command. From then on the
 * photo, its settings and its latest trace live in the command's PhotoDraft. The setters pass
 * through editPhoto to retracePhoto, which replaces the draft's sketch and regenerates the model.
 */
#include "app/features/PhotoCommand.h"

#include <filesystem>
#include <functional>

#include "app/commands/Commands.h"
#include "app/editor/Editor.h"
#include "app/features/FeaturesInternal.h"
#include "kernel/core/Parallel.h"

namespace Quarvel {

using namespace TolvaCore;
namespace Photo = TolvaCore::PhotoOutline;

namespace {

// The photo is read at most this many pixels on its longer side, its thumbnail at most this many.
constexpr int photoLongest = 1600, thumbnailLongest = 320;
constexpr RowRange growRange{-2, 10}, minSizeRange{0.5, 100};
// The camera looks at the sheet from above, a little from the front, past a box this deep.
const TolvaKernel::Vec3 sheetView{0, -0.35, 1};
constexpr double sheetDepth = 1;
const std::string draftName = "Photo Outline";

// Changes the open photo draft, keeps its grow on the fit gap when asked and it follows it, and
// traces again.
void editPhoto(Editor& editor, bool followFit, const std::function<void(PhotoDraft&)>& edit) {
    const auto& open = editor.command.get();
    if (!open || !open->photo) return;
    // The edit works on a copy, which is then stored whole through modify.
    PhotoDraft photo = *open->photo;
    edit(photo);
    // Runs after the edit, so switching growWithFit on takes the gap at once. setPhotoGrow passes
    // followFit as false, which keeps the typed value from being replaced here.
    if (followFit && photo.growWithFit) photo.settings.grow = slideFitGap(editor);
    editor.command.modify([&](std::optional<Command>& c) { c->photo = std::move(photo); });
    retracePhoto(editor);
}

void setNumber(Editor& editor, double value, bool followFit, const std::function<void(PhotoDraft&, double)>& set) {
    if (std::isfinite(value)) editPhoto(editor, followFit, [&](PhotoDraft& photo) { set(photo, value); });
}

// Opens the command on a photo read and turns the camera onto its sheet.
void beginPhotoOutline(Editor& editor, PhotoDraft photo) {
    // An open command is cancelled and an open sketch left only now, after the photo was read, so
    // a photo that fails to read leaves the user's work as it was.
    if (editor.command.get()) editor.cancelCommand();
    if (editor.mode->sketchID()) editor.leaveSketch();
    photo.settings.grow = slideFitGap(editor);
    Command command;
    command.kind = Command::Kind::photoOutline;
    command.photo = std::move(photo);
    // The sketch starts empty and is filled by retracePhoto, which returns without tracing when
    // there is no draft.
    command.draft = Feature{UUID::random(), editor.project->nextName(draftName), false, Sketch{}, std::nullopt};
    begin(editor, std::move(command));
    retracePhoto(editor);

    const auto& traced = editor.command.get()->photo->traced;
    // A failed trace gives no sheet size to frame, so the camera stays where it is while the
    // command remains open.
    if (!traced) return;
    Camera camera = editor.camera.get();
    camera.rotation = Camera::rotationLookingFrom(sheetView);
    const TolvaKernel::Vec2 half = traced->size / 2;
    // The sheet is centred on the origin: a size of 210 by 297 gives a box from (−105, −148.5) to
    // (105, 148.5).
    camera.fit({-half.x, -half.y, -sheetDepth}, {half.x, half.y, sheetDepth});
    editor.animateCamera(camera, Editor::cameraMoveDuration);
}

} // namespace

double slideFitGap(const Editor& editor) { return editor.project->fitSettings().gap(Fit::slide); }

std::function<void()> readPhotoOutline(Editor& editor, const std::vector<uint8_t>& image, const std::string& name) {
    // Shared, so that the change stays copyable without copying the pictures.
    auto photo = std::make_shared<PhotoDraft>();
    // A Failure thrown here goes to the caller, unlike one from the thumbnail below, since without
    // a sheet there is nothing to trace.
    photo->sheet = Photo::sheet(Photo::image(image, photoLongest));
    TolvaKernel::checkCancelled();
    // Only the last extension is removed: tools/pliers.v2.jpg becomes pliers.v2.
    photo->name = std::filesystem::path(name).stem().string();
    try {
        photo->thumbnail = Photo::image(image, thumbnailLongest);
    } catch (const Photo::Failure&) {
        // The fields show no picture then.
    }
    // Meant to be called once, since the call moves the draft out and copies of the function share
    // that same draft. The editor is held by reference and must still exist at that time.
    return [&editor, photo] { beginPhotoOutline(editor, std::move(*photo)); };
}

void startPhotoOutline(Editor& editor, const std::vector<uint8_t>& image, const std::string& name) {
    readPhotoOutline(editor, image, name)();
}

void retracePhoto(Editor& editor) {
    const auto& open = editor.command.get();
    if (!open || !open->photo || !open->draft) return;
    PhotoDraft photo = *open->photo;
    Sketch sketch;
    try {
        Photo::Traced traced = Photo::trace(photo.sheet, photo.settings);
        const TolvaKernel::Vec2 half = traced.size / 2;
        sketch.entities = Sketch::rectangle(-half, half);
        // The sheet's border is construction geometry, which keeps it apart from the traced
        // outlines added next.
        for (SketchEntity& edge : sketch.entities) edge.construction = true;
        for (SketchEntity& outline : Photo::entities(traced.outlines)) sketch.entities.push_back(std::move(outline));
        // Finding no object is not a failure: the trace is kept, so the sheet's border still
        // shows, with the message beside it.
        photo.error = traced.outlines.empty() ? std::optional<std::string>(nothingFoundOnPaper) : std::nullopt;
        // Moved last, because the lines above still read its size and outlines.
        photo.traced = std::move(traced);
    } catch (const Photo::Failure& failure) {
        photo.traced = std::nullopt;
        photo.error = failure.what();
    }
    // Photo and sketch are stored in one change, so the trace and its message match the sketch
    // that is shown.
    editor.command.modify([&](std::optional<Command>& c) {
        c->photo = std::move(photo);
        c->draft->operation = std::move(sketch);
    });
    editor.regenerate();
}

void setPhotoPaper(Editor& editor, Photo::Paper paper) {
    editPhoto(editor, true, [&](PhotoDraft& photo) { photo.settings.paper = paper; });
}

void setPhotoSensitivity(Editor& editor, double sensitivity) {
    setNumber(editor, sensitivity, true, [](PhotoDraft& photo, double v) { photo.settings.sensitivity = v; });
}

void setPhotoSmoothing(Editor& editor, double smoothing) {
    setNumber(editor, smoothing, true, [](PhotoDraft& photo, double v) { photo.settings.smoothing = v; });
}

void setPhotoGrowWithFit(Editor& editor, bool on) {
    editPhoto(editor, true, [&](PhotoDraft& photo) { photo.growWithFit = on; });
}

void setPhotoGrow(Editor& editor, double grow) {
    setNumber(editor, grow, false, [](PhotoDraft& photo, double v) {
        photo.settings.grow = growRange(v);
        // A typed value ends the following of the fit; otherwise the next change of another
        // setting would put the gap back in its place.
        photo.growWithFit = false;
    });
}

void setPhotoMinSize(Editor& editor, double size) {
    setNumber(editor, size, true, [](PhotoDraft& photo, double v) { photo.settings.minSize = minSizeRange(v); });
}

} // namespace Quarvel
