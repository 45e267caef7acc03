#pragma once
// The function-body step: a body from typed formulas (graph, parametric or implicit surface).
#include "core/model/PlaneRef.h"
#include "core/model/ResultMode.h"
#include "core/foundation/Json.h"
#include "core/foundation/UUID.h"
#include "core/surface/SurfaceBodyMode.h"
#include "kernel/core/Vector.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace TolvaCore {

/// A graph z = f(x, y), a parametric surface or an implicit surface F(x, y, z) = 0, made a body.
struct FunctionBody {
    enum class Kind { graph, parametric, implicit };

    /// A named value the formulas can read; `min` and `max` bound its slider only.
    struct Parameter {
        std::string name;
        double value = 0;
        double min = 0;
        double max = 0;
        friend bool operator==(const Parameter&, const Parameter&) = default;
    };

    std::string name;
    Kind kind = Kind::graph;
    /// One formula per name of `formulaNames(kind)`.
    std::vector<std::string> formulas;
    /// One (lo, hi) range per name of `rangeNames(kind)`.
    std::vector<TolvaKernel::Vec2> ranges;
    std::vector<Parameter> parameters;
    bool logScale = false;
    double width = 80;
    double height = 20;
    int resolution = 80;
    SurfaceBodyMode body;
    PlaneRef plane = PlaneRef::standard(StandardPlane::xy);
    TolvaKernel::Vec2 position;
    bool clipToFace = false;
    ResultMode mode = ResultMode::newBody;
    std::optional<UUID> target;

    friend bool operator==(const FunctionBody&, const FunctionBody&) = default;

    /// A record of this kind; an absent body mode becomes the kind's first body mode.
    static FunctionBody make(std::string name, Kind kind, std::vector<std::string> formulas,
                             std::vector<TolvaKernel::Vec2> ranges, std::vector<Parameter> parameters, bool logScale,
                             int resolution, std::optional<SurfaceBodyMode> body);

    /// The 29 ready-made bodies (14 graphs, 7 parametric, 8 implicit), built once.
    static const std::vector<FunctionBody>& presets();
    /// The first preset named exactly `name`.
    static std::optional<FunctionBody> preset(std::string_view name);
};

inline constexpr std::pair<FunctionBody::Kind, std::string_view> functionKindWords[] = {
    {FunctionBody::Kind::graph, "graph"},
    {FunctionBody::Kind::parametric, "parametric"},
    {FunctionBody::Kind::implicit, "implicit"}};
inline constexpr std::array<FunctionBody::Kind, 3> allFunctionKinds{
    FunctionBody::Kind::graph, FunctionBody::Kind::parametric, FunctionBody::Kind::implicit};

inline std::string_view rawValue(FunctionBody::Kind kind) { return wordOf(kind, functionKindWords); }
inline std::optional<FunctionBody::Kind> functionKindFromRaw(std::string_view text) {
    return caseOfWord<FunctionBody::Kind>(text, functionKindWords);
}
/// "z = f(x, y)", "Parametric", "F(x, y, z) = 0".
std::string_view title(FunctionBody::Kind kind);
/// The variables the kind's formulas may use besides the parameters.
std::vector<std::string_view> variables(FunctionBody::Kind kind);
std::vector<std::string_view> formulaNames(FunctionBody::Kind kind);
std::vector<std::string_view> rangeNames(FunctionBody::Kind kind);
/// The body modes offered for the kind; the first is the default.
std::vector<SurfaceBodyMode> bodyModes(FunctionBody::Kind kind);

inline Json toJSON(FunctionBody::Kind kind) { return toWord(kind, functionKindWords); }
inline FunctionBody::Kind fromJSON(const Json& json, FunctionBody::Kind*) {
    return fromWord<FunctionBody::Kind>(json, functionKindWords);
}
Json toJSON(const FunctionBody::Parameter& parameter);
FunctionBody::Parameter fromJSON(const Json& json, FunctionBody::Parameter*);
Json toJSON(const FunctionBody& record);
FunctionBody fromJSON(const Json& json, FunctionBody*);

} // namespace TolvaCore
