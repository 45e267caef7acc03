// Any script text gives its value lines, and rewriting them keeps every parameter on its line: the
// same names on the same lines afterwards, the numbers as written (6 decimals), the texts as given.
// The first 8 bytes are the value written into every number and toggle line, the rest the script.
#include "core/script/ScriptParameters.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace {

using namespace TolvaCore;

bool sameNumber(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// What a number line holds after `value` was written into it.
double written(double value, double before) {
    if (!std::isfinite(value)) return before;
    return std::abs(value) < 1e15 ? std::round(value * 1e6) / 1e6 : value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    double value = 12.5;
    if (size >= sizeof value) {
        std::memcpy(&value, data, sizeof value);
        data += sizeof value;
        size -= sizeof value;
    }
    const std::string_view script(reinterpret_cast<const char*>(data), size);
    const auto before = ScriptParameters::parse(script);

    std::map<std::string, double> values;
    for (const auto& p : before) values[p.name] = value;
    const auto after = ScriptParameters::parse(ScriptParameters::apply(values, script));
    if (after.size() != before.size()) std::abort();
    for (std::size_t i = 0; i < before.size(); ++i) {
        const ScriptParameter &b = before[i], &a = after[i];
        if (a.name != b.name || a.line != b.line || a.kind.value.index() != b.kind.value.index()) std::abort();
        if (b.kind.is<ScriptParameter::Kind::Number>() && !sameNumber(a.value, written(value, b.value))) std::abort();
        if (b.kind.is<ScriptParameter::Kind::Toggle>() && a.value != (std::isfinite(value) ? value != 0 : b.value))
            std::abort();
        if (!b.kind.is<ScriptParameter::Kind::Number>() && !b.kind.is<ScriptParameter::Kind::Toggle>() && a != b)
            std::abort();
    }

    // A text that is a piece of the script itself: quotes and line breaks must not break the line.
    std::map<std::string, std::string> texts;
    const std::string text(script.substr(0, 24));
    for (const auto& p : before) texts[p.name] = text;
    for (const auto& p : ScriptParameters::parse(ScriptParameters::applyTexts(texts, script)))
        if (p.text.find('"') != std::string::npos || p.text.find('\n') != std::string::npos) std::abort();

    (void)ScriptParameters::description(script);
    (void)ScriptParameters::title(script);
    return 0;
}
