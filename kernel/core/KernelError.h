#pragma once
// The one error type of the kernel.
#include <exception>
#include <optional>
#include <string>

namespace TolvaKernel {

/// A kernel failure: its kind and a complete sentence for the user. `what()` is that sentence,
/// unchanged.
struct KernelError : std::exception {
    enum class Kind { kernel = 1, invalidResult = 2, input = 3, io = 4 };

    Kind kind;
    std::string message;

    KernelError(Kind kind, std::string message) : kind(kind), message(std::move(message)) {}
    const char* what() const noexcept override { return message.c_str(); }
    friend bool operator==(const KernelError& a, const KernelError& b) {
        return a.kind == b.kind && a.message == b.message;
    }

    /// The kind with this raw value, or nothing for a value outside 1...4.
    static std::optional<Kind> kindFromRawValue(int raw) {
        if (raw < 1 || raw > 4) return std::nullopt;
        return static_cast<Kind>(raw);
    }
    static int rawValue(Kind kind) { return static_cast<int>(kind); }
};

} // namespace TolvaKernel
