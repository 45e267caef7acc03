// Any bytes read as a photo (PNG, JPEG or TIFF, with or without a stored orientation) give an
// upright picture within the asked size or one of the failure sentences.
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
        // Bytes that are no picture, or a picture larger than a photo may be, which says its size.
        const std::string_view text = failure.what();
        if (text != "This file is not a picture that can be read." &&
            !(text.starts_with("This picture is ") && text.ends_with(" in all.")))
            std::abort();
    }
    return 0;
}
