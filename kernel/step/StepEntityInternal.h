#pragma once
// How the reader looks at entity instances: the type and arguments of a simple instance,
// references and numbers at an argument, and the sentences of its failures.
#include "kernel/core/KernelError.h"
#include "kernel/step/StepParser.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace TolvaKernel::StepEntities {

/// The instance with that number, or null.
inline const StepEntity* find(const StepTable& table, std::int64_t id) { return table.find(id); }

/// The type of a simple instance; a complex one has none.
inline const std::string* type(const StepEntity& e) { return e.parts.size() == 1 ? &e.parts[0].type : nullptr; }
inline bool startsWith(const std::string& s, std::string_view prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}
inline bool isType(const StepEntity& e, const char* name) { return e.parts.size() == 1 && e.parts[0].type == name; }

/// The arguments of a simple instance; a complex one counts as having none.
inline const std::vector<StepValue>& args(const StepEntity& e) {
    static const std::vector<StepValue> none;
    return e.parts.size() == 1 ? e.parts[0].args : none;
}

inline std::optional<std::int64_t> optionalRef(const std::vector<StepValue>& a, std::size_t i) {
    if (i < a.size() && a[i].is<StepValue::Ref>()) return a[i].get<StepValue::Ref>().id;
    return std::nullopt;
}
/// A reference that must be there: −1 when it is not, which then fails as a missing entity.
inline std::int64_t requiredRef(const std::vector<StepValue>& a, std::size_t i) {
    return optionalRef(a, i).value_or(-1);
}

inline std::optional<double> number(const std::vector<StepValue>& a, std::size_t i) {
    return i < a.size() ? a[i].number() : std::nullopt;
}
inline const StepValue* at(const std::vector<StepValue>& a, std::size_t i) { return i < a.size() ? &a[i] : nullptr; }
inline const std::string* string(const std::vector<StepValue>& a, std::size_t i) {
    return i < a.size() && a[i].is<StepValue::String>() ? &a[i].get<StepValue::String>().text : nullptr;
}

[[noreturn]] inline void damaged(const std::string& detail) {
    throw KernelError(KernelError::Kind::io, "This STEP file is damaged (" + detail + ").");
}
[[noreturn]] inline void damaged(const std::string& what, std::int64_t id) { damaged(what + std::to_string(id)); }
[[noreturn]] inline void unsupported(const std::string& words) {
    throw KernelError(KernelError::Kind::kernel,
                      "This STEP file uses geometry Quarvel can't read yet (" + words + ").");
}
/// The entity type as words: lower case, with `_` as spaces when asked.
inline std::string words(const std::string& type, bool spaces) {
    std::string w;
    for (char c : type) w.push_back(c == '_' && spaces ? ' ' : (c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c));
    return w;
}
/// A point or face point that is not a finite number fails the face.
[[noreturn]] inline void notFinite() {
    throw KernelError(KernelError::Kind::kernel,
                      "A face of this STEP file could not be read (a point is not a finite number).");
}

} // namespace TolvaKernel::StepEntities
