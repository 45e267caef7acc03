/*
 * Moves the bytes into one immutable shared vector; an object without one, default-made or moved
 * from, reads as a static empty vector.
 */
#include "core/foundation/SharedBytes.h"

namespace TolvaCore {

SharedBytes::SharedBytes(std::vector<uint8_t> bytes)
    : bytes_(std::make_shared<const std::vector<uint8_t>>(std::move(bytes))) {}

SharedBytes::SharedBytes(std::initializer_list<uint8_t> bytes) : SharedBytes(std::vector<uint8_t>(bytes)) {}

const std::vector<uint8_t>& SharedBytes::get() const {
    static const std::vector<uint8_t> none;
    return bytes_ ? *bytes_ : none;
}

} // namespace TolvaCore
