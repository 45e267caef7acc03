#pragma once
// The rows the command panel is built from: plain values made afresh from the open command on
// every change, whose closures call the editor. A row changes nothing itself.
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/document/FeatureOperation.h"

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
};

struct ToggleRow {
    std::string title;
    bool on = false;
    /// Shown as the control's tooltip; may be empty.
    std::string help;
    std::function<void(bool)> set;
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
};

/// A sentence under the rows: an explanation, or a warning in orange.
struct NoteRow {
    enum class Style { caption, warning };
    std::string text;
    Style style = Style::caption;
};

/// One row with the key that keeps its widget (and the text being typed) across rebuilds: the
/// row's kind and title, unique within a panel.
struct PanelRow {
    std::string key;
    std::variant<SelectionRow, ValueRow, PickerRow, ToggleRow, ButtonRow, NoteRow> content;
};

/// "None" for 0, else the count and the noun, plural past one ("1 edge", "3 bodies").
std::string countLabel(size_t count, const std::string& noun);
/// "None" without a plane, else the plane's text ("XY plane + 5 mm", "Body 2, face 4").
std::string planeLabel(const Editor& editor, const std::optional<TolvaCore::PlaneRef>& plane);
/// "Operation": new body, join, cut or intersect; a choice locks the mode for the command.
PanelRow operationRow(Editor& editor, TolvaCore::ResultMode mode);

/// Rows are built by these, keyed "selection:Title", "value:Title" and so on.
PanelRow selection(SelectionRow row);
PanelRow value(ValueRow row);
PanelRow picker(PickerRow row);
PanelRow toggle(ToggleRow row);
PanelRow button(ButtonRow row);
/// Notes have no title: `name` tells two notes of one panel apart.
PanelRow note(const std::string& name, NoteRow row);

} // namespace Quarvel
