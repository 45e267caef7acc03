// Any bytes read as a photo (PNG, JPEG or TIFF, with or without a stored orientation) give an
// upright picture within the asked size or the failure sentence.
#include "core/exchange/PhotoOutline.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace TolvaCore::PhotoOutline;
    constexpr int longest = 320;
    try {
        const Picture p = image({data, data + size}, longest);
        if (p.width < 1 || p.height < 1 || std::max(p.width, p.height) > longest ||
            p.rgba.size() != size_t(p.width) * size_t(p.height) * 4)
            std::abort();
    } catch (const Failure& failure) {
        if (std::string_view(failure.what()) != "This file is not a picture that can be read.") std::abort();
    }
    return 0;
}
