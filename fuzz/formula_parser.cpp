// Any text given to the formula parser gives a formula that evaluates, or a failure sentence.
#include "core/formula/Formula.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace TolvaCore;
    try {
        const Formula formula = Formula::parse({reinterpret_cast<const char*>(data), size}, {"x", "y", "z"});
        const double values[] = {0.5, -1.25, 3};
        (void)formula.evaluate(values);
        (void)formula.evaluate({});
    } catch (const Formula::Failure& failure) {
        const std::string_view text = failure.what();
        if (text.empty() || text.back() != '.') std::abort();
    }
    return 0;
}
