// Starting the tools that work on whole bodies, on their faces and edges, and the print-aware
// variants of them.
#include <algorithm>
#include <cmath>

#include "app/commands/CommandStarts.h"
#include "app/commands/CommandsInternal.h"
#include "app/commands/DraftSetters.h"
#include "app/editor/Editor.h"
#include "core/print/PrinterProfile.h"
#include "core/regen/Regenerator.h"

namespace Quarvel {

using namespace TolvaCore;
using TolvaKernel::Shape;
using TolvaKernel::Vec3;
using Kind = Command::Kind;
using Field = Command::Field;

namespace {

// Pattern copies stand half a body apart; a body thinner than this spaces as if this wide, mm.
constexpr double minPatternWidth = 1;
constexpr double patternSpacingPerWidth = 1.5;
// Chamfer and fillet start values, mm.
constexpr double filletRadius = 2;
constexpr double chamferSize = 1;

// Rounds to whole millimetres: a width of 25 gives 37.5 and so 38, while 0.4 counts as 1 and gives
// 1.5, so 2.
double patternSpacing(double width) { return std::round(patternSpacingPerWidth * std::max(width, minPatternWidth)); }

// The first selected origin plane, wherever it sits in the selection.
std::optional<PlaneRef> originPlaneRule(const Editor& editor) {
    for (const Pick& pick : editor.selection.get())
        if (pick.is<Pick::OriginPlane>()) return PlaneRef::standard(pick.get<Pick::OriginPlane>().plane);
    return std::nullopt;
}

// The first selected face's body and the sorted indices of the selected faces on it.
std::optional<std::pair<UUID, std::vector<int>>> facesOfFirstBody(const Editor& editor) {
    const auto first = editor.firstSelectedFace();
    if (!first) return std::nullopt;
    std::vector<int> faces;
    for (const Pick& pick : editor.selection.get())
        if (pick.is<Pick::Face>() && pick.get<Pick::Face>().body == first->body)
            faces.push_back(pick.get<Pick::Face>().index);
    // Sorting makes the list independent of the order in which the selection yields its picks.
    std::ranges::sort(faces);
    return std::pair{first->body, std::move(faces)};
}

// Prefers the body as it is without the open command and falls back to the current result when the
// base has no shape for it. The pointer leads into the editor's result, so it must not outlive
// that result.
const BodyResult* builtBody(const Editor& editor, const UUID& id) {
    if (const BodyResult* body = editor.baseResult->body(id); body && body->shape) return body;
    const BodyResult* body = editor.result->body(id);
    return body && body->shape ? body : nullptr;
}

} // namespace

// Gathers the bodies behind face and edge picks, each once, in the order the selection first
// yields them. Callers rely on that order: beginCombine and beginSplit take the first one for the
// main role. Other kinds of pick are passed over.
std::vector<UUID> selectedBodyIDs(const Editor& editor) {
    std::vector<UUID> bodies;
    for (const Pick& pick : editor.selection.get()) {
        std::optional<UUID> body;
        if (pick.is<Pick::Face>()) body = pick.get<Pick::Face>().body;
        if (pick.is<Pick::Edge>()) body = pick.get<Pick::Edge>().body;
        if (body && std::ranges::find(bodies, *body) == bodies.end()) bodies.push_back(*body);
    }
    return bodies;
}

std::optional<Shape::Bounds> bodyBounds(const Editor& editor, const UUID& id) {
    const BodyResult* body = builtBody(editor, id);
    if (!body) return std::nullopt;
    return body->shape->bounds();
}

std::optional<Shape::Bounds> unionBounds(const Editor& editor, const std::vector<UUID>& bodies) {
    std::optional<Shape::Bounds> united;
    for (const UUID& id : bodies) {
        const auto b = bodyBounds(editor, id);
        // A body without a shape is left out and does not spoil the box of the others. If none has
        // a shape, the result is none.
        if (!b) continue;
        united =
            united ? Shape::Bounds{TolvaKernel::min(united->min, b->min), TolvaKernel::max(united->max, b->max)} : *b;
    }
    return united;
}

Vec3 unionCenter(const Editor& editor, const std::vector<UUID>& bodies) {
    const auto box = unionBounds(editor, bodies);
    // With no box to centre on, the pivot is the origin.
    return box ? (box->min + box->max) * 0.5 : Vec3{};
}

bool hasVisibleBody(const Editor& editor) {
    // The draft's own body does not count: a function or map draft is shown from the start.
    const Project shown = editor.projectWithDraft();
    return std::ranges::any_of(editor.baseResult->bodies, [&](const BodyResult& body) {
        const auto info = shown.bodies.find(body.id);
        // A body the project has no entry for counts as visible.
        return info == shown.bodies.end() || !info->second.hidden;
    });
}

std::vector<UUID> bodiesOverBed(const Editor& editor) {
    const PrinterProfile& printer = PrinterProfile::named(editor.printSettings()->printer);
    std::vector<UUID> over;
    for (const BodyResult& body : editor.visibleBodies()) {
        if (!body.shape) continue;
        const Shape::Bounds b = body.shape->bounds();
        const Vec3 size = b.max - b.min;
        // Compares sizes axis by axis as the body stands, without trying it turned, and ignores
        // where it lies. A body exactly as large as the bed still fits.
        if (size.x > printer.bed.x || size.y > printer.bed.y || size.z > printer.height) over.push_back(body.id);
    }
    return over;
}

void beginMove(Editor& editor) {
    auto bodies = selectedBodyIDs(editor);
    // The pivot must be worked out before the list is moved into the record on the next line.
    const Vec3 pivot = unionCenter(editor, bodies);
    startTool(editor, Kind::move, Move{std::move(bodies), {}, {}, pivot, false}, "Move", Field::profiles);
}

void beginBodyPattern(Editor& editor, BodyPattern::Kind kind) {
    BodyPattern pattern;
    pattern.bodies = selectedBodyIDs(editor);
    pattern.kind = kind;
    // Without a measurable body the pattern keeps its default spacings.
    if (const auto box = unionBounds(editor, pattern.bodies)) {
        pattern.spacing1 = patternSpacing(box->max.x - box->min.x);
        pattern.spacing2 = patternSpacing(box->max.y - box->min.y);
    }
    const std::string base = kind == BodyPattern::Kind::rectangular ? "Pattern" : "Circular Pattern";
    startTool(editor, Kind::pattern, std::move(pattern), base, Field::bodies, true);
}

void beginScale(Editor& editor) {
    Scale scale;
    scale.bodies = selectedBodyIDs(editor);
    scale.pivot = unionCenter(editor, scale.bodies);
    startTool(editor, Kind::scale, std::move(scale), "Scale", Field::bodies);
}

void beginMirror(Editor& editor) {
    Mirror mirror{selectedBodyIDs(editor), originPlaneRule(editor)};
    // Asks for bodies first if none are selected, otherwise for the plane. It has to be read
    // before the record is moved away.
    const Field field = mirror.bodies.empty() ? Field::bodies : Field::plane;
    startTool(editor, Kind::mirror, std::move(mirror), "Mirror", field);
}

void beginCombine(Editor& editor) {
    const auto ids = selectedBodyIDs(editor);
    Combine combine;
    if (!ids.empty()) {
        combine.target = ids.front();
        // selectedBodyIDs holds no duplicates, so the target cannot turn up among the tools, which
        // is the rule the combine picks keep too.
        combine.tools.assign(ids.begin() + 1, ids.end());
    }
    const Field field = combine.target ? Field::tools : Field::target;
    startTool(editor, Kind::combine, std::move(combine), "Combine", field);
}

void beginSplit(Editor& editor) {
    const auto sketch = editor.mode->sketchID();
    std::vector<UUID> entities;
    for (const Pick& pick : editor.selection.get())
        if (pick.is<Pick::SketchEntity>()) entities.push_back(pick.get<Pick::SketchEntity>().id);
    const auto bodies = selectedBodyIDs(editor);
    Split split = Split::make(bodies.empty() ? std::nullopt : std::optional(bodies.front()), originPlaneRule(editor));
    // Selected curves take precedence over a selected origin plane, but only inside an open
    // sketch, as the reference needs that sketch's id.
    if (sketch && !entities.empty()) {
        split.mode = Split::Mode::curves;
        split.curves = CurveRef{*sketch, std::move(entities)};
    }
    // Points the user at the first thing still wanted: the body, then the plane or the path
    // according to the mode. With a body and sketch curves selected, this is the path.
    const Field field = !split.body ? Field::bodies : split.mode == Split::Mode::plane ? Field::plane : Field::path;
    startTool(editor, Kind::split, std::move(split), "Split", field);
}

void beginTeardropHole(Editor& editor) {
    beginHole(editor, std::nullopt);
    // The hole command has to be open first, because this edits the draft that beginHole made.
    updateDraft<Hole>(editor, [](Hole& hole) { hole.roof = Hole::Roof::teardrop; });
}

// Turns a split into one with a twist lock and leaves other operations alone. Applying it twice
// changes nothing more, since an existing lock keeps its settings.
void applyTwistLock(FeatureOperation& operation) {
    auto* split = recordOf<Split>(operation);
    if (!split) return;
    // Needed because beginSplit may have chosen the curves mode from the selection.
    split->mode = Split::Mode::plane;
    if (!split->twist) split->twist = TwistLock{};
}

void beginTwistLock(Editor& editor) {
    beginSplit(editor);
    modifyDraftOperation(editor, applyTwistLock);
}

void beginSplitToBed(Editor& editor, std::optional<UUID> body) {
    if (!body) {
        const auto selected = selectedBodyIDs(editor);
        const auto over = bodiesOverBed(editor);
        const auto visible = editor.visibleBodies();
        // The caller's body wins, then the first selected one, then the last visible body too
        // large for the bed, then the only visible body. With several visible bodies that all fit,
        // none is chosen and the user has to pick.
        if (!selected.empty()) {
            body = selected.front();
        } else if (!over.empty()) {
            body = over.back();
        } else if (visible.size() == 1) {
            body = visible.front().id;
        }
    }
    Split split = Split::make(body, std::nullopt);
    split.mode = Split::Mode::bed;
    split.bed = BedGrid::make(PrinterProfile::named(editor.printSettings()->printer));
    split.connector = SplitConnector::make(SplitConnector::Kind::pin);
    startTool(editor, Kind::split, std::move(split), "Split", Field::bodies);
    editor.showBed = true;
}

void beginBedChamfer(Editor& editor) {
    const auto bodies = selectedBodyIDs(editor);
    beginEdgeTreatment(editor, false);
    if (!bodies.empty()) {
        // beginEdgeTreatment looks at selected edges only, so a selected face alone would leave
        // the draft without its body. The first selected body is set here, and edges taken from
        // the selection are dropped to make way for the bed edges.
        modifyDraftOperation(editor, [&](FeatureOperation& operation) {
            if (auto* chamfer = edgeTreatmentOf(operation)) {
                chamfer->body = bodies.front();
                chamfer->edges.clear();
            }
        });
    }
    // Comes last, once the draft names its body.
    pickBedEdges(editor);
}

void beginEdgeTreatment(Editor& editor, bool fillet) {
    const auto picks = editor.selectedEdges();
    EdgeTreatment treatment;
    // With no edge selected a fresh random id fills the field. It matches no body in practice, so
    // the first edge picked through toggleEdge starts the list on its own body.
    treatment.body = picks.empty() ? UUID::random() : picks.front().body;
    // One treatment covers one body, so edges selected on others are left out.
    for (const Pick::Edge& edge : picks)
        if (edge.body == treatment.body) treatment.edges.push_back(edge.index);
    // toggleEdge keeps the same ascending order on later picks.
    std::ranges::sort(treatment.edges);
    treatment.value = fillet ? filletRadius : chamferSize;
    FeatureOperation operation =
        fillet ? FeatureOperation::fillet(std::move(treatment)) : FeatureOperation::chamfer(std::move(treatment));
    // The name must be read before the operation is moved into startTool.
    const std::string base = operation.displayName();
    startTool(editor, fillet ? Kind::fillet : Kind::chamfer, std::move(operation), base, Field::profiles);
}

void beginShell(Editor& editor) {
    Shell shell;
    if (auto faces = facesOfFirstBody(editor)) {
        shell.body = faces->first;
        shell.openFaces = std::move(faces->second);
    } else if (const auto bodies = selectedBodyIDs(editor); !bodies.empty()) {
        // Without a selected face, a selected edge can still name the body, and the shell then
        // starts with no open faces.
        shell.body = bodies.front();
    }
    startTool(editor, Kind::shell, std::move(shell), "Shell", Field::profiles);
}

void beginOffsetFaces(Editor& editor, std::optional<UUID> body, std::vector<int> faces, double distance) {
    OffsetFaces offset{body, std::move(faces), distance};
    // A body from the caller makes the selection irrelevant. Otherwise the first selected face's
    // body and its faces replace the given faces, while the distance stays as passed.
    if (!body) {
        if (auto picked = facesOfFirstBody(editor)) {
            offset.body = picked->first;
            offset.faces = std::move(picked->second);
        }
    }
    startTool(editor, Kind::offsetFaces, std::move(offset), "Offset Face", Field::profiles);
}

void beginThread(Editor& editor) {
    ScrewThread thread = ScrewThread::make(std::nullopt, std::nullopt);
    // The result can be ignored: when the face does not fit, the tool starts with no body or face
    // chosen.
    if (const auto face = editor.firstSelectedFace()) fitThread(editor, thread, face->body, face->index);
    startTool(editor, Kind::thread, std::move(thread), "Thread", Field::profiles);
}

// Sets the thread's body, face and size from a cylindrical face. The thread is written only after
// the cylinder is found, so a false return leaves it as it was.
bool fitThread(const Editor& editor, ScrewThread& thread, const UUID& body, int face) {
    const BodyResult* found = builtBody(editor, body);
    if (!found) return false;
    const auto cylinder = found->shape->cylinder(face);
    if (!cylinder) return false;
    thread.body = body;
    thread.face = face;
    bool inside = false;
    try {
        inside = Regenerator::isHole(*found->shape, *cylinder);
    } catch (const std::exception&) {
        // A hole test the kernel cannot make fits the face as a rod.
    }
    // The size is fitted to the diameter, so a radius of 4 asks for 8. The current kind is passed
    // on, which lets the new size be chosen with the kind already set.
    thread.size = ScrewThread::Size::fitting(2 * cylinder->radius, inside, thread.size.kind());
    return true;
}

} // namespace Quarvel
