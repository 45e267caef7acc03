/*
 * Turns a flow-lines record into a solid. build() calls mesh(), which parses the profile, takes
 * the line points from lines() and hands both to FlowLineMesh::build; the triangles are then
 * placed on the plane, split into pieces and made into kernel solids. Formulas read one array of
 * values, variables first and parameters behind them, so the slots filled here must match the name
 * lists in FlowLines. A record that cannot be built ends in a BuildFailure with a sentence for the
 * user, while radius() answers it with nothing.
 */
#include "core/formula/FlowLinesBodies.h"

#include "core/formula/FlowLineMesh.h"
#include "core/formula/Formula.h"
#include "core/formula/IsoSurface.h"
#include "core/model/BuildFailure.h"
#include "kernel/core/Basics.h"
#include "kernel/modelling/Booleans.h"
#include "kernel/modelling/MeshSolid.h"

#include <cmath>
#include <numbers>

namespace TolvaCore::FlowLinesBodies {

using namespace TolvaKernel;

namespace {

constexpr double degree = std::numbers::pi / 180;
// Samples per line: three per detail step of the height, within these bounds.
constexpr double samplesPerStep = 3;
constexpr int fewestSamples = 64;
constexpr int mostSamples = 4000;
constexpr double finestDetail = 0.05;

// The formula parsed against its variables and the parameter names, failures labelled.
Formula parsed(const FlowLines& record, const std::string& label, const std::string& text,
               std::vector<std::string> variables) {
    // Parameters go behind the variables, in the order valueList() uses. The parser takes the
    // first match, so a parameter named like a variable stays hidden by it.
    for (const auto& p : record.parameters) variables.push_back(p.name);
    try {
        return Formula::parse(text, std::move(variables));
    } catch (const Formula::Failure& failure) {
        throw BuildFailure(label + " = " + text + ": " + failure.message());
    }
}

// The variables' slots first, then the parameter values.
std::vector<double> valueList(const FlowLines& record, size_t variables) {
    std::vector<double> values(variables, 0);
    for (const auto& p : record.parameters) values.push_back(p.value);
    return values;
}

} // namespace

// Parses the formula anew at each call, which suits single queries; mesh() parses once for its
// many samples.
std::optional<double> radius(const FlowLines& record, double height) {
    try {
        const Formula profile = parsed(record, "Radius", record.profile, FlowLines::profileVariables());
        std::vector<double> values = valueList(record, 2);
        values[0] = height;
        // Without the guard a height of 0 would divide by zero; t is then 0.
        values[1] = record.height > 0 ? height / record.height : 0;
        const double r = profile.evaluate(values);
        return std::isfinite(r) ? std::optional<double>(r) : std::nullopt;
    } catch (const BuildFailure&) {
        return std::nullopt;
    }
}

std::vector<std::vector<Vec2>> lines(const FlowLines& record, int samples) {
    if (record.count < FlowLines::minCount || record.count > FlowLines::maxCount)
        throw BuildFailure("The number of lines must be from " + std::to_string(FlowLines::minCount) + " to " +
                           std::to_string(FlowLines::maxCount) + ".");
    const Formula path = parsed(record, "Path", record.path, FlowLines::pathVariables());
    // Two samples are the least that give a line both ends, and they keep the divisor m - 1 above
    // 0.
    const int m = std::max(samples, 2);
    const double spacing = 360.0 / record.count;
    // The slots are t, z, i, n and p. The last two are the same for the whole pattern and are set
    // once; the loops refill the others.
    std::vector<double> values = valueList(record, 5);
    values[3] = record.count;
    values[4] = spacing;
    std::vector<std::vector<Vec2>> out;
    for (const double direction : record.crossing ? std::vector<double>{1, -1} : std::vector<double>{1})
        for (int i = 0; i < record.count; ++i) {
            std::vector<Vec2> line;
            line.reserve(size_t(m));
            values[2] = i;
            for (int j = 0; j < m; ++j) {
                values[0] = double(j) / (m - 1);
                values[1] = record.height * values[0];
                const double w = path.evaluate(values);
                line.push_back({(record.phase + spacing * i + direction * w) * degree, values[1]});
            }
            if (!std::all_of(line.begin(), line.end(), [](Vec2 p) { return std::isfinite(p.x); }))
                throw BuildFailure("The path has no value for line " + std::to_string(i) +
                                   " somewhere between the bottom and the top.");
            out.push_back(std::move(line));
        }
    return out;
}

Mesh mesh(const FlowLines& record) {
    const Formula profile = parsed(record, "Radius", record.profile, FlowLines::profileVariables());
    // The negated comparison catches NaN as well; infinity needs its own test.
    if (!(record.height > 0) || !std::isfinite(record.height)) throw BuildFailure("The height must be more than 0.");
    if (!(record.thickness > 0) || !std::isfinite(record.thickness))
        throw BuildFailure("The thickness must be more than 0.");
    // The comparison is false for NaN, so that too falls back to the finest step.
    const double detail = record.detail >= finestDetail ? record.detail : finestDetail;
    // A height of 160 at a detail of 0.8 gives 3 * 160 / 0.8 = 600 samples.
    const auto samples =
        int(boundedInt(samplesPerStep * record.height / detail, fewestSamples, mostSamples, RoundingRule::up));
    FlowLineMesh::Input in;
    std::vector<double> values = valueList(record, 2);
    // The function refers to locals of mesh() and writes to the shared values, so it must not
    // outlive this call or run on two threads at once.
    in.radius = [&](double z) {
        values[0] = z;
        values[1] = z / record.height;
        return profile.evaluate(values);
    };
    in.height = record.height;
    in.lines = lines(record, samples);
    in.lineWidth = record.lineWidth;
    const double d = record.thickness;
    // For a thickness of 1.6 the faces lie at -1.6 and 0 below, 0 and 1.6 above, or -0.8 and 0.8
    // for both sides.
    in.inner = record.side == ThicknessSide::below ? -d : record.side == ThicknessSide::above ? 0 : -d / 2;
    in.outer = record.side == ThicknessSide::below ? 0 : record.side == ThicknessSide::above ? d : d / 2;
    in.rimBottom = record.rimBottom;
    in.rimTop = record.rimTop;
    in.cell = record.detail;
    in.maxGridPoints = maxGridPoints;
    in.simplify = true;
    FlowLineMesh::Result out = FlowLineMesh::build(in);
    return {std::move(out.vertices), std::move(out.triangles), std::move(out.notes)};
}

Body build(const FlowLines& record, const Plane& plane) {
    Mesh wall = mesh(record);
    IsoSurface::Mesh placed{{}, std::move(wall.triangles)};
    placed.vertices.reserve(wall.vertices.size());
    for (const Vec3& v : wall.vertices)
        placed.vertices.push_back(plane.point(record.position + Vec2{v.x, v.y}) + plane.normal * v.z);
    std::vector<ShapeRef> solids;
    for (const auto& piece : IsoSurface::compacted(placed))
        solids.push_back(Kernel::solid(piece.mesh.vertices, piece.mesh.triangles));
    // A single piece stays a plain solid; several are wrapped in a compound, and the user gets a
    // note.
    Body body{solids.size() == 1 ? solids.front() : Kernel::compound(solids), std::move(wall.notes)};
    if (solids.size() > 1)
        body.notes.push_back("The lines make " + std::to_string(solids.size()) +
                             " separate pieces. Add a rim or crossing lines to join them.");
    return body;
}

} // namespace TolvaCore::FlowLinesBodies
