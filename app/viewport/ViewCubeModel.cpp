/*
 * Projects a cube turned with the camera onto a small square, finds which cell of it lies under a
 * point, and turns clicks and drags on it into camera moves. Drawing and hit testing share the
 * same projected faces, so what is hit matches what is seen. A gesture gathers movement until
 * release, which either ends an orbit or looks up the cell under the press and animates the camera
 * towards it.
 */
#include "app/viewport/ViewCubeModel.h"

#include <algorithm>

#include "app/editor/Editor.h"
#include "app/viewport/ViewportInput.h"

namespace Quarvel {

using TolvaKernel::Vec2;
using TolvaKernel::Vec3;

namespace {

// Centre to face, as a share of the square's side.
constexpr double cubeScale = 0.27;
// A face turned less than this towards the eye is left out.
constexpr double edgeOn = 0.02;
// Cell bounds along a face: the middle 40% is the face itself, the 30% strips its edges.
constexpr std::array<double, 4> cellBounds{-1, -0.4, 0.4, 1};

// Even-odd test: counts the polygon's sides that lie to the right of the point at its height; an
// odd count means inside.
bool inside(const std::array<Vec2, 4>& polygon, Vec2 p) {
    bool in = false;
    for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const Vec2 a = polygon[i], b = polygon[j];
        // The first comparison passes only sides whose ends lie on different sides of p.y. It also
        // rejects level sides, for which the division would be by zero.
        if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y)) in = !in;
    }
    return in;
}

} // namespace

// In every row right x up equals the normal, which keeps labels and cells from coming out
// mirrored; a changed row must keep to that. The table is built once, so the reference stays
// valid.
const std::array<ViewCubeModel::FaceRow, 6>& ViewCubeModel::faceTable() {
    static const std::array<FaceRow, 6> table{{
        {{0, -1, 0}, "FRONT", {1, 0, 0}, {0, 0, 1}},
        {{0, 1, 0}, "BACK", {-1, 0, 0}, {0, 0, 1}},
        {{1, 0, 0}, "RIGHT", {0, 1, 0}, {0, 0, 1}},
        {{-1, 0, 0}, "LEFT", {0, -1, 0}, {0, 0, 1}},
        {{0, 0, 1}, "TOP", {1, 0, 0}, {0, 1, 0}},
        {{0, 0, -1}, "BOTTOM", {1, 0, 0}, {0, -1, 0}},
    }};
    return table;
}

std::optional<ViewCubeModel::Face> ViewCubeModel::projectedFace(const FaceRow& row) const {
    // A camera looks along its own -Z, so its turned +Z points back at the eye.
    const Vec3 back = rotation.rotate({0, 0, 1}), right = rotation.rotate({1, 0, 0}), up = rotation.rotate({0, 1, 0});
    const double facing = dot(row.normal, back);
    if (facing <= edgeOn) return std::nullopt;
    const auto project = [&](const Vec3& p) {
        // A parallel projection with y flipped to run downwards. At size 112 a face seen squarely
        // reaches 0.27 * 112 = 30.24 points from the centre at 56, so from 25.76 to 86.24.
        return Vec2{size * 0.5 + dot(p, right) * cubeScale * size, size * 0.5 - dot(p, up) * cubeScale * size};
    };
    const auto at = [&](double u, double v) { return project(row.normal + row.right * u + row.up * v); };
    Face face{row.normal, row.label, {at(-1, -1), at(1, -1), at(1, 1), at(-1, 1)}, facing, {}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const double u0 = cellBounds[size_t(i)], u1 = cellBounds[size_t(i) + 1];
            const double v0 = cellBounds[size_t(j)], v1 = cellBounds[size_t(j) + 1];
            // Cell 4 is the middle, with the bare normal as its direction; cell 8 is the corner
            // normal + right + up. Directions are not normalized here.
            face.cells[size_t(3 * i + j)] = {row.normal + row.right * double(i - 1) + row.up * double(j - 1),
                                             {at(u0, v0), at(u1, v0), at(u1, v1), at(u0, v1)}};
        }
    return face;
}

std::vector<ViewCubeModel::Face> ViewCubeModel::faces() const {
    std::vector<Face> out;
    for (const FaceRow& row : faceTable())
        if (auto face = projectedFace(row)) out.push_back(*face);
    // Ascending, so the squarest face is last; the stable sort keeps table order between equal
    // ones.
    std::stable_sort(out.begin(), out.end(), [](const Face& a, const Face& b) { return a.depth < b.depth; });
    return out;
}

std::optional<Vec3> ViewCubeModel::direction(Vec2 at) const {
    const std::vector<Face> visible = faces();
    for (auto face = visible.rbegin(); face != visible.rend(); ++face)
        for (const Cell& cell : face->cells)
            if (inside(cell.polygon, at)) return cell.direction;
    return std::nullopt;
}

void ViewCubeGesture::moved(Editor& editor, Vec2 translation) {
    // Once set, this stays set until the release, so moving back near the start doesn't turn a
    // drag into a click.
    if (TolvaKernel::length(translation) > ViewportInput::dragThreshold) dragged_ = true;
    if (!dragged_) return;
    editor.cancelCameraAnimation();
    // The translation counts from the press, so the part already applied is taken off; the first
    // step covers the whole way so far.
    const Vec2 step = translation - lastDrag_;
    Camera camera = editor.camera.get();
    // Multiplying on the left turns about the world's vertical, on the right about the camera's
    // own X axis. Normalizing afterwards keeps rounding errors from building up over many steps.
    const Quat turn = Quat::fromAxisAngle({0, 0, 1}, ViewportInput::orbitRate * step.x) * camera.rotation *
                      Quat::fromAxisAngle({1, 0, 0}, ViewportInput::orbitRate * step.y);
    camera.rotation = turn.normalized();
    editor.camera = camera;
    lastDrag_ = translation;
    editor.bumpSceneRevision();
}

void ViewCubeGesture::ended(Editor& editor, Vec2 start, double size) {
    if (!dragged_)
        if (const auto d = ViewCubeModel{editor.camera->rotation, size}.direction(start)) {
            Camera turned = editor.camera.get();
            turned.rotation = Camera::rotationLookingFrom(*d);
            editor.animateCamera(turned, Editor::cameraMoveDuration);
        }
    // Cleared after drags and clicks alike, so the next press starts afresh.
    dragged_ = false;
    lastDrag_ = {};
}

void toggleProjection(Editor& editor) {
    Camera camera = editor.camera.get();
    camera.orthographic = !camera.orthographic;
    editor.camera = camera;
    editor.bumpSceneRevision();
}

} // namespace Quarvel
