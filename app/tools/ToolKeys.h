#pragma once
// The key chords of the tools, in the toolkit's portable key text ("Ctrl+Alt+S"): the window binds
// them and the ribbon's tooltips and the tool search write them out from the same text.
#include <string_view>

namespace Quarvel::ToolKeys {

// Bound by the ribbon.
inline constexpr std::string_view createSketch = "S";
inline constexpr std::string_view move = "M";
inline constexpr std::string_view hole = "H";
inline constexpr std::string_view fillet = "F";
inline constexpr std::string_view measure = "I";
inline constexpr std::string_view extrude = "E";
inline constexpr std::string_view script = "Ctrl+Alt+S";
inline constexpr std::string_view finishSketch = "Ctrl+Return";

// Bound by the menus.
inline constexpr std::string_view partLibrary = "Ctrl+Shift+L";
inline constexpr std::string_view importModel = "Ctrl+Alt+I";
inline constexpr std::string_view runScriptFile = "Ctrl+Shift+R";
inline constexpr std::string_view printCheck = "Ctrl+Alt+P";
inline constexpr std::string_view exportFiles = "Ctrl+Shift+E";

} // namespace Quarvel::ToolKeys
