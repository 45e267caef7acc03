#pragma once
// One entry of a context menu or a menu button, built afresh from the editor each time the menu
// opens; its closure acts on the editor.
#include <functional>
#include <string>

namespace Quarvel {

struct MenuEntry {
    enum class Role { plain, destructive, divider };
    std::string title;
    Role role = Role::plain;
    /// A named symbol shown beside the title ("checkmark"), or empty.
    std::string symbol;
    std::function<void()> act;

    static MenuEntry divider() { return {"", Role::divider, "", nullptr}; }
};

} // namespace Quarvel
