#pragma once
// A reader of OFF mesh text (the format of many published test meshes) for the tests and the
// benchmarks; the product reads its mesh files elsewhere.
#include "kernel/geo/engine/MeshBoolean.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace TolvaKernel::geo::fixtures {

/// Why an OFF text could not be read, as a sentence.
struct OffError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

namespace off {

/// The words of each line that has any, comments ("#" to the end of the line) left out: counts
/// may share the header's line, and colours or normals may follow a point or a face.
inline std::vector<std::vector<std::string_view>> wordLines(std::string_view text) {
    std::vector<std::vector<std::string_view>> lines;
    while (!text.empty()) {
        const size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        line = line.substr(0, std::min(line.find('#'), line.size()));
        std::vector<std::string_view> words;
        for (size_t i = 0; i < line.size();) {
            const size_t begin = line.find_first_not_of(" \t\r\f\v", i);
            if (begin == std::string_view::npos) break;
            const size_t stop = std::min(line.find_first_of(" \t\r\f\v", begin), line.size());
            words.push_back(line.substr(begin, stop - begin));
            i = stop;
        }
        if (!words.empty()) lines.push_back(std::move(words));
    }
    return lines;
}

/// The word as a number of type T, read in the C locale; absent unless the whole word is one.
template <class T>
std::optional<T> number(std::string_view word) {
    T value{};
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (ec != std::errc() || end != word.data() + word.size()) return std::nullopt;
    return value;
}

} // namespace off

/// The mesh of an OFF text: each face is triangulated as a fan from its first corner, and each
/// triangle's face number is its face's index. Throws OffError where the header, a count, a
/// coordinate or a corner is missing or wrong; nothing is sized from the counts before they are
/// checked against the lines there are.
inline TaggedMesh readOff(std::string_view text) {
    const auto lines = off::wordLines(text);
    if (lines.empty() || !lines[0][0].ends_with("OFF")) throw OffError("The text does not start with an OFF header.");
    const std::string_view header = lines[0][0];
    if (header.find_first_of("4n") != std::string_view::npos)
        throw OffError("Only OFF meshes of three coordinates a point are read.");
    if (lines[0].size() > 1 && lines[0][1] == "BINARY") throw OffError("Binary OFF meshes are not read.");
    // The counts follow the header on its line or on the next.
    size_t line = lines[0].size() > 1 ? 0 : 1;
    const size_t first = line == 0 ? 1 : 0;
    if (line >= lines.size() || lines[line].size() < first + 2)
        throw OffError("The counts of points and faces are missing.");
    const auto points = off::number<size_t>(lines[line][first]), faces = off::number<size_t>(lines[line][first + 1]);
    if (!points || !faces) throw OffError("The counts of points and faces are not whole numbers.");
    ++line;
    if (*points > lines.size() - line || *faces > lines.size() - line - *points)
        throw OffError("The mesh counts " + std::to_string(*points) + " points and " + std::to_string(*faces) +
                       " faces but has " + std::to_string(lines.size() - line) + " lines for them.");

    std::vector<Vec3> xyz(*points);
    for (size_t i = 0; i < xyz.size(); ++i, ++line) {
        const auto& w = lines[line];
        std::optional<double> c[3];
        for (size_t k = 0; k < 3 && k < w.size(); ++k) c[k] = off::number<double>(w[k]);
        if (!c[0] || !c[1] || !c[2] || !std::isfinite(*c[0]) || !std::isfinite(*c[1]) || !std::isfinite(*c[2]))
            throw OffError("Point " + std::to_string(i) + " does not have three finite coordinates.");
        xyz[i] = {*c[0], *c[1], *c[2]};
    }
    std::vector<std::array<uint32_t, 3>> tris;
    std::vector<uint32_t> faceIDs;
    for (size_t f = 0; f < *faces; ++f, ++line) {
        const auto& w = lines[line];
        const auto corners = off::number<size_t>(w[0]);
        if (!corners || *corners < 3) throw OffError("Face " + std::to_string(f) + " has fewer than three corners.");
        if (*corners > w.size() - 1)
            throw OffError("Face " + std::to_string(f) + " lists fewer corners than it counts.");
        std::vector<uint32_t> index(*corners);
        for (size_t k = 0; k < index.size(); ++k) {
            const auto i = off::number<uint32_t>(w[1 + k]);
            if (!i || *i >= xyz.size())
                throw OffError("Face " + std::to_string(f) + " names a point that is not in the mesh.");
            index[k] = *i;
        }
        for (size_t k = 1; k + 1 < index.size(); ++k) {
            tris.push_back({index[0], index[k], index[k + 1]});
            faceIDs.push_back(uint32_t(f));
        }
    }
    return TaggedMesh::make(std::move(xyz), std::move(tris), faceIDs, 0);
}

} // namespace TolvaKernel::geo::fixtures
