/*
 * Declares the script texts as read-only string views with external linkage, so that any source
 * file including this can read a part's script while the text itself is defined once elsewhere.
 */
#pragma once
// The scripts of the built-in library parts.
#include <string_view>

namespace TolvaCore::PartScripts {

// A view does not own its characters, so the text behind it has to outlive every use.
extern const std::string_view stackableBox;
extern const std::string_view drawerTray;
extern const std::string_view gridfinityBin;
extern const std::string_view gridfinityBaseplate;
extern const std::string_view screwJar;
extern const std::string_view hingedBox;
extern const std::string_view bottleCap;
extern const std::string_view masonLid;
extern const std::string_view boardEnclosure;
extern const std::string_view snapEnclosure;
extern const std::string_view spurGear;
extern const std::string_view knob;
extern const std::string_view wallHook;
extern const std::string_view cableComb;
extern const std::string_view plantPot;
extern const std::string_view nameTag;
extern const std::string_view hoseAdapter;
extern const std::string_view fitTest;
extern const std::string_view threadFitTest;

} // namespace TolvaCore::PartScripts
