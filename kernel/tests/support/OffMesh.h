#pragma once
// A reader of OFF mesh text (the format of many published test meshes) for the tests and the
// benchmarks; the product reads its mesh files elsewhere.
#include "kernel/geo/Triangulator.h"
#include "kernel/geo/engine/MeshBoolean.h"
#include "kernel/geo/engine/Tolerances.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <map>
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

/// Flips away the flat triangles of a face's triangles, whose corners are `plane`: the ear cutter
/// cuts a corner on a straight run of the outline as an ear of no area, a sliver in a mesh. Such a
/// triangle and its neighbour across its long side become two that join the middle corner to the
/// neighbour's far corner, where both then turn counter-clockwise with area. Each flip leaves one
/// flat triangle fewer, so the loop ends; a flat triangle with no such neighbour stays.
inline void flipFlatTriangles(const std::vector<Vec2>& plane, std::vector<std::array<uint32_t, 3>>& tris) {
    const auto side = [&](const std::array<uint32_t, 3>& t, size_t k) {
        return lengthSquared(plane[t[(k + 1) % 3]] - plane[t[k]]);
    };
    const auto flat = [&](const std::array<uint32_t, 3>& t) {
        const double o = cross(plane[t[1]] - plane[t[0]], plane[t[2]] - plane[t[0]]);
        const double longest = std::max({side(t, 0), side(t, 1), side(t, 2)});
        return o * o <= tolerance::flatTriangle * longest * longest;
    };
    const auto clear = [&](const std::array<uint32_t, 3>& t) {
        return cross(plane[t[1]] - plane[t[0]], plane[t[2]] - plane[t[0]]) > 0 && !flat(t);
    };
    // Each side, as its triangle runs along it, to the triangle and the corner it starts at.
    std::map<std::pair<uint32_t, uint32_t>, std::pair<size_t, size_t>> sides;
    const auto list = [&](size_t i) {
        for (size_t k = 0; k < 3; ++k) sides[{tris[i][k], tris[i][(k + 1) % 3]}] = {i, k};
    };
    const auto unlist = [&](size_t i) {
        for (size_t k = 0; k < 3; ++k) sides.erase({tris[i][k], tris[i][(k + 1) % 3]});
    };
    for (size_t i = 0; i < tris.size(); ++i) list(i);
    for (bool flipped = true; flipped;) {
        flipped = false;
        for (size_t i = 0; i < tris.size(); ++i) {
            if (!flat(tris[i])) continue;
            size_t k = 0;
            for (size_t m = 1; m < 3; ++m)
                if (side(tris[i], m) > side(tris[i], k)) k = m;
            const uint32_t a = tris[i][k], c = tris[i][(k + 1) % 3], b = tris[i][(k + 2) % 3];
            const auto across = sides.find({c, a});
            if (across == sides.end()) continue;
            const auto [j, m] = across->second;
            const uint32_t d = tris[j][(m + 2) % 3];
            const std::array<uint32_t, 3> first{c, b, d}, second{b, a, d};
            if (!clear(first) || !clear(second)) continue;
            unlist(i), unlist(j);
            tris[i] = first, tris[j] = second;
            list(i), list(j);
            flipped = true;
        }
    }
}

/// The triangles of the face with these corners, turned as the face turns. A face of more than
/// three corners may be non-convex, where a fan would fold over itself: it is cut into ears in
/// the plane of its Newell normal, seen from the normal's side, so its triangles keep its turn.
/// The plane drops the normal's largest axis, which keeps the coordinates exact. Throws OffError
/// for a face that crosses itself or encloses no area.
inline std::vector<std::array<uint32_t, 3>> faceTriangles(const std::vector<Vec3>& xyz,
                                                          const std::vector<uint32_t>& corners, size_t face) {
    if (corners.size() == 3) return {{corners[0], corners[1], corners[2]}};
    const auto refuse = [face] {
        return OffError("Face " + std::to_string(face) +
                        " cannot be cut into triangles: it crosses itself or encloses no area.");
    };
    const Vec3 origin = xyz[corners[0]];
    Vec3 normal{};
    double perimeter = 0;
    for (size_t k = 0; k < corners.size(); ++k) {
        const Vec3 p = xyz[corners[k]], q = xyz[corners[(k + 1) % corners.size()]];
        normal += cross(p - origin, q - origin);
        perimeter += distance(p, q);
    }
    // The normal's length is twice the area.
    if (!(length(normal) / 2 > tolerance::flatLoop * perimeter * perimeter)) throw refuse();
    int drop = 0;
    for (int axis = 1; axis < 3; ++axis)
        if (std::abs(normal[axis]) > std::abs(normal[drop])) drop = axis;
    // The two axes after the dropped one, in turn, see the face counter-clockwise from the
    // positive side of the dropped axis; from its negative side they swap.
    int u = (drop + 1) % 3, v = (drop + 2) % 3;
    if (normal[drop] < 0) std::swap(u, v);
    std::vector<Vec2> plane(corners.size());
    std::vector<uint32_t> loop(corners.size());
    for (size_t k = 0; k < corners.size(); ++k) {
        plane[k] = {xyz[corners[k]][u], xyz[corners[k]][v]};
        loop[k] = uint32_t(k);
    }
    std::vector<std::array<uint32_t, 3>> tris;
    try {
        tris = triangulatePolygons(plane, {loop});
    } catch (const std::runtime_error&) {
        throw refuse();
    }
    flipFlatTriangles(plane, tris);
    for (auto& t : tris)
        for (uint32_t& i : t) i = corners[i];
    return tris;
}

} // namespace off

/// The mesh of an OFF text: each face is cut into triangles that turn as it turns
/// (off::faceTriangles), and each triangle's face number is its face's index. Throws OffError
/// where the header, a count, a coordinate or a corner is missing or wrong, or where a face cannot
/// be cut into triangles; nothing is sized from the counts before they are checked against the
/// lines there are.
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
        for (const auto& t : off::faceTriangles(xyz, index, f)) {
            tris.push_back(t);
            faceIDs.push_back(uint32_t(f));
        }
    }
    return TaggedMesh::make(std::move(xyz), std::move(tris), faceIDs, 0);
}

} // namespace TolvaKernel::geo::fixtures
