/*
 * Collects the frame's translucent triangles into one list, in a fixed order: print-check marks,
 * sketch regions, origin planes, then the plane of a new sketch. The open command steers most of
 * it: what it is picking decides which regions and planes are offered, and without a command the
 * editor's selection and hover decide the highlights. The helpers append to the caller's list and
 * never clear it, so each adds to what the ones before it left there.
 */
#include <set>

#include "app/commands/CommandModel.h"
#include "app/commands/CommandPick.h"
#include "app/commands/CommandPreviews.h"
#include "app/commands/PlaneResolution.h"
#include "app/viewport/Scene.h"
#include "app/viewport/SceneInternal.h"

namespace Quarvel::Scene {

using TolvaCore::StandardPlane;
using TolvaKernel::Vec3f;

namespace {

constexpr Float4 severeIssueColor{0.95f, 0.18f, 0.15f, 0.9f};
constexpr Float4 issueColor{1.0f, 0.62f, 0.10f, 0.85f};
// Print-check squares float off the surface by a share of the sample spacing, at least a floor,
// and are wider than the spacing so that neighbours overlap.
constexpr float issueLift = 0.02f, issueLiftFloor = 0.005f, issueHalfSize = 0.65f;
// For a unit normal, a z part this large means it lies within about 26 degrees of the z axis.
constexpr float nearlyVertical = 0.9f;

constexpr float regionHoveredPicked = 0.55f, regionHovered = 0.40f, regionPicked = 0.45f;
constexpr float regionPlainPicking = 0.18f, regionPlain = 0.12f;
constexpr float planeSelected = 0.22f, planeHovered = 0.28f;
constexpr float planeOffered = 0.14f, planeChosen = 0.35f, planeOfferedHovered = 0.40f;

// The corners must go round the outline in order: the two triangles share the diagonal from corner
// 0 to corner 2.
void appendQuad(const std::array<Vec3f, 4>& c, const Float4& color, std::vector<FillVertex>& out) {
    for (const int k : {0, 1, 2, 0, 2, 3}) out.push_back({point(c[size_t(k)], 1), color});
}

void appendPrintIssues(const Editor& editor, std::vector<FillVertex>& out) {
    const auto& report = editor.printReport.get();
    if (!editor.printCheck.get() || !report) return;
    const float s = float(report->spacing);
    // A spacing of 0.1 gives a share of 0.002, so the floor of 0.005 applies; a spacing of 1 gives
    // 0.02. The square's side is 2 * q, 1.3 times the spacing.
    const float lift = std::max(issueLift * s, issueLiftFloor), q = issueHalfSize * s;
    for (const TolvaCore::PrintIssue& issue : report->issues) {
        const Vec3f n = toFloat(issue.normal), p = toFloat(issue.point);
        // The helper axis must not be parallel to the normal, or their cross product would be zero
        // and normalize would divide by zero. A nearly upright normal therefore takes x instead of
        // z.
        const Vec3f axis = std::fabs(n.z) < nearlyVertical ? Vec3f{0, 0, 1} : Vec3f{1, 0, 0};
        const Vec3f t = normalize(cross(n, axis)) * q;
        const Vec3f b = normalize(cross(n, t)) * q;
        const Vec3f c = p + n * lift;
        appendQuad({c - t - b, c + t - b, c + t + b, c - t + b},
                   TolvaCore::isSevere(issue.kind) ? severeIssueColor : issueColor, out);
    }
}

// Whether region `index` of `sketch` is among the open command's profiles.
bool pickedByCommand(const Command& command, const UUID& sketch, int index, const TolvaCore::SketchRegion& region,
                     const std::set<int>& extrudeRegions) {
    // Regions are numbered within their sketch, so an index in extrudeRegions counts only together
    // with the command's profile sketch. The draft's profiles are named by a point instead and
    // match the region that contains it.
    if (profileSketch(command) == sketch && extrudeRegions.contains(index)) return true;
    for (const TolvaCore::ProfileRef& profile : draftProfiles(command))
        if (profile.sketch == sketch && region.contains(profile.point)) return true;
    return false;
}

void appendRegions(const Editor& editor, const Palette& palette, std::vector<FillVertex>& out) {
    const std::optional<Command>& command = editor.command.get();
    const EditorMode& mode = editor.mode.get();
    std::vector<UUID> sketches;
    // Shown sketches offer their regions while profiles are being picked, or when no command is
    // open outside sketch mode. Otherwise just the sketch being edited shows its own, so a command
    // picking something else outside a sketch shows none.
    const bool picking = command && pickMode(*command) == PickMode::profile;
    if (picking || (!command && !mode.is<EditorMode::Sketch>()))
        sketches = shownSketchIDs(editor);
    else if (const auto edited = mode.sketchID())
        sketches = {*edited};
    const std::set<int> extrudeRegions = picking ? pickedProfileRegions(editor) : std::set<int>{};
    const auto& allRegions = editor.result->sketchRegions;
    // reserve takes a total capacity, so the count starts with the vertices already in the list.
    // One vertex per index is an upper limit, as appendMeshTriangles may leave triangles out.
    size_t vertices = out.size();
    for (const UUID& sketch : sketches)
        if (const auto regions = allRegions.find(sketch); regions != allRegions.end())
            for (const TolvaCore::SketchRegion& region : regions->second) vertices += region.mesh().indices.size();
    out.reserve(vertices);
    for (const UUID& sketch : sketches) {
        const auto regions = allRegions.find(sketch);
        if (regions == allRegions.end()) continue;
        for (int i = 0; i < int(regions->second.size()); ++i) {
            const TolvaCore::SketchRegion& region = regions->second[size_t(i)];
            // While picking, the command's profiles count and not the editor's selection. picking
            // is true only with an open command, so it can be dereferenced here.
            const bool picked = picking ? pickedByCommand(*command, sketch, i, region, extrudeRegions)
                                        : editor.selection->contains(Pick::region(sketch, i));
            const bool hovered = editor.hover.get() == Pick::region(sketch, i);
            // Hovering raises the alpha in either state: from 0.45 to 0.55 for a picked region,
            // and from 0.18 to 0.40 for one on offer.
            const Float4 color = hovered ? withAlpha(picked ? palette.accent : palette.profile,
                                                     picked ? regionHoveredPicked : regionHovered)
                                 : picked ? withAlpha(palette.accent, regionPicked)
                                          : withAlpha(palette.profile, picking ? regionPlainPicking : regionPlain);
            appendMeshTriangles(region.mesh(), color, out);
        }
    }
}

// The standard plane the command has chosen: its own plane, or its primitive's, without offset.
bool isChosenPlane(const Command& command, StandardPlane plane) {
    const TolvaCore::PlaneRef reference = TolvaCore::PlaneRef::standard(plane, 0);
    if (command.plane == reference) return true;
    return command.draft && command.draft->operation.is<TolvaCore::Primitive>() &&
           command.draft->operation.get<TolvaCore::Primitive>().plane == reference;
}

} // namespace

void appendMeshTriangles(const TolvaKernel::Mesh& mesh, const Float4& color, std::vector<FillVertex>& out) {
    // A well-formed mesh never names a missing vertex; reading one would run off the positions.
    const size_t count = mesh.positions.size();
    // Testing t + 2 leaves out an incomplete last group: 7 indices give two triangles. Subtracting
    // 2 from size() instead would wrap around for an empty mesh.
    for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        const uint32_t a = mesh.indices[t], b = mesh.indices[t + 1], c = mesh.indices[t + 2];
        if (a >= count || b >= count || c >= count) continue;
        for (const uint32_t k : {a, b, c}) out.push_back({point(mesh.positions[k], 1), color});
    }
}

void appendPlaneSquare(const TolvaKernel::Plane& plane, double half, const Float4& color,
                       std::vector<FillVertex>& out) {
    const auto corner = [&](double x, double y) { return toFloat(plane.point({x, y})); };
    appendQuad({corner(-half, -half), corner(half, -half), corner(half, half), corner(-half, half)}, color, out);
}

std::vector<FillVertex> fillTriangles(const Editor& editor, const Palette& palette) {
    std::vector<FillVertex> out;
    appendPrintIssues(editor, out);
    appendRegions(editor, palette, out);

    const std::optional<Command>& command = editor.command.get();
    const std::optional<Pick>& hover = editor.hover.get();
    const double half = planeSquareSide(editor.camera.get()) / 2;
    for (const StandardPlane standard : TolvaCore::allStandardPlanes) {
        const Pick pick = Pick::originPlane(standard);
        const TolvaKernel::Plane& plane = TolvaCore::plane(standard);
        // Without a command, selection wins over hover. While a plane is being picked hover wins,
        // so even the chosen plane still reacts to the pointer.
        if (!command) {
            if (editor.selection->contains(pick))
                appendPlaneSquare(plane, half, withAlpha(palette.accent, planeSelected), out);
            else if (hover == pick)
                appendPlaneSquare(plane, half, withAlpha(palette.plane, planeHovered), out);
        } else if (pickMode(*command) == PickMode::plane) {
            const float alpha = hover == pick                       ? planeOfferedHovered
                                : isChosenPlane(*command, standard) ? planeChosen
                                                                    : planeOffered;
            appendPlaneSquare(plane, half, withAlpha(palette.plane, alpha), out);
        }
    }

    // Either lookup may come back empty, and then no square is added. The call needs its Quarvel::
    // prefix, since plane alone would name the variable being declared.
    if (command && command->kind == Command::Kind::sketch)
        if (const auto reference = offsetPlane(*command))
            if (const auto plane = Quarvel::plane(editor, *reference))
                appendPlaneSquare(*plane, half, withAlpha(palette.accent, planeSelected), out);
    return out;
}

} // namespace Quarvel::Scene
