/*
 * Turns the text of a measurement file into rows of optional numbers and answers questions about
 * their extent and spread. Reading goes in passes: lines are collected, the first one decides the
 * separator, all are split into fields, then row labels and a header are recognised and the rest
 * becomes numbers. Until that last step lines and fields are views into the caller's text; only
 * numbers and titles are copied out.
 */
#include "core/formula/DataTable.h"

#include "core/foundation/CNumber.h"
#include "kernel/core/Parallel.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

namespace TolvaCore {

namespace {

using Fields = std::vector<std::string_view>;

// A line may hold thousands of cells: the cancellation is looked at every few lines.
constexpr size_t linesBetweenLooks = 64;

// Calls `line` with each line in turn; line breaks: LF, CR, CR LF, VT, FF, NEL, LINE SEPARATOR,
// PARAGRAPH SEPARATOR.
void forEachLine(std::string_view text, const std::function<void(std::string_view)>& line) {
    size_t start = 0, i = 0;
    const auto cut = [&](size_t end, size_t next) {
        // Two breaks in a row enclose nothing and make no call.
        if (end > start) line(text.substr(start, end - start));
        start = i = next;
    };
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\r')
            cut(i, i + 1 < text.size() && text[i + 1] == '\n' ? i + 2 : i + 1);
        else if (c == '\n' || c == '\v' || c == '\f')
            cut(i, i + 1);
        else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x85)
            cut(i, i + 2);
        else if (text.substr(i, 3) == "\u2028" || text.substr(i, 3) == "\u2029")
            cut(i, i + 3);
        else
            ++i;
    }
    cut(text.size(), text.size());
}

// ICU decodes ill-formed bytes to a negative code, which is no space and so ends the trimming. Tab
// is named because Unicode classes it as a control character, not a space separator.
bool isSpace(UChar32 c) { return c == '\t' || (c >= 0 && u_charType(c) == U_SPACE_SEPARATOR); }

// Spaces and tabs, the other Unicode space separators included, off both ends.
std::string_view trimmed(std::string_view s) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(s.data());
    int32_t begin = 0, end = int32_t(s.size());
    while (begin < end) {
        int32_t next = begin;
        UChar32 c;
        U8_NEXT(bytes, next, end, c);
        if (!isSpace(c)) break;
        begin = next;
    }
    while (end > begin) {
        int32_t previous = end;
        UChar32 c;
        U8_PREV(bytes, begin, previous, c);
        if (!isSpace(c)) break;
        end = previous;
    }
    return s.substr(size_t(begin), size_t(end - begin));
}

Fields split(std::string_view line, char separator) {
    Fields out;
    size_t start = 0;
    for (;;) {
        const size_t at = line.find(separator, start);
        std::string_view field = line.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start);
        // A run of spaces is one separator, while between other separators an empty field keeps
        // its column: "1  2" gives two fields, "1,,2" gives three.
        if (separator != ' ' || !field.empty()) {
            field = trimmed(field);
            while (!field.empty() && field.front() == '"') field.remove_prefix(1);
            while (!field.empty() && field.back() == '"') field.remove_suffix(1);
            out.push_back(field);
        }
        if (at == std::string_view::npos) return out;
        start = at + 1;
    }
}

std::optional<double> number(std::string_view field, char separator) {
    std::string text;
    for (const char c : field) {
        if (c == ' ') continue;
        // A comma that does not separate fields is a decimal comma: with semicolons, "1 234,5" is
        // read as 1234.5.
        text += c == ',' && separator != ',' ? '.' : c;
    }
    const std::optional<double> value = readCNumber(text);
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return value;
}

} // namespace

DataTable DataTable::read(std::string_view text, size_t mostCells) {
    // Every row after the first holds a cell at least, and all but one of its fields (a label
    // may take one): the counts below never exceed the cells of the table, so that a table too
    // large is refused as it shows, before it takes the memory of its whole text.
    const auto tooMany = [&] {
        return Failure("The table has more than " + std::to_string(mostCells) +
                       " cells, too many to build a body from.");
    };
    TolvaKernel::CancellationPoll poll(linesBetweenLooks);
    std::vector<std::string_view> data;
    forEachLine(text, [&](std::string_view line) {
        poll();
        if (trimmed(line).empty() || line.front() == '#') return;
        // One line more than `mostCells` is let through, because the first may turn out to be a
        // header that holds no cells.
        if (data.size() > mostCells) throw tooMany();
        data.push_back(line);
    });
    if (data.empty()) throw Failure("The table is empty.");

    const std::string_view first = data.front();
    // The order matters: a comma counts only when there is no tab or semicolon, so "1,5;2,5"
    // splits into 1.5 and 2.5.
    const char separator = first.find('\t') != std::string_view::npos  ? '\t'
                           : first.find(';') != std::string_view::npos ? ';'
                           : first.find(',') != std::string_view::npos ? ','
                                                                       : ' ';
    std::vector<Fields> fieldRows;
    fieldRows.reserve(data.size());
    size_t widest = 1;
    for (const std::string_view line : data) {
        poll();
        fieldRows.push_back(split(line, separator));
        if (fieldRows.size() == 1) continue;
        // One field is taken off as a possible label; the inner max keeps the unsigned subtraction
        // from wrapping. With a limit of 10 and five fields per line, the fourth line gives 3 * 4
        // = 12 and is refused.
        widest = std::max(widest, std::max<size_t>(fieldRows.back().size(), 1) - 1);
        if ((fieldRows.size() - 1) * widest > mostCells) throw tooMany();
    }
    // The fields point into the text, not into this list, so its memory can go.
    data = {};
    const auto isNumber = [&](std::string_view f) { return number(f, separator).has_value(); };

    // The first line is not asked, as it may be a header. One later row with a numeric or empty
    // first field means that there are no labels.
    const bool labels = fieldRows.size() >= 2 &&
                        std::all_of(fieldRows.begin() + 1, fieldRows.end(),
                                    [&](const Fields& r) { return r.size() >= 2 && !r[0].empty() && !isNumber(r[0]); });
    DataTable table;
    if (fieldRows.size() >= 2) {
        const Fields& top = fieldRows.front();
        // With labels only the corner field decides, so titles such as 2019 still make a header.
        // Without labels a single number makes the line data.
        const bool isHeader =
            labels ? top.empty() || !isNumber(top[0]) : std::none_of(top.begin(), top.end(), isNumber);
        if (isHeader) {
            // The title above the labels is dropped so that titles and cells share column numbers.
            table.header.emplace(top.begin() + (labels && !top.empty() ? 1 : 0), top.end());
            fieldRows.erase(fieldRows.begin());
        }
    }
    const size_t skipped = labels ? 1 : 0;
    size_t columns = 0;
    for (const Fields& fields : fieldRows)
        columns = std::max(columns, fields.size() - std::min(fields.size(), skipped));
    // The exact count: it includes a first line that was no header, and the field set aside above
    // when there are no labels.
    if (fieldRows.size() * columns > mostCells) throw tooMany();
    bool anyNumber = false;
    table.rows.reserve(fieldRows.size());
    for (const Fields& fields : fieldRows) {
        poll();
        auto& row = table.rows.emplace_back();
        for (size_t k = std::min(fields.size(), skipped); k < fields.size(); ++k) {
            // A field without a number still takes its place, so later cells keep their columns.
            row.push_back(number(fields[k], separator));
            anyNumber = anyNumber || row.back().has_value();
        }
    }
    if (!anyNumber) throw Failure("The table has no numbers.");
    return table;
}

size_t DataTable::columnCount() const {
    size_t n = 0;
    for (const auto& row : rows) n = std::max(n, row.size());
    return n;
}

std::optional<std::pair<double, double>> DataTable::range() const {
    std::optional<std::pair<double, double>> out;
    for (const auto& row : rows)
        for (const auto& cell : row) {
            // `read` stores finite numbers only, but `rows` is public and may be filled otherwise.
            if (!cell || !std::isfinite(*cell)) continue;
            out = out ? std::make_pair(std::min(out->first, *cell), std::max(out->second, *cell))
                      : std::make_pair(*cell, *cell);
        }
    return out;
}

bool DataTable::spansOrders(double orders) const {
    std::vector<double> v;
    for (const auto& row : rows)
        for (const auto& cell : row)
            if (cell && *cell > 0 && std::isfinite(*cell)) v.push_back(*cell);
    if (v.size() < 2) return false;
    std::sort(v.begin(), v.end());
    // The median keeps a few tiny values from deciding. For 1, 2 and 3000 with `orders` 2, it is 2
    // and 3000 / 2 = 1500 exceeds 100, so the answer is yes.
    return std::pow(10.0, orders) < v.back() / v[v.size() / 2];
}

} // namespace TolvaCore
