#include "core/script/ScriptParameters.h"

#include "core/foundation/CNumber.h"
#include "core/foundation/Unicode.h"

#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <unordered_set>

namespace TolvaCore {

namespace {

// Numbers in scripts keep 6 decimals.
constexpr double decimalScale = 1e6;
// From here on a number is written with its point; a double this large has no digits past the
// sixth decimal, so rounding is skipped (scaling it could overflow to infinity).
constexpr double largeWhole = 1e15;
constexpr std::size_t titleLength = 40;
// The header the printer writes above a printed timeline: such a script has no title of its own.
constexpr std::string_view printedHeader = "Change a value and press Run";

// White space is written as the set [\p{WhiteSpace}] (what \s means) and digits as [0-9]: ICU runs a
// loop over a set without keeping a state per character, so a long line costs linear time and
// bounded memory, where \s and \d keep one per character. Other digits never convert to a number,
// so [0-9] finds the same value lines and ranges. The number has one way to split its digits and the
// space after "#" is taken at once, so no line is tried in more than one way.
constexpr const char* valueLineSource =
    R"re(^[\p{WhiteSpace}]*([A-Za-z_][A-Za-z0-9_]*)[\p{WhiteSpace}]*=[\p{WhiteSpace}]*(-?(?:[0-9]+(?:\.[0-9]*)?|\.[0-9]+)(?:[eE][-+]?[0-9]+)?|true|false|"[^"\n]*")[\p{WhiteSpace}]*(?:#(?>[\p{WhiteSpace}]*)(.*))?$)re";
constexpr const char* rangeSource =
    R"re(\([\p{WhiteSpace}]*(-?[0-9]+(?:\.[0-9]+)?)[\p{WhiteSpace}]*(?:to|–|-|\.\.)[\p{WhiteSpace}]*(-?[0-9]+(?:\.[0-9]+)?)[\p{WhiteSpace}]*\)[\p{WhiteSpace}]*$)re";
constexpr const char* choicesSource = R"re(\(([^(),]*,[^()]*)\)[\p{WhiteSpace}]*$)re";

enum class Pattern { valueLine, range, choices };

// Compiled on first use (thread-safe static) and shared read-only; each call matches with its own
// matcher.
const icu::RegexPattern& pattern(Pattern which) {
    static const std::array<std::unique_ptr<icu::RegexPattern>, 3> compiled = [] {
        std::array<std::unique_ptr<icu::RegexPattern>, 3> out;
        const std::array<const char*, 3> sources = {valueLineSource, rangeSource, choicesSource};
        for (std::size_t i = 0; i < sources.size(); ++i) {
            UErrorCode status = U_ZERO_ERROR;
            UParseError where;
            out[i].reset(icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(sources[i]), 0, where, status));
            if (U_FAILURE(status)) throw std::logic_error("A value-line pattern does not compile.");
        }
        return out;
    }();
    return *compiled[std::size_t(which)];
}

// Matches UTF-8 text in place: group offsets are byte offsets into the text given.
class Matcher {
public:
    explicit Matcher(Pattern which) {
        UErrorCode status = U_ZERO_ERROR;
        matcher_.reset(pattern(which).matcher(status));
        if (U_FAILURE(status)) throw std::logic_error("A value-line matcher could not be made.");
    }
    ~Matcher() { utext_close(&text_); }
    Matcher(const Matcher&) = delete;
    Matcher& operator=(const Matcher&) = delete;

    /// The first match in `s`; the patterns anchor themselves where they must.
    bool find(std::string_view s) {
        if (!reset(s)) return false;
        UErrorCode status = U_ZERO_ERROR;
        return matcher_->find(0, status) && U_SUCCESS(status);
    }
    /// Where a group of the last match starts and ends, or none when it took no part.
    std::optional<std::pair<std::size_t, std::size_t>> span(int group) const {
        UErrorCode status = U_ZERO_ERROR;
        const int64_t start = matcher_->start64(group, status), end = matcher_->end64(group, status);
        if (U_FAILURE(status) || start < 0) return std::nullopt;
        return std::pair{std::size_t(start), std::size_t(end)};
    }
    std::string_view group(int g) const {
        const auto at = span(g);
        return at ? subject_.substr(at->first, at->second - at->first) : std::string_view();
    }

private:
    bool reset(std::string_view s) {
        subject_ = s;
        UErrorCode status = U_ZERO_ERROR;
        utext_openUTF8(&text_, s.data(), int64_t(s.size()), &status);
        if (U_FAILURE(status)) return false;
        matcher_->reset(&text_);
        return true;
    }

    std::unique_ptr<icu::RegexMatcher> matcher_;
    UText text_ = UTEXT_INITIALIZER;
    std::string_view subject_;
};

// Whether the character after (or, backward, before) byte `at` is white space; `next` is past it.
bool whiteAt(std::string_view s, std::size_t at, std::size_t& next, bool backward) {
    int32_t i = int32_t(at);
    UChar32 c = 0;
    const auto* bytes = reinterpret_cast<const uint8_t*>(s.data());
    if (backward)
        U8_PREV(bytes, 0, i, c);
    else
        U8_NEXT(bytes, i, int32_t(s.size()), c);
    next = std::size_t(i);
    return c >= 0 && Unicode::isWhite(c);
}

// Trimmed of Unicode white space at both ends.
std::string_view trimmed(std::string_view s) {
    std::size_t begin = 0, end = s.size(), next = 0;
    while (begin < end && whiteAt(s.substr(0, end), begin, next, false)) begin = next;
    while (end > begin && whiteAt(s.substr(0, end), end, next, true)) end = next;
    return s.substr(begin, end - begin);
}

struct Line {
    std::string_view text;
    std::string_view ending; // "\n", "\r\n" or nothing for the last line
};

std::vector<Line> splitLines(std::string_view script) {
    std::vector<Line> lines;
    for (;;) {
        const std::size_t feed = script.find('\n');
        if (feed == std::string_view::npos) {
            lines.push_back({script, {}});
            return lines;
        }
        const std::size_t end = feed > 0 && script[feed - 1] == '\r' ? feed - 1 : feed;
        lines.push_back({script.substr(0, end), script.substr(end, feed + 1 - end)});
        script.remove_prefix(feed + 1);
    }
}

// A line that matches the value-line pattern, with where its value literal stands.
struct ValueLine {
    std::string_view name;
    ScriptParameter::Kind literal; // number, toggle or text
    double value = 0;
    std::string_view text;
    std::pair<std::size_t, std::size_t> valueRange;
    std::string_view comment;
};

std::optional<ValueLine> matchValueLine(std::string_view line, Matcher& m) {
    if (!m.find(line)) return std::nullopt;
    ValueLine v;
    v.name = m.group(1);
    v.valueRange = *m.span(2);
    v.comment = trimmed(m.group(3));
    const std::string_view literal = m.group(2);
    if (literal == "true" || literal == "false") {
        v.literal = ScriptParameter::Kind::toggle();
        v.value = literal == "true" ? 1 : 0;
    } else if (literal.front() == '"') {
        v.literal = ScriptParameter::Kind::text();
        v.text = literal.substr(1, literal.size() - 2);
    } else {
        const auto number = readCNumber(literal);
        if (!number) return std::nullopt;
        v.value = *number;
    }
    return v;
}

struct Matchers {
    Matcher valueLine{Pattern::valueLine};
    Matcher range{Pattern::range};
    Matcher choices{Pattern::choices};
};

// The range at the end of a number line's comment, and the label before it.
void readRange(ScriptParameter& p, std::string_view comment, Matcher& m) {
    p.label = comment;
    if (!m.find(comment)) return;
    const auto lower = readCNumber(m.group(1)), upper = readCNumber(m.group(2));
    if (!lower || !upper || !(*lower < *upper)) return;
    p.range = ScriptParameter::Range{*lower, *upper};
    p.label = trimmed(comment.substr(0, m.span(0)->first));
}

// The choices at the end of a text line's comment, and the label before them; the line's own text
// joins the list when it is not one of them.
void readChoices(ScriptParameter& p, std::string_view comment, Matcher& m) {
    p.label = comment;
    if (!m.find(comment)) return;
    std::vector<std::string> options;
    std::string_view inside = m.group(1);
    for (;;) {
        const std::size_t comma = inside.find(',');
        if (const std::string_view piece = trimmed(inside.substr(0, comma)); !piece.empty())
            options.emplace_back(piece);
        if (comma == std::string_view::npos) break;
        inside.remove_prefix(comma + 1);
    }
    if (options.size() < 2) return;
    if (std::find(options.begin(), options.end(), p.text) == options.end()) options.push_back(p.text);
    p.kind = ScriptParameter::Kind::choice(std::move(options));
    p.label = trimmed(comment.substr(0, m.span(0)->first));
}

ScriptParameter makeParameter(const ValueLine& v, std::size_t line, Matchers& m) {
    ScriptParameter p;
    p.name = v.name;
    p.kind = v.literal;
    p.value = v.value;
    p.text = v.text;
    p.line = line;
    if (v.literal.is<ScriptParameter::Kind::Number>())
        readRange(p, v.comment, m.range);
    else if (v.literal.is<ScriptParameter::Kind::Text>())
        readChoices(p, v.comment, m.choices);
    else
        p.label = v.comment;
    if (p.label.empty()) p.label = p.name;
    return p;
}

std::vector<std::string_view> words(std::string_view line) {
    std::string_view code = trimmed(line.substr(0, line.find('#')));
    std::vector<std::string_view> out;
    while (!code.empty()) {
        const std::size_t start = code.find_first_not_of(" \t");
        if (start == std::string_view::npos) break;
        code.remove_prefix(start);
        const std::size_t end = code.find_first_of(" \t");
        out.push_back(code.substr(0, end));
        code.remove_prefix(end == std::string_view::npos ? code.size() : end);
    }
    return out;
}

bool opensBlock(const std::vector<std::string_view>& w) {
    static constexpr std::array<std::string_view, 4> blockWords = {"repeat", "if", "sketch", "define"};
    if (std::find(blockWords.begin(), blockWords.end(), w[0]) != blockWords.end()) return true;
    return w.size() >= 3 && w[1] == "=" && w[2] == "sketch";
}

// Follows the block structure only as far as needed to leave out value lines inside blocks; a line
// is not run, so an object block is looked into and its `end` is absorbed at depth 0.
std::vector<ScriptParameter> parseLines(const std::vector<Line>& lines, Matchers& m) {
    std::vector<ScriptParameter> out;
    std::unordered_set<std::string_view> taken; // the first line of a name wins
    std::size_t depth = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::vector<std::string_view> w = words(lines[i].text);
        if (w.empty() || w[0] == "else") continue;
        if (w[0] == "end") {
            depth -= depth > 0 ? 1 : 0;
            continue;
        }
        if (opensBlock(w)) {
            ++depth;
            continue;
        }
        if (depth > 0) continue;
        const auto v = matchValueLine(lines[i].text, m.valueLine);
        if (!v) continue;
        if (taken.insert(v->name).second) out.push_back(makeParameter(*v, i + 1, m));
    }
    return out;
}

// The script with the value literal of each parameter that `literalFor` answers replaced.
std::string rewrite(std::string_view script,
                    const std::function<std::optional<std::string>(const ScriptParameter&)>& literalFor) {
    const std::vector<Line> lines = splitLines(script);
    Matchers m;
    std::vector<std::optional<std::string>> replaced(lines.size());
    for (const ScriptParameter& p : parseLines(lines, m)) {
        const auto literal = literalFor(p);
        if (!literal) continue;
        const std::string_view line = lines[p.line - 1].text;
        const auto v = matchValueLine(line, m.valueLine);
        if (!v) continue;
        const auto [begin, end] = v->valueRange;
        replaced[p.line - 1] = std::string(line.substr(0, begin)) + *literal + std::string(line.substr(end));
    }
    std::string out;
    out.reserve(script.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        out += replaced[i] ? std::string_view(*replaced[i]) : lines[i].text;
        out += lines[i].ending;
    }
    return out;
}

bool isWhole(double x) { return std::isfinite(x) && std::trunc(x) == x; }

} // namespace

bool ScriptParameter::isWhole() const {
    return range && TolvaCore::isWhole(value) && TolvaCore::isWhole(range->lower) && TolvaCore::isWhole(range->upper);
}

namespace ScriptParameters {

std::vector<ScriptParameter> parse(std::string_view script) {
    Matchers m;
    return parseLines(splitLines(script), m);
}

std::string apply(const std::map<std::string, double>& values, std::string_view script) {
    return rewrite(script, [&](const ScriptParameter& p) -> std::optional<std::string> {
        const auto it = values.find(p.name);
        // "inf" and "nan" would not read back as numbers: the line keeps its value.
        if (it == values.end() || !std::isfinite(it->second)) return std::nullopt;
        if (p.kind.is<ScriptParameter::Kind::Toggle>()) return it->second == 0 ? "false" : "true";
        if (p.kind.is<ScriptParameter::Kind::Number>()) return format(it->second);
        return std::nullopt;
    });
}

std::string applyTexts(const std::map<std::string, std::string>& texts, std::string_view script) {
    return rewrite(script, [&](const ScriptParameter& p) -> std::optional<std::string> {
        const auto it = texts.find(p.name);
        if (it == texts.end() ||
            !(p.kind.is<ScriptParameter::Kind::Text>() || p.kind.is<ScriptParameter::Kind::Choice>()))
            return std::nullopt;
        std::string literal = "\"";
        const std::string& text = it->second;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '"') literal += '\'';
            // A line break would split the value line; CR LF is one break.
            else if (text[i] == '\n' || (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
                literal += ' ', i += text[i] == '\r' ? 1 : 0;
            else
                literal += text[i];
        }
        return literal + '"';
    });
}

std::string format(double value) {
    if (std::isnan(value)) return "nan";
    const double rounded = std::abs(value) < largeWhole ? std::round(value * decimalScale) / decimalScale : value;
    std::array<char, 400> buffer{}; // room for the largest double written out in full
    if (isWhole(rounded) && std::abs(rounded) < largeWhole) {
        if (rounded == 0) return "0";
        const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), int64_t(rounded));
        return std::string(buffer.data(), end);
    }
    const auto [end, ec] =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), rounded, std::chars_format::fixed, 6);
    std::string_view text(buffer.data(), end);
    while (!text.empty() && text.back() == '0') text.remove_suffix(1);
    return std::string(text);
}

std::string description(std::string_view script) {
    std::string out;
    bool first = true;
    for (const Line& line : splitLines(script)) {
        const std::string_view text = trimmed(line.text);
        if (text.empty() || text.front() != '#') break;
        if (!first) out += ' ';
        out += trimmed(text.substr(1));
        first = false;
    }
    return std::string(trimmed(out));
}

std::optional<std::string> title(std::string_view script) {
    const std::string text = description(script);
    if (text.empty() || text.find(printedHeader) != std::string::npos) return std::nullopt;
    std::string_view sentence = text;
    const std::size_t start = text.find_first_not_of(".:;!?");
    if (start != std::string::npos) {
        sentence = std::string_view(text).substr(start);
        sentence = sentence.substr(0, sentence.find_first_of(".:;!?"));
    }
    std::string head;
    const std::vector<Unicode::Grapheme> characters = Unicode::graphemes(sentence);
    for (std::size_t i = 0; i < std::min(characters.size(), titleLength); ++i) head += characters[i].text;
    const std::string_view kept = trimmed(head);
    if (kept.empty()) return std::nullopt;
    return std::string(kept);
}

} // namespace ScriptParameters

} // namespace TolvaCore
