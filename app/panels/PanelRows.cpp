#include "app/panels/PanelRows.h"

#include "app/commands/DraftSetters.h"
#include "app/editor/Editor.h"
#include "app/scripts/SmartObjectCommands.h"

namespace Quarvel {

using namespace TolvaCore;

std::string countLabel(size_t count, const std::string& noun) {
    if (count == 0) return "None";
    std::string text = std::to_string(count) + " " + noun;
    if (count == 1) return text;
    // A consonant before a final y: "body" takes "bodies".
    if (noun.size() > 1 && noun.back() == 'y' &&
        std::string_view("aeiou").find(noun[noun.size() - 2]) == std::string_view::npos) {
        text.pop_back();
        return text + "ies";
    }
    return text + "s";
}

std::string planeLabel(const Editor& editor, const std::optional<PlaneRef>& plane) {
    return plane ? describePlacement(editor, *plane) : "None";
}

PanelRow operationRow(Editor& editor, ResultMode mode) {
    std::vector<std::string> titles;
    for (ResultMode each : allResultModes) titles.emplace_back(title(each));
    return picker({"Operation", std::move(titles), int(mode), false,
                   [&editor](int chosen) { setResultMode(editor, allResultModes[size_t(chosen)]); }});
}

PanelRow selection(SelectionRow row) { return {"selection:" + row.title, std::move(row)}; }
PanelRow value(ValueRow row) { return {"value:" + row.title, std::move(row)}; }
PanelRow picker(PickerRow row) { return {"picker:" + row.title, std::move(row)}; }
PanelRow toggle(ToggleRow row) { return {"toggle:" + row.title, std::move(row)}; }
PanelRow button(ButtonRow row) { return {"button:" + row.title, std::move(row)}; }
PanelRow note(const std::string& name, NoteRow row) { return {"note:" + name, std::move(row)}; }

} // namespace Quarvel
