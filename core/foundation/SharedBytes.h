#pragma once
// Bytes held once however often they are copied: a project's attachments may run to gigabytes,
// and a project is copied on every edit, every regeneration and every undo step.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <vector>

namespace TolvaCore {

/// Bytes that never change once made; copies share them. Compares by content.
class SharedBytes {
public:
    SharedBytes() = default;
    /// Takes the bytes over: a vector moved in is not copied.
    SharedBytes(std::vector<uint8_t> bytes);
    SharedBytes(std::initializer_list<uint8_t> bytes);
    template <std::input_iterator Iterator>
    SharedBytes(Iterator first, Iterator last) : SharedBytes(std::vector<uint8_t>(first, last)) {}

    const std::vector<uint8_t>& get() const;
    operator const std::vector<uint8_t>&() const { return get(); }
    const uint8_t* data() const { return get().data(); }
    size_t size() const { return get().size(); }
    bool empty() const { return get().empty(); }
    std::vector<uint8_t>::const_iterator begin() const { return get().begin(); }
    std::vector<uint8_t>::const_iterator end() const { return get().end(); }
    /// Shared bytes are equal at once, without their content being compared.
    friend bool operator==(const SharedBytes& a, const SharedBytes& b) {
        return a.bytes_ == b.bytes_ || a.get() == b.get();
    }

private:
    std::shared_ptr<const std::vector<uint8_t>> bytes_;
};

} // namespace TolvaCore
