#pragma once
// The model of one project window: the project being edited, its two regeneration results, the
// open command, sketch mode, the selection, the camera, the print check and the requests through
// which model code asks the window for a panel. Lives on the main thread; views observe its
// fields. Made shared so that the work it starts can hold it (a regeneration strongly, a camera
// animation weakly).
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/camera/Camera.h"
#include "app/editor/Command.h"
#include "app/editor/CommandLayer.h"
#include "app/editor/EditorTypes.h"
#include "app/editor/HostLoop.h"
#include "app/editor/Observable.h"
#include "app/editor/Pick.h"
#include "app/editor/PickGeometry.h"
#include "app/editor/PrintAnalyzer.h"
#include "app/editor/RegenBackend.h"
#include "app/editor/Settings.h"
#include "kernel/core/Parallel.h"
#include "app/editor/SketchHUD.h"
#include "app/editor/SketchTool.h"
#include "app/editor/WorkerThread.h"
#include "core/document/Project.h"
#include "core/export/Exporter.h"
#include "core/print/PrintCheck.h"
#include "core/print/PrintSettings.h"
#include "core/regen/RegenResult.h"
#include "core/script/ScriptSyntax.h"
#include "core/sketch/SVGDrawing.h"
#include "core/sketch/Sketch.h"
#include "kernel/core/Plane.h"

namespace Quarvel {

using TolvaCore::Project;

/// Names the edits of one focus of a field, so that they make one undo step.
using MergeKey = uint64_t;
inline constexpr MergeKey noMerge = 0;

/// How a script run ended: it ran and rebuilt the project, it failed with `error`, or it was
/// dropped before it finished; the last two changed nothing.
struct ScriptRunEnd {
    std::optional<TolvaCore::ScriptError> error;
    bool dropped = false;
};

/// The services of the window and the subsystems around the editor. They outlive the editor.
struct EditorHost {
    HostLoop& loop;
    Settings& settings;
    RegenBackend& regen;
    PrintAnalyzer& print;
    CommandLayer& commands;
    /// Where library parts run their scripts, beside the regenerations.
    WorkerThread& libraryBuilds;
};

class Editor : public std::enable_shared_from_this<Editor> {
public:
    /// A new editor of `project` with the print settings kept in the user's settings. A new
    /// project without steps and fit settings takes the printer's stored fit offset, without an
    /// undo step. Regeneration starts only when asked for.
    static std::shared_ptr<Editor> make(Project project, EditorHost host);
    Editor(const Editor&) = delete;
    Editor& operator=(const Editor&) = delete;

    /// The window's services, for the commands that run work of their own on its loop and threads.
    const EditorHost& host() const { return host_; }

    // Document.
    Observable<Project> project;
    /// Called with the new project after every edit made through the editor: how edits reach
    /// the document and its undo. Edits following each other with one key other than `noMerge`
    /// (the writes of one focus of a field) make one undo step.
    std::function<void(const Project&, MergeKey)> onChange;
    /// A key no edit has carried yet: a field takes one each time it gains the focus.
    static MergeKey newMergeKey();

    // Regeneration.
    Observable<TolvaCore::RegenResult> result;
    Observable<TolvaCore::RegenResult> baseResult;
    /// A regeneration is running or queued.
    Observable<bool> regenerating{false};
    /// The command whose OK waits for the running regeneration: a change the window saves or
    /// asks about like any other.
    Observable<std::optional<UUID>> commitWhenRegenerated;
    /// Raised by one whenever the viewport must draw again.
    Observable<int64_t> sceneRevision{0};

    // Open command and drags.
    Observable<std::optional<Command>> command;
    Observable<std::optional<DragStart>, Announce::always> dragStart;
    Observable<std::optional<LockDrag>, Announce::always> lockDrag;
    Observable<std::optional<GearDrag>> gearDrag;
    Observable<std::optional<int>> selectedShaft;
    Observable<std::optional<int>> gearAxleOutput;
    Observable<std::optional<GearSpin>> gearSpin;
    /// The timer of the next redraw of a spinning gear system; plain, not observed.
    std::optional<HostLoop::TimerId> spinTask;

    // Mode and ribbon.
    Observable<EditorMode> mode;
    Observable<RibbonTab> ribbonTab{RibbonTab::sketch};
    std::optional<RibbonTab> tabBeforeSketch;

    // Sketch input.
    Observable<SketchTool> tool{SketchTool::line};
    /// The tool last chosen in each family.
    Observable<std::map<SketchToolFamily, SketchTool>> lastTools;
    /// Values typed into the heads-up display; finite only.
    Observable<SketchHUD::Locks> hudLocks;
    Observable<int> polygonSides{6};
    /// Radius of the sketch fillet tool, mm.
    Observable<double> cornerRadius{3};
    Observable<bool> polygonInscribed{true};
    /// The points tapped so far with the active tool, in sketch-plane coordinates.
    Observable<std::vector<TolvaKernel::Vec2>> draft;
    /// The pointer on the sketch plane.
    Observable<std::optional<TolvaKernel::Vec2>> cursor;
    Observable<bool> snapped{false};
    /// A digit, point or minus typed in the viewport, handed on to the heads-up display.
    Observable<std::optional<std::string>> hudTypeAhead;

    // Selection.
    Observable<Selection> selection;
    Observable<std::optional<Pick>> hover;
    /// The step selected in the timeline.
    Observable<std::optional<UUID>> selectedFeature;
    /// The one-line status message.
    Observable<std::optional<std::string>> message;

    // View.
    Observable<Camera> camera;
    std::optional<Camera> preSketchCamera;
    Observable<ViewSize> viewSize;
    Observable<bool> showOverhangs{false};
    /// Degrees.
    Observable<double> overhangLimit{45};
    Observable<bool> showLayers{false};
    Observable<std::optional<SectionView>> section;
    Observable<bool> showBed{false};

    // Print check.
    Observable<bool> printCheck{false};
    Observable<bool> fitPanelOpen{false};
    Observable<std::optional<TolvaCore::PrintReport>> printReport;
    Observable<bool> printChecking{false};

    // Script panel.
    Observable<std::optional<ScriptRequest>> scriptRequest;
    Observable<bool> scriptPanelOpen{false};
    Observable<std::string> scriptDraft;
    Observable<std::string> scriptDraftRun;
    Observable<bool> scriptReferenceShown{false};
    Observable<bool> scriptSaveRequested{false};

    // One-shot requests to the window, which sets each back to its empty value once it acted.
    Observable<std::optional<TolvaCore::Exporter::Preset>> exportRequest;
    Observable<bool> mapFileRequest{false};
    Observable<bool> importFileRequest{false};
    Observable<bool> libraryRequest{false};
    Observable<bool> dataFileRequest{false};
    Observable<bool> photoFileRequest{false};
    Observable<std::optional<std::string>> scriptToOpen;
    Observable<std::optional<UUID>> objectToEdit;
    Observable<std::optional<ImageToSave>, Announce::always> imageToSave;

    /// Measurements of emboss strokes already made, so that panel refreshes do not repeat them.
    /// Plain: writing it redraws nothing.
    std::unordered_map<LabelCheckKey, LabelCheck> labelChecks;

    /// The print settings in force; set them with `setPrintSettings`.
    const Observable<TolvaCore::PrintSettings>& printSettings() const { return printSettings_; }
    /// Stores the settings (announced when they differ), always writes them to the user's
    /// settings and raises the scene revision.
    void setPrintSettings(const TolvaCore::PrintSettings& settings);
    /// The print settings kept in the user's settings; a stored nozzle, layer or bridge that is
    /// not a positive number reads as its default.
    TolvaCore::PrintSettings storedPrintSettings() const;
    /// The fit offset stored for a printer; absent when none is stored or it is not a finite number.
    std::optional<double> fitOffset(const std::string& printer) const;

    // Project edits. Each change goes to `onChange` as one undo step and regenerates; an edit
    // that leaves the project equal does nothing at all.
    void updateProject(const std::function<void(Project&)>& edit, MergeKey merge = noMerge);
    void setProject(Project replacement);
    /// One move step named "Arrange N" per listed body whose offset is longer than a nanometre.
    void appendArrangement(const std::vector<TolvaCore::BodyResult>& bodies,
                           const std::map<UUID, TolvaKernel::Vec3>& offsets);
    /// Sets the project's fit offset; a value that is not finite is ignored.
    void updateProjectFit(double offset);
    void deleteFeature(const UUID& feature);
    /// Appends entities to the sketch being edited; outside sketch mode nothing happens.
    void addSketchEntities(const std::vector<TolvaCore::SketchEntity>& entities);
    /// Rolls back to just after the step; none, an unknown id or the last step roll forward.
    void setRollback(const std::optional<UUID>& after);
    /// The document's project after undo, redo or revert: stored without `onChange`.
    void documentChanged(const Project& changed);

    /// Asks for a regeneration; requests during a run fold into one further run, and one for
    /// a project other than the run under way builds stops that run at its next check.
    void regenerate();
    /// Stops the run under way at its next check, dropping its results; the project is built
    /// again afterwards unless the window has gone meanwhile. For a window that closes, and for
    /// a preview no longer wanted, whose work may otherwise take seconds more.
    void stopRegeneration();
    /// The project as shown: the stored project with the open command's draft and attachment.
    /// Made again only after the project, the open command or the result changed, since every
    /// frame and pointer move asks for it; the reference stays valid for the editor's life.
    const Project& projectWithDraft() const;
    /// The stored project with the step being edited suppressed.
    Project baseProject() const;
    TolvaCore::FeatureStatus status(const UUID& feature) const;
    /// The bodies of `result` that are not hidden, in result order.
    std::vector<TolvaCore::BodyResult> visibleBodies() const;
    /// The body's name as shown (`shownName`), or "Body" without body information.
    std::string bodyName(const UUID& body) const;

    /// OK of the open command: while a regeneration runs, a ready command is committed once
    /// the last run has been applied.
    void commitCommand();
    /// Drops the open command's deferred OK and cancels it.
    void cancelCommand();
    /// Runs `then` on the main thread once the OK waiting for the regeneration is in the project,
    /// at once when none waits and nothing asked before it still waits: each runs in the order
    /// asked. Never for an OK that came to nothing: its command stays open and says why. The wait
    /// holds the editor.
    void afterHeldCommit(std::function<void()> then);

    // Sketch mode and the selection.
    /// Opens a sketch for editing and turns the camera to its plane once the running regeneration
    /// has been applied.
    void enterSketch(const UUID& sketch);
    /// Appends an empty sketch on `plane` and opens it. On a face it keeps the face's anchors,
    /// measured on the bodies shown, by which it finds the face again after earlier steps change.
    void newSketch(const TolvaCore::PlaneRef& plane);
    /// Ends sketch mode, giving back the ribbon tab and, in perspective, the camera of before it.
    void leaveSketch();
    /// The plane of the sketch being edited, from the last result.
    std::optional<TolvaKernel::Plane> sketchPlane() const;
    /// The sketch a sketch-based command works on: the selected sketch, the open one, or the
    /// last active one.
    std::optional<UUID> currentSketchID() const;
    /// The user's choice, or shown exactly when no step consumes the sketch.
    bool isSketchVisible(const UUID& sketch) const;
    /// The sketches that active extrudes and revolves consume.
    std::set<UUID> usedSketches() const;
    /// Whether the viewport draws the sketch: shown, used by the open command's draft, or
    /// selected and not hidden by the user.
    bool isSketchDrawn(const UUID& sketch) const;
    /// Hiding a sketch also drops its regions from the selection.
    void setSketchVisible(const UUID& sketch, bool visible);
    void setAllSketchesHidden(bool hidden);
    /// The first face of the selection, in the order picked.
    std::optional<Pick::Face> firstSelectedFace() const;
    std::vector<Pick::Edge> selectedEdges() const;

    // Camera moves: one animation at a time, each starting where the camera is.
    /// The duration every programmatic camera move takes, seconds.
    static constexpr double cameraMoveDuration = 0.35;
    /// Moves the camera to `to` in steps of 8 ms, eased; a duration that is not a positive
    /// finite number jumps.
    void animateCamera(const Camera& to, double duration);
    /// Stops a camera move where it is; the user's own camera moves do so first.
    void cancelCameraAnimation();
    /// Frames the visible bodies (a default box without any).
    void zoomToFit(bool animated);
    /// Frames the visible bodies from the default direction, in perspective.
    void homeView();

    // Print check and print overlays.
    /// Switching on starts a check; switching off drops the report and any check under way.
    void setPrintCheck(bool on);
    /// Checks the visible bodies when the check is on; only the newest check's report is kept.
    void startPrintCheck();
    /// Moves the camera to look at a reported spot.
    void showSpot(const TolvaCore::PrintSpot& spot);
    /// The area of the body's downward faces that lean past the overhang limit and do not touch
    /// the bed, mm².
    double overhangArea(const TolvaCore::BodyResult& body) const;
    void toggleLayers();
    /// The renderer's parameters, all zero when off: (1, -sin limit, bed height, 0).
    std::array<float, 4> overhangFaces() const;
    /// (1, layer height, bed height, model size of one view point).
    std::array<float, 4> layerLines() const;
    /// The section's normal and its signed distance from the origin along that normal.
    std::array<float, 4> sectionPlane() const;
    /// Stores the printer's fit offset, clamped to -0.5 to 1 mm and rounded to 0.001 mm, and
    /// sets it as the project's.
    void setFitOffset(double offset);
    /// The number of surface samples a print check takes at most.
    static constexpr int printCheckSamples = 160000;

    // Imports.
    /// Places a drawing `width` mm wide in the open sketch, or in a new sketch on the selected
    /// flat face or origin plane (xy otherwise), and selects what it placed.
    void placeSVG(const TolvaCore::SVGDrawing& drawing, double width);
    /// A map file goes into the open map command, or starts one.
    void importMap(const std::string& fileName, const std::vector<uint8_t>& data);
    /// Runs a script away from the main thread, after the regenerations handed over before it,
    /// and rebuilds the project from it once it ran; a run that fails changes nothing. `ended`
    /// is told on the main thread how the run ended. A newer run, an edit of the project and
    /// stopScriptRun drop the run under way, stopping it at its next check.
    void runScriptFile(const std::string& script, bool adding, std::function<void(ScriptRunEnd)> ended);
    /// Drops the script run under way, if any: for a window that closes and a sheet cancelled.
    void stopScriptRun();
    /// A mesh or STEP file becomes a new import step, framed once it is built; throws the
    /// reader's error before anything changes. readMesh (EditorReading.h) reads it off this thread.
    void importMesh(const std::vector<uint8_t>& data, const std::string& baseName, const std::string& extension);
    /// Adds the import step `add` makes, after leaving an open sketch, selects it and frames the
    /// bodies once it is built.
    void addImport(const std::function<UUID(Project&)>& add);

    // Exports.
    /// The sheet's starting choices for a preset: the remembered format, quality and file per
    /// body, and the preset's bodies.
    TolvaCore::Exporter::Options exportOptions(const TolvaCore::Exporter::Preset& preset) const;
    /// Remembers the sheet's choices for the next export.
    void saveExportOptions(TolvaCore::Exporter::Format format, bool filePerBody, TolvaCore::Exporter::Quality quality);
    /// The files, or the exporter's sentence when it failed.
    struct ExportOutcome {
        std::vector<TolvaCore::Exporter::File> files;
        std::optional<std::string> failure;
    };
    /// Makes the files away from the main thread once the running regeneration is over, and
    /// hands them to `done` on the main thread.
    void makeExportFiles(const TolvaCore::Exporter::Options& options, const std::string& baseName,
                         std::function<void(ExportOutcome)> done);
    static constexpr std::string_view exportFormatKey = "exportFormat";
    static constexpr std::string_view exportQualityKey = "exportQuality";
    static constexpr std::string_view exportFilePerBodyKey = "exportFilePerBody";

    /// The sketch being edited: the sketch step named by the mode, when it is one.
    std::optional<TolvaCore::Sketch> editingSketch() const;
    void bumpSceneRevision() { sceneRevision = sceneRevision.get() + 1; }

    // Tool choice and the heads-up display (EditorTools.cpp).
    /// Makes `tool` active: an open spline is finished first, the draft dropped, and the tool
    /// remembered for its family.
    void selectTool(SketchTool tool);
    /// The tool last chosen in a family, else its first.
    SketchTool lastTool(SketchToolFamily family) const;
    /// The values the display offers, in order: none outside sketch mode, while a command is open
    /// or before the first tap.
    std::vector<HUDField> hudFields() const;
    /// Where the next tap lands: the cursor moved by the typed values.
    std::optional<TolvaKernel::Vec2> constrainedCursor() const;
    /// The typed value of a field, else the one measured at the constrained cursor.
    std::optional<double> hudValue(HUDField field) const;
    /// Stores a typed value (none removes it); a value that is not finite is not stored.
    void setHUDLock(HUDField field, std::optional<double> value);
    /// Return: taps at the constrained cursor and drops the typed values.
    void acceptTypedPoint();
    /// Esc: drops the typed values and backs out one level (command, shape, face pick, tool, selection).
    void escape();

    // Drafting (EditorDrafting.cpp).
    /// A tap of the active tool at a sketch-plane point: grows the draft or adds the finished shape.
    void sketchTap(TolvaKernel::Vec2 p);
    /// The entities the active tool makes from the points, or none when they make no shape.
    std::optional<std::vector<TolvaCore::SketchEntity>> draftEntities(std::span<const TolvaKernel::Vec2> points) const;
    /// The shape being drawn, completed at the constrained cursor, for the renderer.
    std::vector<TolvaCore::SketchEntity> draftPreview() const;
    /// Adds the fit-point spline drawn so far (two points or more) and clears the draft.
    void finishSpline();
    /// The direction leaving the newest open curve of the sketch being edited that ends at `p`.
    std::optional<TolvaKernel::Vec2> tangentDirection(TolvaKernel::Vec2 p) const;

    // Picking (EditorPick.cpp).
    /// The face or edge of a visible body of `in` under a view point; an edge within 7 view points
    /// wins over the face unless it lies wholly behind it.
    std::optional<Pick> pick(TolvaKernel::Vec2 at, const TolvaCore::RegenResult& in, bool edges) const;
    /// Where the view ray meets the plane of the sketch being edited, in plane coordinates.
    std::optional<TolvaKernel::Vec2> planePoint(TolvaKernel::Vec2 at) const;
    /// The nearest hit of a ray with a render mesh, through the trees kept for picking.
    std::optional<RayHit> meshHit(const std::shared_ptr<const TolvaKernel::Mesh>& mesh, const Ray& ray) const;
    /// Removes the selected entities from the sketch being edited and empties the selection.
    void deleteSelection();
    /// Stores an entity edited elsewhere over the one with its id in the sketch being edited.
    void replaceSketchEntity(const TolvaCore::SketchEntity& entity, MergeKey merge = noMerge);

    // Sketch pointer input (EditorPointer.cpp).
    /// Model millimetres per view point at the camera target.
    double viewScale() const;
    /// The point snapped to the nearest sketch point, draft point or origin within 10 view points
    /// (true), else to the grid (false).
    std::pair<TolvaKernel::Vec2, bool> snapPoint(TolvaKernel::Vec2 p) const;
    /// The entity within 8 view points of a view point, in `sketch` (default: the sketch being edited).
    std::optional<Pick> sketchEntity(TolvaKernel::Vec2 at, const TolvaCore::Sketch* sketch = nullptr) const;
    /// What a click without an open command would pick.
    std::optional<Pick> hoverPick(TolvaKernel::Vec2 at) const;
    /// The pointer moved to a view point, or left the view (none): cursor, snap and hover follow.
    void pointerMoved(std::optional<TolvaKernel::Vec2> to);
    /// A viewport click, `extend` with the selection-extending modifier.
    void click(TolvaKernel::Vec2 at, bool extend);
    /// Trims or rounds the sketch being edited at a view point, by the active tool.
    void applySketchEdit(TolvaKernel::Vec2 at);

    /// The user-settings keys of the print settings.
    static constexpr std::string_view nozzleKey = "printNozzle";
    static constexpr std::string_view layerKey = "printLayer";
    static constexpr std::string_view printerKey = "printPrinter";
    static constexpr std::string_view bridgeKey = "printBridge";
    /// Followed by the printer id.
    static constexpr std::string_view fitOffsetKeyPrefix = "fitOffset.";

private:
    Editor(Project project, EditorHost host);

    /// What one run hands back: both results, or the sentence of an evaluation that threw.
    struct RegenOutcome {
        TolvaCore::RegenResult base;
        TolvaCore::RegenResult shown;
        std::optional<std::string> failure;
        bool stopped = false;
    };
    void applyRegeneration(RegenOutcome outcome);
    /// Starts a run, or folds the request into the one after the run under way.
    void runRegeneration();
    /// Whether something the view draws besides the results may have changed since the last run
    /// was applied: after every request but a project edit that only renamed steps or bodies.
    bool drawnChanged_ = true;
    void rebuildLibraryPreviewIfOpen();
    void turnToSketchPlane(const UUID& sketch);
    /// How often the turn to a new sketch, an export and a save look whether the regeneration is over.
    static constexpr HostLoop::Duration regenerationLook = std::chrono::milliseconds(20);
    /// Runs `then` on the main thread once `regenerating` has fallen, looking every `look`. The
    /// wait holds the editor.
    void afterRegeneration(HostLoop::Duration look, std::function<void()> then);
    /// What waits for the held OK, in the order asked.
    std::vector<std::function<void()>> heldCommitWaiters_;
    /// Runs the waiters once the OK `held` is in, looking every `regenerationLook`; drops them
    /// when it came to nothing.
    void watchHeldCommit(const UUID& held);

    /// The camera moved and distanced to frame the visible bodies.
    Camera framingVisibleBodies(Camera camera) const;
    /// The lowest point of the visible bodies, 0 without any.
    double bedHeight() const;
    struct CameraAnimation;
    /// A print check under way; cancelled when a newer one starts or the check is switched off.
    struct PrintTask {
        bool cancelled = false;
    };
    std::shared_ptr<PrintTask> printTask_;
    /// The script run under way: its stop and whom to tell how it ended.
    struct ScriptTask {
        TolvaKernel::Cancellation stop;
        std::function<void(ScriptRunEnd)> ended;
    };
    std::shared_ptr<ScriptTask> scriptTask_;
    /// Applies a finished run, unless it was dropped meanwhile.
    void endScriptRun(const std::shared_ptr<ScriptTask>& task, std::optional<Project> built,
                      std::optional<TolvaCore::ScriptError> error);
    std::shared_ptr<CameraAnimation> cameraAnimation_;

    EditorHost host_;
    /// A run has been handed to the backend and not applied yet.
    bool regenRunning_ = false;
    bool pendingRegen_ = false;
    /// The run under way's; every run gets its own.
    std::shared_ptr<TolvaKernel::Cancellation> regenStop_;
    /// What the run under way builds, shared with it.
    std::shared_ptr<const Project> regenBase_, regenShown_;
    Observable<TolvaCore::PrintSettings> printSettings_;
    /// A text entity at `p`; along the curve under it for the text-on-path tool.
    void placeText(TolvaKernel::Vec2 p);
    /// The polyline of the open or closed curve under a sketch-plane point, for text to follow.
    std::optional<std::vector<TolvaKernel::Vec2>> textPath(TolvaKernel::Vec2 p) const;

    /// A click that selects: the pick under the pointer replaces the selection, or with `extend`
    /// joins or leaves it.
    void selectAt(TolvaKernel::Vec2 at, bool extend);
    /// A click while waiting for a face: a new sketch on the flat face under the pointer.
    void sketchOnFaceAt(TolvaKernel::Vec2 at);
    /// The end of a line of `sketch` nearest a view point, within 14 view points.
    std::optional<TolvaKernel::Vec2> cornerNear(TolvaKernel::Vec2 at, const TolvaCore::Sketch& sketch) const;

    /// Picking happens on every pointer move; the trees of the meshes it tests are kept.
    mutable MeshPickCache pickCache_;
    Project shownProject() const;
    mutable Project shown_;
    mutable bool shownStale_ = true;
};

} // namespace Quarvel
