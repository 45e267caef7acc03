// The STEP writer takes bodies from everywhere in the system (imported meshes, booleans, blends):
// whatever their triangles, writing ends in a file or a KernelError with its message, and the
// file's numbers are finite and its instances name only earlier ones.
//
// Input: one byte for the number of points (4 to 20), three bytes per point (coordinates 0 to 3,
// so points often coincide and triangles are often flat), then four bytes per triangle (three
// corners and a face: two planes, a mesh face and a cylinder).
#include "kernel/core/KernelError.h"
#include "kernel/step/StepWriter.h"
#include "kernel/step/StepWriterInternal.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace TolvaKernel;

namespace {

// Aborts unless every reference of every instance line is to an earlier instance and no number
// is infinite or not a number.
void checkInstances(std::string_view text) {
    if (text.find("NAN") != std::string_view::npos || text.find("INF") != std::string_view::npos) std::abort();
    std::size_t instance = 0;
    for (std::size_t line = 0; line < text.size();) {
        std::size_t end = text.find('\n', line);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view l = text.substr(line, end - line);
        if (l.starts_with("#")) {
            ++instance;
            for (std::size_t at = l.find('#', 1); at != std::string_view::npos; at = l.find('#', at + 1)) {
                std::size_t n = 0;
                for (std::size_t k = at + 1; k < l.size() && l[k] >= '0' && l[k] <= '9'; ++k) n = n * 10 + (l[k] - '0');
                if (n >= instance) std::abort();
            }
        }
        line = end + 1;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::size_t at = 0;
    const auto next = [&] { return at < size ? data[at++] : std::uint8_t(0); };
    Body body;
    const std::size_t pointCount = 4 + next() % 17;
    for (std::size_t i = 0; i < pointCount; ++i) {
        const double x = next() % 4, y = next() % 4, z = next() % 4;
        body.points.push_back({x, y, z});
    }
    body.faces = {{Surface::plane({{0, 0, 0}, {0, 0, -1}, {1, 0, 0}}), false, std::nullopt},
                  {Surface::plane({{0, 0, 1}, {0, 0, 1}, {1, 0, 0}}), false, std::nullopt},
                  {Surface::mesh(), false, std::nullopt},
                  {Surface::cylinder({0, 0, 0}, {0, 0, 1}, 1), false, std::nullopt}};
    while (at + 4 <= size && body.tris.size() < 3 * 96) {
        for (int k = 0; k < 3; ++k) body.tris.push_back(std::uint32_t(next() % pointCount));
        body.triFace.push_back(next() % 4);
    }
    try {
        checkInstances(StepWriter::write({{body, "Part", Vec3f{0.5f, 0.5f, 0.5f}}}));
    } catch (const KernelError& error) {
        if (error.message.empty()) std::abort();
    }
    // The solid writer on its own, as the writer would call it for one solid.
    try {
        StepWriter::Output out;
        StepWriter::solid(out, body);
        checkInstances(out.records);
    } catch (const KernelError& error) {
        if (error.message.empty()) std::abort();
    }
    return 0;
}
