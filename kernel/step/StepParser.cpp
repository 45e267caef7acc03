/*
 * Turns the bytes of a STEP exchange file into a table of entities sorted by number, and gives
 * typed access to the values in it. `parse` finds the DATA section, then reads one instance after
 * another: a number, one or more keywords, and an argument list for each keyword. `list` and
 * `value` call each other for nested arguments. The parse functions share one byte position, which
 * each leaves just past what it consumed, and `list` also shares a stack of unfinished items. Text
 * is repaired to valid UTF-8 on the way in, and escapes in quoted strings are decoded. Lookups
 * rely on the order and the unique numbers that `parse` establishes at its end.
 */
#include "kernel/step/StepParser.h"

#include "kernel/core/KernelError.h"
#include "kernel/core/Parallel.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <limits>
#include <stdexcept>

namespace TolvaKernel {

namespace {

// Bounds the recursion between `list` and `value`, and with it the call stack a file can use. An
// entity's own argument list counts as the first level, so 64 nested lists are read and a 65th
// fails.
constexpr int maxListDepth = 64;
// Room reserved in the table: about one instance per this many bytes (a facet file takes 54), so
// that the table is not copied as it grows; room never filled costs no memory.
constexpr std::size_t bytesPerEntity = 40;
/// Entities read between looks at a cancellation: some hundred microseconds of reading.
constexpr std::size_t cancelPollEntities = 1024;
constexpr char32_t replacement = 0xFFFD;

// Never returns, which callers rely on: they go on to use a position or an optional straight after
// the check that calls it.
[[noreturn]] void fail(const std::string& detail) {
    throw KernelError(KernelError::Kind::io, "This is not a STEP file Quarvel can read (" + detail + ").");
}

// Unicode scalars of UTF-8 bytes, each maximal ill-formed subsequence read as U+FFFD.
std::u32string decodeUtf8(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b = std::uint8_t(s[i]);
        if (b < 0x80) {
            out.push_back(b);
            ++i;
            continue;
        }
        int need = 0;
        char32_t c = 0;
        // Allowed range of the next continuation byte. Only the second byte of a sequence can have
        // a narrower range than 80 to BF: after E0 and F0 it shuts out overlong forms, after ED
        // the surrogates, and after F4 values above U+10FFFF.
        std::uint8_t lo = 0x80, hi = 0xBF;
        if (b >= 0xC2 && b <= 0xDF)
            need = 1, c = b & 0x1F;
        else if (b >= 0xE0 && b <= 0xEF) {
            need = 2, c = b & 0x0F;
            if (b == 0xE0) lo = 0xA0;
            if (b == 0xED) hi = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            need = 3, c = b & 0x07;
            if (b == 0xF0) lo = 0x90;
            if (b == 0xF4) hi = 0x8F;
        } else {
            // A stray continuation byte, or a lead byte that starts no valid sequence (C0, C1, F5
            // and up), is replaced on its own.
            out.push_back(replacement);
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        int got = 0;
        while (got < need && j < s.size()) {
            const auto t = std::uint8_t(s[j]);
            if (t < lo || t > hi) break;
            c = (c << 6) | (t & 0x3F);
            // The narrowed range applied to the second byte alone, so later bytes get the full
            // one.
            lo = 0x80, hi = 0xBF;
            ++j, ++got;
        }
        out.push_back(got == need ? c : replacement);
        // The byte that broke a sequence is not consumed but read again as a new start. For
        // example, E2 82 41 gives U+FFFD followed by "A".
        i = j;
    }
    return out;
}

// Expects a scalar no larger than U+10FFFF and does not check it; the decoders in this namespace
// keep to that. For example, U+20AC falls in the three-byte range and becomes E2 82 AC.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80)
        out.push_back(char(c));
    else if (c < 0x800) {
        out.push_back(char(0xC0 | (c >> 6)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(char(0xE0 | (c >> 12)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (c >> 18)));
        out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    }
}

std::string encodeUtf8(const std::u32string& s) {
    std::string out;
    out.reserve(s.size());
    for (char32_t c : s) appendUtf8(out, c);
    return out;
}

// Pure ASCII is copied as it is; a single byte of 80 or above sends the whole text through
// decoding and encoding, which leaves valid UTF-8 unchanged and replaces the rest.
std::string repairedUtf8(std::string_view bytes) {
    for (char c : bytes)
        if (std::uint8_t(c) >= 0x80) return encodeUtf8(decodeUtf8(bytes));
    return std::string(bytes);
}

// The value of n hexadecimal scalars from index i, or nothing.
std::optional<std::uint32_t> hexValue(const std::u32string& s, std::size_t i, std::size_t n) {
    // Callers pass at most 8 digits, which is what fits the 32-bit result.
    if (i + n > s.size()) return std::nullopt;
    std::uint32_t v = 0;
    for (std::size_t k = i; k < i + n; ++k) {
        const char32_t c = s[k];
        int d;
        if (c >= '0' && c <= '9')
            d = int(c - '0');
        else if (c >= 'A' && c <= 'F')
            d = int(c - 'A' + 10);
        else if (c >= 'a' && c <= 'f')
            d = int(c - 'a' + 10);
        else
            return std::nullopt;
        v = v * 16 + std::uint32_t(d);
    }
    return v;
}

bool startsWith(const std::u32string& s, std::size_t i, std::u32string_view text) {
    return s.compare(i, text.size(), text) == 0 && i + text.size() <= s.size();
}

// Decodes \\, \X\hh, \X2\...\X0\ and \X4\...\X0\; other backslash sequences stay as written.
std::string decodeEscapes(const std::string& text) {
    const std::u32string s = decodeUtf8(text);
    std::u32string out;
    std::size_t i = 0;
    while (i < s.size()) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out.push_back(s[i++]);
            continue;
        }
        // Tested before the other escapes, so that an escaped backslash followed by "X\E9" stays
        // literal text and does not start a hexadecimal escape.
        if (s[i + 1] == '\\') {
            out.push_back('\\');
            i += 2;
            continue;
        }
        if (startsWith(s, i, U"\\X\\")) {
            // The two digits are taken directly as a code point, so \X\E9 gives U+00E9. Without
            // two valid digits the sequence falls through to the end of the loop, where its
            // backslash is kept as ordinary text.
            if (auto v = hexValue(s, i + 3, 2)) {
                out.push_back(*v);
                i += 5;
                continue;
            }
        }
        const bool wide2 = startsWith(s, i, U"\\X2\\"), wide4 = startsWith(s, i, U"\\X4\\");
        if (wide2 || wide4) {
            const std::size_t group = wide2 ? 4 : 8;
            i += 4;
            std::u16string units;
            std::u32string scalars;
            // Stops at a backslash, at a group that is not hexadecimal, or when too few characters
            // remain. Whatever follows the last good group is then read as normal text.
            while (i + group <= s.size() && s[i] != '\\') {
                const auto v = hexValue(s, i, group);
                if (!v) break;
                if (wide2)
                    units.push_back(char16_t(*v));
                else if (*v <= 0x10FFFF && (*v < 0xD800 || *v > 0xDFFF))
                    scalars.push_back(*v);
                i += group;
            }
            for (std::size_t k = 0; k < units.size(); ++k) {
                const char16_t u = units[k];
                if (u >= 0xD800 && u <= 0xDBFF && k + 1 < units.size() && units[k + 1] >= 0xDC00 &&
                    units[k + 1] <= 0xDFFF) {
                    // Joins a surrogate pair into one scalar. For example, D83D DE00 gives 10000 +
                    // (3D << 10) + 200 = 1F600, all hexadecimal. A surrogate without its partner
                    // becomes U+FFFD in the next branch.
                    out.push_back(0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(units[k + 1]) - 0xDC00));
                    ++k;
                } else if (u >= 0xD800 && u <= 0xDFFF)
                    out.push_back(replacement);
                else
                    out.push_back(u);
            }
            out += scalars;
            if (startsWith(s, i, U"\\X0\\")) i += 4;
            continue;
        }
        out.push_back(s[i++]);
    }
    return encodeUtf8(out);
}

// Whether a real literal that does not fit a double is too large (rather than too small): the
// decimal exponent of its first significant digit is positive.
bool overflows(const char* first, const char* last) {
    // Needed because `from_chars` reports the same error for both directions. For example, 1E400
    // has its first significant digit at exponent 400 and is too large, while 0.001E-400 has it at
    // -403 and is too small.
    const char* e = std::find_if(first, last, [](char c) { return c == 'E' || c == 'e'; });
    long exponent = 0;
    if (e != last) {
        const char* digits = e + 1 + (e + 1 < last && e[1] == '+' ? 1 : 0);
        // The exponent itself does not fit a long, so its sign alone decides.
        if (std::from_chars(digits, last, exponent).ec != std::errc()) return *digits != '-';
    }
    const char* point = std::find(first, e, '.');
    // Adds the place of the first nonzero digit to the exponent: digits before the point count up
    // from 0, digits after it count down from -1. A sign is passed over because it is no digit.
    for (const char* p = first; p < e; ++p)
        if (*p >= '1' && *p <= '9') return exponent + (p < point ? point - p - 1 : point - p) > 0;
    return false;
}

bool isKeywordByte(std::uint8_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

} // namespace

// A typed value is unwrapped through its first argument, at any depth, so LENGTH_MEASURE(25.4)
// gives 25.4. Strings, references, lists and the like give nothing.
std::optional<double> StepValue::number() const {
    if (is<Int>()) return double(get<Int>().value);
    if (is<Real>()) return get<Real>().value;
    if (is<Typed>() && !get<Typed>().args.empty()) return get<Typed>().args.front().number();
    return std::nullopt;
}

// Only the exact texts T and F count. The parser keeps the case of enumerations, so .t. gives
// nothing, and neither does .U.
std::optional<bool> StepValue::boolean() const {
    if (!is<Enumeration>()) return std::nullopt;
    const std::string& t = get<Enumeration>().text;
    if (t == "T") return true;
    if (t == "F") return false;
    return std::nullopt;
}

// Items that are not references are left out, so an index in the result need not match the
// position in the list. A value that is not a list gives an empty result.
std::vector<std::int64_t> StepValue::refs() const {
    std::vector<std::int64_t> out;
    if (!is<List>()) return out;
    for (const StepValue& v : get<List>().items)
        if (v.is<Ref>()) out.push_back(v.get<Ref>().id);
    return out;
}

// Fractions are cut off and results held within -1 to 10000, so 2.9 gives 2, 1E9 gives 10000, and
// -7 or a NaN gives -1. The clamp comes before the cast because converting a double outside the
// range of int is undefined. Items without a number are left out, which shifts the ones after
// them.
std::vector<int> StepValue::ints() const {
    constexpr double lowest = -1, highest = 10000;
    std::vector<int> out;
    if (!is<List>()) return out;
    for (const StepValue& v : get<List>().items)
        if (const auto n = v.number()) {
            const double t = std::trunc(*n);
            out.push_back(std::isnan(t) || t <= lowest ? int(lowest) : t >= highest ? int(highest) : int(t));
        }
    return out;
}

// Like `ints`, this leaves out items without a number, so the result can be shorter than the list.
std::vector<double> StepValue::doubles() const {
    std::vector<double> out;
    if (!is<List>()) return out;
    for (const StepValue& v : get<List>().items)
        if (const auto n = v.number()) out.push_back(*n);
    return out;
}

// Returns the first part with this type, or null when there is none; an empty vector means the
// part exists without arguments. The parser stores keywords in upper case, so `type` must be upper
// case too. The pointer leads into the entity and is valid only as long as its parts are left
// alone.
const std::vector<StepValue>* StepEntity::args(const std::string& type) const {
    for (const Part& p : parts)
        if (p.type == type) return &p.args;
    return nullptr;
}

bool StepEntity::has(const std::string& type) const { return args(type) != nullptr; }

const StepEntity* StepTable::find(std::int64_t id) const {
    // Files number their instances densely as a rule: the instance is then where its number says.
    if (!entries_.empty()) {
        // With #10 first, #12 is expected at index 2. The subtraction is unsigned, so a number
        // below the first wraps to a huge index and fails the bounds check. Gaps in the numbering
        // make the guess miss, and the binary search below takes over.
        const auto guess = std::uint64_t(id) - std::uint64_t(entries_.front().first);
        if (guess < entries_.size() && entries_[std::size_t(guess)].first == id)
            return &entries_[std::size_t(guess)].second;
    }
    const auto it = std::lower_bound(entries_.begin(), entries_.end(), id,
                                     [](const Entry& e, std::int64_t n) { return e.first < n; });
    return it != entries_.end() && it->first == id ? &it->second : nullptr;
}

// Unlike `find`, this throws for a missing number, and what it throws is a `std::out_of_range`,
// not a `KernelError`.
const StepEntity& StepTable::at(std::int64_t id) const {
    if (const StepEntity* e = find(id)) return *e;
    throw std::out_of_range("no entity #" + std::to_string(id));
}

void StepParser::skipSpace() {
    while (!atEnd()) {
        const std::uint8_t c = bytes_[pos_];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            ++pos_;
        } else if (c == '/' && pos_ + 1 < bytes_.size() && bytes_[pos_ + 1] == '*') {
            std::size_t i = pos_ + 2;
            while (i + 1 < bytes_.size() && !(bytes_[i] == '*' && bytes_[i + 1] == '/')) ++i;
            // A comment that is never closed swallows the rest of the input.
            pos_ = i + 1 < bytes_.size() ? i + 2 : bytes_.size();
        } else {
            return;
        }
    }
}

// Moves the position only on a full match. It compares a prefix and does not check that the word
// ends there.
bool StepParser::accept(std::string_view keyword) {
    if (bytes_.size() - pos_ < keyword.size()) return false;
    for (std::size_t i = 0; i < keyword.size(); ++i)
        if (bytes_[pos_ + i] != std::uint8_t(keyword[i])) return false;
    pos_ += keyword.size();
    return true;
}

// "DATA;" outside quoted strings and outside comments: an apostrophe inside a header comment
// must not hide the section.
std::optional<std::size_t> StepParser::findData(std::size_t from) const {
    constexpr std::string_view data = "DATA;";
    bool quoted = false;
    std::size_t i = from;
    while (i < bytes_.size()) {
        const std::uint8_t c = bytes_[i];
        if (c == '\'') {
            // A doubled apostrophe inside a string toggles twice, which leaves the state as it
            // was.
            quoted = !quoted;
            ++i;
            continue;
        }
        if (!quoted && c == '/' && i + 1 < bytes_.size() && bytes_[i + 1] == '*') {
            i += 2;
            while (i + 1 < bytes_.size() && !(bytes_[i] == '*' && bytes_[i + 1] == '/')) ++i;
            i = i + 1 < bytes_.size() ? i + 2 : bytes_.size();
            continue;
        }
        if (!quoted && bytes_.size() - i >= data.size() &&
            std::equal(data.begin(), data.end(), bytes_.begin() + std::ptrdiff_t(i)))
            return i + data.size();
        ++i;
    }
    return std::nullopt;
}

StepTable StepParser::parse() {
    skipSpace();
    if (!accept("ISO-10303-21")) fail("no ISO-10303-21 header");
    const auto data = findData(pos_);
    if (!data) fail("no DATA section");
    pos_ = *data;
    StepTable table;
    table.entries_.reserve(bytes_.size() / bytesPerEntity);
    CancellationPoll poll(cancelPollEntities);
    for (;;) {
        poll();
        skipSpace();
        // Reading ends at the first ENDSEC or at the end of the input, so a file cut off between
        // two instances still yields those before the cut.
        if (atEnd() || accept("ENDSEC")) break;
        if (bytes_[pos_] != '#') fail("unexpected text in DATA at byte " + std::to_string(pos_));
        ++pos_;
        const std::int64_t number = entityNumber();
        skipSpace();
        if (atEnd() || bytes_[pos_] != '=') fail("missing = after #" + std::to_string(number));
        ++pos_;
        skipSpace();
        StepEntity entity;
        // An opening parenthesis straight after the equals sign marks a complex instance: several
        // keyword and argument pairs, each stored as one part. A simple instance becomes an entity
        // with a single part.
        if (!atEnd() && bytes_[pos_] == '(') {
            ++pos_;
            for (;;) {
                skipSpace();
                if (!atEnd() && bytes_[pos_] == ')') {
                    ++pos_;
                    break;
                }
                std::string type = keyword();
                // Also ends the loop when the input stops inside the instance, since no keyword
                // can be read there.
                if (type.empty()) fail("bad complex entity #" + std::to_string(number));
                skipSpace();
                entity.parts.push_back({std::move(type), list()});
            }
        } else {
            std::string type = keyword();
            skipSpace();
            entity.parts.push_back({std::move(type), list()});
        }
        skipSpace();
        // The semicolon may be missing; the next instance then starts at its # sign.
        if (!atEnd() && bytes_[pos_] == ';') ++pos_;
        table.entries_.emplace_back(number, std::move(entity));
    }
    // Files list their instances in increasing number as a rule; a repeated number keeps the
    // instance read last.
    auto& entries = table.entries_;
    const auto byNumber = [](const StepTable::Entry& a, const StepTable::Entry& b) { return a.first < b.first; };
    // The sort must be stable: equal numbers stay in file order, and the loop below depends on
    // that to keep the last one.
    if (!std::is_sorted(entries.begin(), entries.end(), byNumber))
        std::stable_sort(entries.begin(), entries.end(), byNumber);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Skips an entry whose successor has the same number. For example, #5, #7, #7 keeps the
        // first and the third, and the third moves down to index 1.
        if (i + 1 < entries.size() && entries[i + 1].first == entries[i].first) continue;
        if (kept != i) entries[kept] = std::move(entries[i]);
        ++kept;
    }
    entries.erase(entries.begin() + std::ptrdiff_t(kept), entries.end());
    return table;
}

// Without any digit the result is 0 and nothing is consumed.
std::int64_t StepParser::entityNumber() {
    std::int64_t n = 0;
    while (!atEnd() && bytes_[pos_] >= '0' && bytes_[pos_] <= '9') {
        const int digit = bytes_[pos_] - '0';
        // Checked before multiplying, since signed overflow is undefined: n * 10 + digit fits
        // exactly when n is at most (max - digit) / 10.
        if (n > (std::numeric_limits<std::int64_t>::max() - digit) / 10)
            fail("entity number too large at byte " + std::to_string(pos_));
        n = n * 10 + digit;
        ++pos_;
    }
    return n;
}

std::string StepParser::keyword() {
    std::string k;
    while (!atEnd() && isKeywordByte(bytes_[pos_])) {
        const std::uint8_t c = bytes_[pos_++];
        k.push_back(c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : char(c));
    }
    return k;
}

// Items collect on `pending_`, which all open lists share, and move into a vector of the right
// size at the closing parenthesis. In (1,(2,3)) the inner list starts at index 1, takes 2 and 3
// off again, and leaves the 1 for the outer list.
std::vector<StepValue> StepParser::list() {
    if (atEnd() || bytes_[pos_] != '(') fail("expected ( at byte " + std::to_string(pos_));
    if (depth_ >= maxListDepth) fail("lists nested too deep at byte " + std::to_string(pos_));
    ++pos_;
    ++depth_;
    skipSpace();
    const std::size_t first = pending_.size();
    for (;;) {
        if (atEnd()) fail("file ends inside a list");
        if (bytes_[pos_] == ')') {
            ++pos_;
            break;
        }
        StepValue next = value();
        pending_.push_back(std::move(next));
        skipSpace();
        // Commas are optional between values and allowed after the last, but two in a row fail,
        // because `value` cannot start at a comma.
        if (!atEnd() && bytes_[pos_] == ',') ++pos_;
        skipSpace();
    }
    --depth_;
    const auto begin = pending_.begin() + std::ptrdiff_t(first);
    std::vector<StepValue> values(std::make_move_iterator(begin), std::make_move_iterator(pending_.end()));
    // Restores the stack to its height at entry, as the enclosing list expects.
    pending_.erase(begin, pending_.end());
    return values;
}

// Consumes the end byte but leaves it out of the result. If it never comes, the text runs to the
// end of the input.
std::string StepParser::textUntil(std::uint8_t end) {
    const std::size_t start = pos_;
    while (!atEnd() && bytes_[pos_] != end) ++pos_;
    std::string_view raw(reinterpret_cast<const char*>(bytes_.data()) + start, pos_ - start);
    if (!atEnd()) ++pos_;
    return repairedUtf8(raw);
}

// Must not be called at the end of the input, since it reads the current byte unchecked; `list`
// tests that first. `quotedString` skips its own opening quote, whereas the other marks are
// skipped here.
StepValue StepParser::value() {
    const std::uint8_t c = bytes_[pos_];
    switch (c) {
    case '\'': return {StepValue::String{quotedString()}};
    case '"': ++pos_; return {StepValue::String{textUntil('"')}};
    case '#': ++pos_; return {StepValue::Ref{entityNumber()}};
    case '$': ++pos_; return {StepValue::Null{}};
    case '*': ++pos_; return {StepValue::Derived{}};
    case '.': ++pos_; return {StepValue::Enumeration{textUntil('.')}};
    case '(': return {StepValue::List{list()}};
    default: break;
    }
    if (c == '+' || c == '-' || (c >= '0' && c <= '9')) return number();
    const std::size_t at = pos_;
    std::string name = keyword();
    if (name.empty()) fail("unexpected character at byte " + std::to_string(at));
    skipSpace();
    return {StepValue::Typed{std::move(name), list()}};
}

std::string StepParser::quotedString() {
    ++pos_;
    std::string raw;
    bool backslash = false;
    while (!atEnd()) {
        const std::uint8_t c = bytes_[pos_];
        if (c == '\'') {
            // Two apostrophes stand for one and do not end the string, so 'it''s' reads as it's.
            if (pos_ + 1 < bytes_.size() && bytes_[pos_ + 1] == '\'') {
                raw.push_back('\'');
                pos_ += 2;
                continue;
            }
            ++pos_;
            break;
        }
        backslash = backslash || c == '\\';
        raw.push_back(char(c));
        ++pos_;
    }
    // Repair comes before decoding, and strings without a backslash skip the decoding altogether.
    std::string text = repairedUtf8(raw);
    return backslash ? decodeEscapes(text) : text;
}

StepValue StepParser::number() {
    const std::size_t start = pos_;
    if (bytes_[pos_] == '+' || bytes_[pos_] == '-') ++pos_;
    bool real = false;
    while (!atEnd()) {
        const std::uint8_t c = bytes_[pos_];
        if (c >= '0' && c <= '9') {
            ++pos_;
        } else if (c == '.') {
            // A point or an exponent makes the value a `Real`; anything else is an `Int`. The scan
            // only finds where the literal ends, and `from_chars` then judges whether it is well
            // formed.
            real = true;
            ++pos_;
        } else if (c == 'E' || c == 'e') {
            real = true;
            ++pos_;
            if (!atEnd() && (bytes_[pos_] == '+' || bytes_[pos_] == '-')) ++pos_;
        } else {
            break;
        }
    }
    const char* first = reinterpret_cast<const char*>(bytes_.data()) + start;
    const char* last = reinterpret_cast<const char*>(bytes_.data()) + pos_;
    // from_chars takes no leading plus; it reads "1." as 1.0 like the C library does.
    if (first < last && *first == '+') ++first;
    if (!real) {
        std::int64_t v = 0;
        const auto [end, ec] = std::from_chars(first, last, v);
        // An integer that does not fit 64 bits, or a sign without digits, is read as 0.
        if (ec != std::errc() || end != last) v = 0;
        return {StepValue::Int{v}};
    }
    double v = 0;
    const auto [end, ec] = std::from_chars(first, last, v);
    // `from_chars` stopped early, as in 1.2.3, so the whole literal counts as 0. Testing this
    // first means that `overflows` only sees literals that were matched to the end.
    if (end != last) return {StepValue::Real{0.0}};
    if (ec == std::errc::result_out_of_range && overflows(first, last))
        fail("number out of range at byte " + std::to_string(start));
    if (ec != std::errc()) v = 0.0; // below the smallest double
    if (!std::isfinite(v)) fail("number out of range at byte " + std::to_string(start));
    return {StepValue::Real{v}};
}

} // namespace TolvaKernel
