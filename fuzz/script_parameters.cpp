// Any script text gives its value lines, and rewriting them keeps every parameter on its line: the
// same names on the same lines afterwards, the numbers as written (6 decimals), the texts as given.
// The first 8 bytes are the value written into every number and toggle line, the rest the script.
#include "core/script/ScriptParameters.h"

#include <algorithm>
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
    const std::string text(script.substr(0, 24));
    std::string expected;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        expected += text[i] == '"' ? '\'' : text[i] == '\n' ? ' ' : text[i];
    }
    std::map<std::string, std::string> texts;
    for (const auto& p : before) texts[p.name] = text;
    const auto rewritten = ScriptParameters::parse(ScriptParameters::applyTexts(texts, script));
    for (const ScriptParameter& b : before) {
        const bool isText = b.kind.is<ScriptParameter::Kind::Text>() || b.kind.is<ScriptParameter::Kind::Choice>();
        const auto a =
            std::find_if(rewritten.begin(), rewritten.end(), [&](const auto& p) { return p.name == b.name; });
        if (a == rewritten.end() || a->line != b.line) continue; // the new text may make the line read as a block
        if (a->kind.value.index() != b.kind.value.index() || (isText ? a->text != expected : a->value != b.value))
            std::abort();
    }

    (void)ScriptParameters::description(script);
    (void)ScriptParameters::title(script);
    return 0;
}
