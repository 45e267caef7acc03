#pragma once
// What files decode to, kept by file name with the bytes each came from and shared between
// threads, so that previews and regenerations do not decode the same file again.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace TolvaCore {

/// Decoded values by file name; at most `entries` of them, and at most `bytes` counted as each
/// file's bytes plus the footprint of its value. A value larger than that is handed out, not kept.
template <class T>
class DecodedFileCache {
public:
    using Footprint = std::function<std::size_t(const T&)>;

    DecodedFileCache(std::size_t entries, std::size_t bytes, Footprint footprint)
        : maxEntries_(entries), maxBytes_(bytes), footprint_(std::move(footprint)) {}

    /// The value of these bytes, decoded by `decode` at most once while its entry stays, and
    /// shared, not copied, with every caller. What `decode` throws passes through and changes
    /// nothing.
    std::shared_ptr<const T> value(const std::string& name, const std::vector<std::uint8_t>& data,
                                   const std::function<T()>& decode) {
        {
            std::lock_guard guard(lock_);
            if (const auto it = cache_.find(name); it != cache_.end() && it->second.data == data)
                return it->second.value;
        }
        // Decoded outside the lock: another file may be looked up meanwhile.
        auto value = std::make_shared<const T>(decode());
        const std::size_t size = data.size() + footprint_(*value);
        std::lock_guard guard(lock_);
        cache_.erase(name);
        if (size > maxBytes_) return value;
        std::size_t total = size;
        for (const auto& [key, entry] : cache_) total += entry.data.size() + footprint_(*entry.value);
        while (!cache_.empty() && (cache_.size() + 1 > maxEntries_ || total > maxBytes_)) {
            const auto victim = cache_.begin();
            total -= victim->second.data.size() + footprint_(*victim->second.value);
            cache_.erase(victim);
        }
        cache_.emplace(name, Entry{data, value});
        return value;
    }

    /// The number of values kept.
    std::size_t count() const {
        std::lock_guard guard(lock_);
        return cache_.size();
    }

private:
    struct Entry {
        std::vector<std::uint8_t> data;
        std::shared_ptr<const T> value;
    };
    std::size_t maxEntries_, maxBytes_;
    Footprint footprint_;
    // The lock guards `cache_` only.
    mutable std::mutex lock_;
    std::map<std::string, Entry> cache_;
};

} // namespace TolvaCore
