#pragma once
// A value a view shows and writes without owning it: the owner decides what a write does
// (clamping, one project edit, a change of the open command).
#include <functional>

namespace Quarvel {

template <class T>
struct Binding {
    std::function<T()> get;
    std::function<void(T)> set;
};

} // namespace Quarvel
