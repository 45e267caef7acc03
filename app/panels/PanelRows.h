#pragma once
// The rows the command panel is built from: plain values made afresh from the open command on
// every change, whose closures call the editor. A row changes nothing itself.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/document/FeatureOperation.h"
#include "core/script/ScriptParameters.h"
#include "app/panels/MenuEntry.h"
#include "app/tools/ToolGlyph.h"
#include "kernel/core/Vector.h"

namespace Quarvel {

class Editor;

/// One input of the command: what is picked, a clear button, and a click that makes it the input
/// the viewport fills.
struct SelectionRow {
    std::string title;
    std::string value;
    /// Nothing is picked: the value shows on orange.
    bool cleared = false;
    /// The viewport's clicks go to this input.
    bool active = false;
    /// Empty when clicking the row does nothing.
    std::function<void()> activate;
    /// Empty when the row has no clear button; a cleared row never shows one.
    std::function<void()> clear;
};

/// A number typed in a field, with its unit; the setter clamps and rounds.
struct ValueRow {
    std::string title;
    double value = 0;
    /// "mm", "°", "×" or empty.
    std::string unit;
    bool enabled = true;
    std::function<void(double)> set;
};

/// A choice among labelled options: a menu, or side-by-side segments.
struct PickerRow {
    std::string title;
    std::vector<std::string> options;
    int selected = 0;
    bool segmented = false;
    /// Called with the chosen option's index.
    std::function<void(int)> choose;
    /// Headers over runs of options, each with the index of its run's first option; a menu then
    /// shows them as its sections.
    std::vector<std::pair<size_t, std::string>> sections = {};
    /// The title names the control without being shown: the segments take the whole row.
    bool titleHidden = false;
    /// A small button after the menu ("Edit…"), shown while `press` is set.
    std::string buttonTitle = {};
    std::function<void()> press = {};
};

struct ToggleRow {
    std::string title;
    bool on = false;
    /// Shown as the control's tooltip; may be empty.
    std::string help;
    std::function<void(bool)> set;
    bool enabled = true;
};

struct ButtonRow {
    std::string title;
    /// A named symbol drawn before the title, or empty.
    std::string symbol;
    std::string help;
    bool enabled = true;
    /// Drawn in the small control size.
    bool small = false;
    std::function<void()> press;
    /// Text before the button, the button then at the row's end; or empty.
    std::string label = {};
};

/// A sentence under the rows: an explanation, a warning in orange, a failure in red, or a heading
/// over the rows that follow.
struct NoteRow {
    /// An accent note asks for the next click in the view.
    enum class Style { caption, warning, failure, heading, accent };
    std::string text;
    Style style = Style::caption;
    /// A named symbol drawn before the text, or empty.
    std::string symbol = {};
};

/// A formula typed in a field: handed to `set` only when it reads with `variables`, on Return and
/// when the field is left.
struct FormulaRow {
    std::string title;
    std::string text;
    std::vector<std::string> variables;
    std::function<void(std::string)> set;
};

/// How a typed text reads: the text to hand on, in the form it is stored in, or the sentence
/// saying why it does not read.
struct TextReading {
    std::optional<std::string> value;
    std::string failure;
};
using TextReader = std::function<TextReading(const std::string&)>;

/// A short text typed in a field, such as a speed: handed to `set` only when it reads, on Return
/// and on leaving the field; the sentence of a text that does not read shows under it.
struct EntryRow {
    std::string title;
    std::string text;
    std::string placeholder;
    /// Shown after the field, or empty.
    std::string unit;
    TextReader read;
    std::function<void(std::string)> set;
};

/// Two bare numbers, "low to high", each committed on Return and when its field is left; the
/// setters clamp. The title and unit may be empty.
struct RangeRow {
    std::string title;
    double low = 0, high = 0;
    std::string unit;
    std::function<void(double)> setLow, setHigh;
};

/// A value dragged between `min` and `max`, written at every step; `shown` is its text.
struct SliderRow {
    std::string title;
    double value = 0, min = 0, max = 1;
    std::string shown;
    std::function<void(double)> set;
};

/// A button that opens a menu: presets and the like. Entries without an action head a section.
struct MenuRow {
    std::string title;
    /// The tool's glyph drawn before the title, or none.
    std::optional<ToolGlyph> glyph;
    std::vector<MenuEntry> entries;
};

/// A figure read off the model: a title and its value, the value bold when `strong`.
struct ResultRow {
    std::string title;
    std::string value;
    bool strong = false;
};

/// The header of a collapsible group, closed when first shown; the rows whose `group` is this
/// row's key are shown only while it is open.
struct GroupRow {
    std::string title;
};

/// A picture of `width` × `height` pixels of RGBA bytes shown `shownWidth` × `shownHeight`
/// points, with an optional line over it in those points; a click hands its point in points.
struct PictureRow {
    std::shared_ptr<const std::vector<uint8_t>> rgba;
    int width = 0, height = 0;
    double shownWidth = 0, shownHeight = 0;
    std::optional<std::pair<TolvaKernel::Vec2, TolvaKernel::Vec2>> line;
    std::function<void(TolvaKernel::Vec2)> click;
};

/// The values at the top of a script, each with its control: numbers and switches are handed to
/// `set`, texts and choices to `setText`, as they are typed.
struct ValuesRow {
    std::vector<TolvaCore::ScriptParameter> parameters;
    std::function<void(const std::string& name, double value)> set;
    std::function<void(const std::string& name, const std::string& text)> setText;
};

/// One of `names` driven by a formula: the name chosen from a menu, "=", the formula handed to
/// `setFormula` at every keystroke, and a remove button.
struct BindingRow {
    std::vector<std::string> names;
    /// The name shown, or -1 when the binding's name is not among them.
    int selected = -1;
    std::string formula;
    std::function<void(int)> choose;
    std::function<void(std::string)> setFormula;
    std::function<void()> remove;
};

/// A line between two parts of the rows.
struct DividerRow {};

/// Work that takes a while and ends on its own: a busy indicator.
struct BusyRow {};

/// One row with the key that keeps its widget (and the text being typed) across rebuilds: the
/// row's kind and title, unique within a panel.
struct PanelRow {
    std::string key;
    std::variant<SelectionRow, ValueRow, PickerRow, ToggleRow, ButtonRow, NoteRow, FormulaRow, EntryRow, RangeRow,
                 SliderRow, ResultRow, GroupRow, PictureRow, MenuRow, DividerRow, BusyRow, ValuesRow, BindingRow>
        content;
    /// The key of the group row this row belongs to, or empty.
    std::string group = {};
};

/// "None" for 0, else the count and the noun, plural past one ("1 edge", "3 bodies").
std::string countLabel(size_t count, const std::string& noun);
/// "None" without a plane, else the plane's text ("XY plane + 5 mm", "Body 2, face 4").
std::string planeLabel(const Editor& editor, const std::optional<TolvaCore::PlaneRef>& plane);
/// "Operation": new body, join, cut or intersect; a choice locks the mode for the command.
PanelRow operationRow(Editor& editor, TolvaCore::ResultMode mode);

/// The body a function or map draft adds to: "Target" (click a body), the operation without
/// "New body" while it adds to one, and "New Body".
std::vector<PanelRow> targetRows(Editor& editor, TolvaCore::ResultMode mode,
                                 const std::optional<TolvaCore::UUID>& target);

/// A picker's options as the entries of a menu: each under its section's header, the chosen one
/// checked.
std::vector<MenuEntry> pickerMenu(const PickerRow& row);

/// Rows are built by these, keyed "selection:Title", "value:Title" and so on.
PanelRow selection(SelectionRow row);
PanelRow value(ValueRow row);
PanelRow picker(PickerRow row);
PanelRow toggle(ToggleRow row);
PanelRow button(ButtonRow row);
/// Notes have no title: `name` tells two notes of one panel apart.
PanelRow note(const std::string& name, NoteRow row);
PanelRow formula(FormulaRow row);
PanelRow entry(EntryRow row);
PanelRow range(const std::string& name, RangeRow row);
PanelRow slider(SliderRow row);
PanelRow result(ResultRow row);
PanelRow group(GroupRow row);
PanelRow menu(MenuRow row);
/// Keyed "divider:name", "busy:name", "values:name" and "binding:name".
PanelRow divider(const std::string& name);
PanelRow busy(const std::string& name);
PanelRow values(const std::string& name, ValuesRow row);
PanelRow binding(const std::string& name, BindingRow row);

} // namespace Quarvel
