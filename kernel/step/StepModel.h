#pragma once
// The resolved entity graph of one STEP import: units, geometry entities read into curves and
// surfaces. Every read is cached by entity number, so shared geometry is read once per import.
#include "kernel/core/Basics.h"
#include "kernel/step/StepGeometry.h"
#include "kernel/step/StepParser.h"

#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

namespace TolvaKernel {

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
    std::set<std::int64_t> resolving_;

    Surface3 readSurface(std::int64_t id, const StepEntity& entity);
    Curve3 readCurve(std::int64_t id, const StepEntity& entity);
};

} // namespace TolvaKernel
