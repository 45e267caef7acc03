// A user's script file becomes a library part whatever its text: the first line of the input is
// taken as the file name, the rest as the file; its summary and search never fail.
#include "core/script/PartLibrary.h"

#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace TolvaCore;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t cut = std::min(input.find('\n'), input.size());
    const std::string_view name = input.substr(0, cut);
    const LibraryPart part = PartLibrary::userPart(name, std::string(input.substr(std::min(cut + 1, input.size()))));
    if (part.id != "mine/" + std::string(name) || part.group != LibraryPart::Group::mine) std::abort();
    if (part.title.empty() && !name.empty()) std::abort();
    const std::string summary = part.summary();
    // Every part matches a blank search, and one of its own title.
    if (!part.matches("  ") || !part.matches(part.title)) std::abort();
    (void)part.matches(summary);
    return 0;
}
