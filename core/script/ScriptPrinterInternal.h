#pragma once
// The writer of one printing and the text forms that the statements of every step share. Used by
// the printer's own files only.
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/document/Project.h"
#include "core/script/ScriptNames.h"
#include "core/script/ScriptParameters.h"

namespace TolvaCore::ScriptPrint {

using TolvaKernel::Vec2;
using TolvaKernel::Vec3;

/// The names of one printing: steps and smart objects by `ScriptNames`, and per sketch the curves
/// that later steps refer to ("c1", "c2", ... in order of first reference).
class Writer {
public:
    explicit Writer(const Project& project) : project(project) {}

    const Project& project;
    ScriptNames names;
    /// Per sketch step id: the name of each referenced entity.
    std::map<UUID, std::map<UUID, std::string>> labels;

    /// Names the curves that revolves, patterns, curve splits, pipes, sweeps and ribs refer to.
    void labelCurves();
    /// The right-hand side of a step's line; empty for a sketch, which is printed as a block.
    std::string statement(const FeatureOperation& operation) const;

    /// A step's script name, else its body's name quoted, else "missing body" quoted.
    std::string body(const UUID& id) const;
    /// As `body`, or "?" quoted when no body is set.
    std::string body(const std::optional<UUID>& id) const;
    std::string bodies(const std::vector<UUID>& ids) const;
    std::string objectName(const UUID& id) const;
    /// "xy", "xz", "yz" or "face N of B", then " offset " and the offset when it is not 0.
    std::string plane(const PlaneRef& plane) const;
    /// As `plane`, or `absent` when no plane is set.
    std::string plane(const std::optional<PlaneRef>& plane, StandardPlane absent) const;
    /// " on " and the plane unless it is xy at offset 0, where new generated bodies stand.
    std::string placedOn(const PlaneRef& plane) const;
    /// " face N of B" per face, joined by ",".
    std::string faces(const std::vector<FaceRef>& faces) const;
    /// The sketch's reference, "." and the entity's curve name ("?" without one).
    std::string curve(const UUID& sketch, const UUID& entity) const;
    /// The curves of a path joined by ", "; empty without a path.
    std::string path(const std::optional<CurveRef>& path) const;
    /// An axis; a bare `line` resolves in `sketch`, the step's own sketch when it has one.
    std::string axis(const Revolve::Axis& axis, const std::optional<UUID>& sketch) const;
    /// " join", " cut" or " intersect" (nothing for a new body), then " into " and the target.
    std::string mode(ResultMode mode, const std::optional<UUID>& target) const;
};

// Text forms.
inline std::string number(double value) { return ScriptParameters::format(value); }
/// "(x, y)".
std::string point(const Vec2& p);
/// "(x, y, z)".
std::string vector(const Vec3& v);
/// " at " and the points joined by ", "; empty for none.
std::string atPoints(const std::vector<Vec2>& points);
/// " at " and the point, unless it is the origin.
std::string position(const Vec2& p);
/// An index counted from 0 written counted from 1; records read from files may hold the largest
/// index of their type, which has no successor in it.
inline std::string oneBased(long long index) {
    return index == std::numeric_limits<long long>::max() ? std::to_string(static_cast<unsigned long long>(index) + 1)
                                                          : std::to_string(index + 1);
}
/// Indices counted from 0 written from 1, joined by ", ".
template <class Index>
std::string indexList(const std::vector<Index>& indices) {
    std::string out;
    for (const Index& i : indices) out += (out.empty() ? "" : ", ") + oneBased(i);
    return out;
}
/// A text between straight double quotes; backslash, double quote and line feed are escaped.
std::string literal(std::string_view text);
/// One line of a sketch block, without its indentation.
std::string entity(const SketchEntity& entity, const std::optional<std::string>& label);

// The statement of each kind of step.
std::string statement(const Writer& w, const Extrude& e);
std::string statement(const Writer& w, const Revolve& r);
std::string statement(const Writer& w, const Primitive& p);
std::string statement(const Writer& w, const Fillet& f);
std::string statement(const Writer& w, const Chamfer& c);
std::string statement(const Writer& w, const Move& m);
std::string statement(const Writer& w, const BodyPattern& p);
std::string statement(const Writer& w, const Scale& s);
std::string statement(const Writer& w, const Combine& c);
std::string statement(const Writer& w, const Shell& s);
std::string statement(const Writer& w, const Mirror& m);
std::string statement(const Writer& w, const OffsetFaces& o);
std::string statement(const Writer& w, const Hole& h);
std::string statement(const Writer& w, const ScrewThread& t);
std::string statement(const Writer& w, const Pipe& p);
std::string statement(const Writer& w, const Sweep& s);
std::string statement(const Writer& w, const Loft& l);
std::string statement(const Writer& w, const Rib& r);
std::string statement(const Writer& w, const Emboss& e);
std::string statement(const Writer& w, const Split& s);
std::string statement(const Writer& w, const MeshImport& m);
std::string statement(const Writer& w, const StepImport& s);
std::string statement(const Writer& w, const SurfaceTexture& t);
std::string statement(const Writer& w, const SurfaceWaves& s);
std::string statement(const Writer& w, const BrimEars& e);
std::string statement(const Writer& w, const PlaceCopies& p);
std::string statement(const Writer& w, const DataBody& d);
std::string statement(const Writer& w, const FunctionBody& f);
std::string statement(const Writer& w, const FlowLines& f);
std::string statement(const Writer& w, const MapImport& m);
std::string statement(const Writer& w, const GearSystem& g);

} // namespace TolvaCore::ScriptPrint
