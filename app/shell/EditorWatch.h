#pragma once
// Observations of editor fields that a view ends when it goes.
#include <functional>
#include <vector>

namespace Quarvel {

class EditorWatch {
public:
    EditorWatch() = default;
    EditorWatch(const EditorWatch&) = delete;
    EditorWatch& operator=(const EditorWatch&) = delete;
    ~EditorWatch() {
        for (const auto& stop : stops_) stop();
    }

    /// Calls `then` after every announced write of `field` for as long as this lives; the field
    /// must outlive it.
    template <class Field>
    void watch(const Field& field, std::function<void()> then) {
        const auto token = field.subscribe(std::move(then));
        stops_.push_back([&field, token] { field.unsubscribe(token); });
    }

private:
    std::vector<std::function<void()>> stops_;
};

} // namespace Quarvel
