#pragma once
// A field that views observe: each write that changes the value (by the type's equality) tells
// the field's subscribers; a type without equality, or a field made to, tells them on every write.
#include <concepts>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace Quarvel {

/// Whether writes are compared before they are announced.
enum class Announce { onChange, always };

template <class T, Announce announce = std::equality_comparable<T> ? Announce::onChange : Announce::always>
class Observable {
public:
    using Subscriber = std::function<void()>;

    Observable() = default;
    explicit Observable(T value) : value_(std::move(value)) {}
    Observable(const Observable&) = delete;
    Observable& operator=(const Observable&) = delete;

    const T& get() const { return value_; }
    operator const T&() const { return value_; }
    const T& operator*() const { return value_; }
    const T* operator->() const { return &value_; }

    /// Stores the value; announces it unless the field compares and the value is unchanged.
    void set(T value) {
        if constexpr (announce == Announce::onChange) {
            if (value == value_) return;
        }
        value_ = std::move(value);
        notify();
    }
    Observable& operator=(T value) {
        set(std::move(value));
        return *this;
    }

    /// Changes the value in place and announces once at the end, as one write would.
    template <class Edit>
    void modify(Edit&& edit) {
        if constexpr (announce == Announce::onChange) {
            T copy = value_;
            edit(copy);
            set(std::move(copy));
        } else {
            edit(value_);
            notify();
        }
    }

    /// Calls `subscriber` after every announced write until it is taken off again.
    uint64_t subscribe(Subscriber subscriber) const {
        subscribers_.emplace_back(++lastToken_, std::move(subscriber));
        return lastToken_;
    }
    void unsubscribe(uint64_t token) const {
        std::erase_if(subscribers_, [&](const auto& entry) { return entry.first == token; });
    }

private:
    void notify() {
        // A subscriber may subscribe or unsubscribe while it is told.
        const auto subscribers = subscribers_;
        for (const auto& entry : subscribers) entry.second();
    }

    T value_{};
    // Watching a field does not change its value.
    mutable std::vector<std::pair<uint64_t, Subscriber>> subscribers_;
    mutable uint64_t lastToken_ = 0;
};

} // namespace Quarvel
