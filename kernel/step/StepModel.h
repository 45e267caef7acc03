#pragma once
// The resolved entity graph of one STEP import: units, geometry entities read into curves and
// surfaces, and solid entities built into closed kernel bodies. Every read is cached by entity
// number, so shared geometry is read once per import.
#include "kernel/core/Basics.h"
#include "kernel/step/FaceTessellator.h"
#include "kernel/step/StepParser.h"

#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

namespace TolvaKernel {

/// The build state of one solid: its points in file units, and the points of every vertex and
/// edge already read, so that faces sharing an edge share its samples.
struct ItemBuild {
    std::vector<Vec3> points;
    std::unordered_map<std::int64_t, int> vertices;
    std::unordered_map<std::int64_t, std::vector<int>> edges;
};

/// One import's view of the entity table. Failures are `KernelError`s: kind io for damage, kind
/// kernel for geometry that is not read.
class StepModel {
public:
    StepModel(StepTable table, const Tolerance& tolerance) : e(std::move(table)), tol(tolerance) {}

    const StepTable e;
    const Tolerance tol;
    double lengthScale = 1; ///< millimetres per file length unit
    double angleScale = 1;  ///< radians per file angle unit

    /// Sets both scales from the file's unit context.
    void readUnits();
    double unitFactor(std::int64_t id, bool length, int depth) const;

    Vec3 point(std::int64_t id) const;
    std::optional<Vec3> direction(std::optional<std::int64_t> id) const;
    const Frame3& frame(std::int64_t id);
    const Curve3& curve(std::int64_t id);
    const Surface3& surface(std::int64_t id);
    BSpline1 bsplineCurve(const StepEntity& entity);
    BSpline2 bsplineSurface(const StepEntity& entity);

    /// The closed, manifold body of a solid entity in millimetres, or nothing when the solid
    /// gives none.
    const Body* body(std::int64_t id);
    /// Whether the entity is a simple solid of one of the five read kinds.
    bool isSolid(std::int64_t id) const;
    /// The same for an entity at hand, without looking it up.
    static bool isSolid(const StepEntity& entity);
    /// The shell entities of a solid, outer shell first.
    std::vector<std::int64_t> shells(std::int64_t id) const;
    std::optional<std::int64_t> closedShell(std::optional<std::int64_t> ref) const;
    std::vector<FaceTessellator::Piece> loop(std::int64_t id, ItemBuild& item);
    std::vector<int> edge(std::int64_t id, ItemBuild& item);
    std::vector<double> edgeParameters(const Curve3& curve, double a, double b) const;
    int vertex(std::int64_t id, ItemBuild& item);

    /// Triangles built so far over all solids of the import.
    std::int64_t builtTriangles = 0;

    /// Marks an entity as being read: catches reference cycles and chains deeper than the cap.
    class Resolving {
    public:
        Resolving(StepModel& model, std::int64_t id, const char* kind);
        ~Resolving();
        Resolving(const Resolving&) = delete;
        Resolving& operator=(const Resolving&) = delete;

    private:
        StepModel& model_;
        std::int64_t id_;
    };

private:
    std::unordered_map<std::int64_t, Frame3> frames_;
    std::unordered_map<std::int64_t, Curve3> curves_;
    std::unordered_map<std::int64_t, Surface3> surfaces_;
    std::unordered_map<std::int64_t, std::optional<Body>> bodies_;
    std::set<std::int64_t> resolving_;

    std::optional<Body> buildBody(std::int64_t id);
    Surface3 readSurface(std::int64_t id, const StepEntity& entity);
    Curve3 readCurve(std::int64_t id, const StepEntity& entity);
};

/// Fails with a `KernelError` of kind input when an import would build or hand out more than
/// 10,000,000 triangles.
void checkTriangleBudget(std::int64_t triangles);

/// A `Body` with each component turned outward, or inward when it lies inside another.
Body orientComponents(Body body);

} // namespace TolvaKernel
