#pragma once
// Test helper: the message of the failure a call throws.
#include <exception>
#include <string>

/// `what()` of the exception `run` throws, or "no failure".
template <class F>
std::string failureMessage(F&& run) {
    try {
        run();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "no failure";
}
