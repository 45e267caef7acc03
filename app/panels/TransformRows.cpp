// Rows of the commands that move, scale, mirror or repeat bodies, and of the curve edits of an
// open sketch.
#include <array>
#include <charconv>

#include "app/commands/DraftSetters.h"
#include "app/commands/NumberText.h"
#include "app/commands/PlaneResolution.h"
#include "app/commands/TypedValues.h"
#include "app/panels/PanelKindsInternal.h"

namespace Quarvel {

using namespace TolvaCore;
using Field = Command::Field;
using K = ValueKey;
using TolvaKernel::Vec3;

namespace {

// The smallest scale factor.
constexpr double minFactor = 0.001;
constexpr std::array<const char*, 3> axisNames{"X", "Y", "Z"};

// This plain row takes no focus: its active flag is off and it has no activator. `activeBodiesRow`
// fills in both for commands that take picks for another field too.
SelectionRow bodiesRow(Editor& editor, const std::vector<UUID>& bodies) {
    return {"Bodies", countLabel(bodies.size(), "body"), bodies.empty(), false, {}, [&editor] {
                clearPick(editor, PickSlot::bodies);
            }};
}

SelectionRow activeBodiesRow(Editor& editor, const Command& command, const std::vector<UUID>& bodies) {
    SelectionRow row = bodiesRow(editor, bodies);
    row.active = command.activeField == Field::bodies;
    row.activate = activator(editor, Field::bodies);
    return row;
}

// Three segments X, Y, Z standing for 0, 1, 2.
PanelRow axisPicker(const std::string& title, int axis, std::function<void(int)> choose) {
    return picker({title, {"X", "Y", "Z"}, axis, true, std::move(choose)});
}

// Gives a reference into `v`, so it serves both reading and writing, and `v` must outlive the
// result. An axis other than 0 or 1 gives z. The row builders hold const records, so they copy the
// vector before reading it through here.
double& component(Vec3& v, size_t axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

// Six significant digits in the C format, whatever the user's locale ("12.3457, 0").
std::string centreText(TolvaKernel::Vec2 centre) {
    // 32 characters hold six digits with sign, point and exponent, as in -1.23457e-308, so the
    // error code is not looked at. 1234567 reads 1.23457e+06.
    const auto general = [](double v) {
        std::array<char, 32> buffer{};
        const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), v, std::chars_format::general, 6);
        return std::string(buffer.data(), end.ptr);
    };
    return general(centre.x) + ", " + general(centre.y);
}

// Needs `command.pattern` to be set; `sketchModifyRows` returns early without one. The row never
// counts as empty, and its clear button puts the centre back at the origin.
PanelRow centreRow(Editor& editor, const Command& command) {
    return selection({"Centre", centreText(command.pattern->center), false, command.activeField == Field::center,
                      activator(editor, Field::center), [&editor] {
                          setPatternCenter(editor, {0, 0});
                      }});
}

// A setter through the editor's value keys.
std::function<void(double)> keySetter(Editor& editor, K key) {
    // The key is copied but the editor is held by reference, so it must outlive the row.
    return [&editor, key](double v) { setValue(editor, v, key); };
}

} // namespace

// The numbers shown are copies taken when the rows are built, while the handlers go back through
// the editor. Translation is set through value keys; rotation is written straight into the record.
// A command whose draft is no `Move` gets no rows.
std::vector<PanelRow> moveRows(Editor& editor, const Command& command) {
    const auto* move = draftRecord<Move>(command);
    if (!move) return {};
    std::vector<PanelRow> rows{
        selection(bodiesRow(editor, move->bodies)),
        toggle({"Create copy", move->copy, "",
                [&editor](bool on) {
                    editRecord<Move>(editor, [&](Move& m) {
                        // A copy moves one body: the first picked.
                        if (on && m.bodies.size() > 1) m.bodies.resize(1);
                        // Turning the copy off again does not bring the dropped bodies back.
                        m.copy = on;
                    });
                }}),
        value({"X", move->translation.x, "mm", true, keySetter(editor, K::moveX)}),
        value({"Y", move->translation.y, "mm", true, keySetter(editor, K::moveY)}),
        value({"Z", move->translation.z, "mm", true, keySetter(editor, K::moveZ)}),
    };
    for (size_t axis = 0; axis < 3; ++axis) {
        Vec3 rotation = move->rotation;
        rows.push_back(value(
            {std::string("Rotate ") + axisNames[axis], component(rotation, axis), "°", true, [&editor, axis](double v) {
                 editRecord<Move>(editor, [&](Move& m) { component(m.rotation, axis) = v; });
             }}));
    }
    return rows;
}

// The command's `perAxis` flag, not the record, decides between one factor row and three. In
// uniform mode the X factor is the one shown.
std::vector<PanelRow> scaleRows(Editor& editor, const Command& command) {
    const auto* scale = draftRecord<Scale>(command);
    if (!scale) return {};
    const double firstFactor = scale->factors.x;
    std::vector<PanelRow> rows{
        selection(bodiesRow(editor, scale->bodies)),
        toggle({"Uniform", !command.perAxis, "",
                [&editor, firstFactor](bool uniform) {
                    // The command may have ended since the row was built, and the lambda below
                    // dereferences the optional unchecked.
                    if (!editor.command.get()) return;
                    editor.command.modify([&](std::optional<Command>& c) { c->perAxis = !uniform; });
                    // Going back to uniform hands the scale key the X factor the rows were built
                    // with: factors of 2, 3 and 1 send 2. Switching to separate axes sends
                    // nothing.
                    if (uniform) setValue(editor, firstFactor, K::scaleFactor);
                }}),
    };
    if (!command.perAxis) {
        rows.push_back(value({"Factor", firstFactor, "×", true, keySetter(editor, K::scaleFactor)}));
        return rows;
    }
    for (size_t axis = 0; axis < 3; ++axis) {
        Vec3 factors = scale->factors;
        rows.push_back(value({axisNames[axis], component(factors, axis), "×", true, [&editor, axis](double v) {
                                  editRecord<Scale>(editor, [&](Scale& s) {
                                      // A factor of 0, -2 or 0.0005 becomes 0.001. NaN does too,
                                      // as it fails the comparison; `std::max(v, minFactor)` would
                                      // let it through.
                                      component(s.factors, axis) = v > minFactor ? v : minFactor;
                                  });
                              }}));
    }
    return rows;
}

// Picks can go to either of two inputs, so both rows show whether they are active and can take the
// focus. The plane row is marked empty until a plane is picked.
std::vector<PanelRow> mirrorRows(Editor& editor, const Command& command) {
    const auto* mirror = draftRecord<Mirror>(command);
    if (!mirror) return {};
    return {
        selection(activeBodiesRow(editor, command, mirror->bodies)),
        selection({"Plane", planeLabel(editor, mirror->plane), !mirror->plane, command.activeField == Field::plane,
                   activator(editor, Field::plane), [&editor] { clearPick(editor, PickSlot::plane); }}),
        toggle({"Join to the original", mirror->join, "",
                [&editor](bool on) { editRecord<Mirror>(editor, [&](Mirror& m) { m.join = on; }); }}),
    };
}

// A rectangular pattern shows two directions with a count and spacing each; any other kind shows
// an axis, a count and an angle. Directions are indices, 0 to 2 for X to Z, written straight into
// the record, while the numbers go through value keys.
std::vector<PanelRow> patternRows(Editor& editor, const Command& command) {
    const auto* pattern = draftRecord<BodyPattern>(command);
    if (!pattern) return {};
    std::vector<PanelRow> rows{selection(activeBodiesRow(editor, command, pattern->bodies))};
    if (pattern->kind == BodyPattern::Kind::rectangular) {
        rows.push_back(axisPicker("Direction", pattern->direction1, [&editor](int axis) {
            editRecord<BodyPattern>(editor, [&](BodyPattern& p) { p.direction1 = axis; });
        }));
        // Value rows carry doubles, so a count is cast for display and a typed one travels back as
        // a double through its key.
        rows.push_back(value({"Count", double(pattern->count1), "", true, keySetter(editor, K::bodyCount1)}));
        rows.push_back(value({"Spacing", pattern->spacing1, "mm", true, keySetter(editor, K::bodySpacing1)}));
        rows.push_back(axisPicker("Direction 2", pattern->direction2, [&editor](int axis) {
            editRecord<BodyPattern>(editor, [&](BodyPattern& p) { p.direction2 = axis; });
        }));
        rows.push_back(value({"Count 2", double(pattern->count2), "", true, keySetter(editor, K::bodyCount2)}));
        rows.push_back(value({"Spacing 2", pattern->spacing2, "mm", true, keySetter(editor, K::bodySpacing2)}));
    } else {
        // The axis is never empty: its clear button only makes it the input again.
        rows.push_back(selection({"Axis", axisTitle(pattern->axis), false, command.activeField == Field::axis,
                                  activator(editor, Field::axis), activator(editor, Field::axis)}));
        rows.push_back(value({"Count", double(pattern->count), "", true, keySetter(editor, K::bodyCount)}));
        rows.push_back(value({"Angle", pattern->sweep, "°", true, keySetter(editor, K::bodySweep)}));
    }
    rows.push_back(toggle({"Join copies to the original", pattern->join, "", [&editor](bool on) {
                               editRecord<BodyPattern>(editor, [&](BodyPattern& p) { p.join = on; });
                           }}));
    return rows;
}

// Unlike the builders above, this one reads the pattern held in the command itself, not a draft
// record. The curves row is shared; the rest depends on the pattern's kind, and only move and
// circular show a centre.
std::vector<PanelRow> sketchModifyRows(Editor& editor, const Command& command) {
    if (!command.pattern) return {};
    const SketchPattern& pattern = *command.pattern;
    // The curves row is active for any field but the centre, so picks read as going to the curves
    // unless the centre has the focus.
    std::vector<PanelRow> rows{selection({"Curves", countLabel(command.curves.size(), "curve"), command.curves.empty(),
                                          command.activeField != Field::center, activator(editor, Field::profiles),
                                          [&editor] { clearPick(editor, PickSlot::curves); }})};
    switch (pattern.kind) {
    case SketchPattern::Kind::move:
        rows.push_back(toggle({"Keep the originals (copy)", pattern.copy, "", [&editor](bool on) {
                                   // Both the command and its pattern are checked, as either may
                                   // be gone when the toggle fires. The flag is written before
                                   // `applySketchPattern` is called, so that call finds the new
                                   // value.
                                   if (!editor.command.get() || !editor.command.get()->pattern) return;
                                   editor.command.modify([&](std::optional<Command>& c) { c->pattern->copy = on; });
                                   applySketchPattern(editor);
                               }}));
        rows.push_back(value({"X", pattern.offset.x, "mm", true, keySetter(editor, K::curvesX)}));
        rows.push_back(value({"Y", pattern.offset.y, "mm", true, keySetter(editor, K::curvesY)}));
        rows.push_back(value({"Rotate", pattern.angle, "°", true, keySetter(editor, K::curvesAngle)}));
        rows.push_back(centreRow(editor, command));
        break;
    case SketchPattern::Kind::rectangular:
        rows.push_back(value({"X count", double(pattern.countX), "", true, keySetter(editor, K::countX)}));
        rows.push_back(value({"X spacing", pattern.spacing.x, "mm", true, keySetter(editor, K::spacingX)}));
        rows.push_back(value({"Y count", double(pattern.countY), "", true, keySetter(editor, K::countY)}));
        rows.push_back(value({"Y spacing", pattern.spacing.y, "mm", true, keySetter(editor, K::spacingY)}));
        break;
    case SketchPattern::Kind::circular:
        rows.push_back(centreRow(editor, command));
        rows.push_back(value({"Count", double(pattern.count), "", true, keySetter(editor, K::patternCount)}));
        rows.push_back(value({"Angle", pattern.sweep, "°", true, keySetter(editor, K::patternSweep)}));
        break;
    case SketchPattern::Kind::offset: {
        // Copied so that the button's handler does not depend on the `pattern` reference. Flip
        // sends the negated distance through the same key as typing it: 3 becomes -3.
        const double distance = pattern.distance;
        rows.push_back(value({"Distance", distance, "mm", true, keySetter(editor, K::offsetDistance)}));
        rows.push_back(button({"Flip", "arrow.left.arrow.right", "", true, false,
                               [&editor, distance] { setValue(editor, -distance, K::offsetDistance); }}));
        break;
    }
    }
    return rows;
}

} // namespace Quarvel
