// Every built-in library part placed at its defaults and exported as the export sheet offers it,
// in 3MF and in STL: every object comes out closed, and the window takes both files back in.
// With QUARVEL_LIBRARY_EXPORTS set to a folder, the files are also written there, named by part,
// to compare exports between versions or hand them to outside checkers.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "app/editor/EditorReading.h"
#include "app/panels/ExportSheetModel.h"
#include "app/scripts/LibraryCommand.h"
#include "app/tests/LibraryFixtures.h"
#include "core/exchange/MeshFile.h"
#include "core/exchange/Zip.h"
#include "core/foundation/SafeFile.h"

namespace Quarvel {
namespace {

using namespace CommandTests;
using namespace std::chrono_literals;
namespace Exporter = TolvaCore::Exporter;

using Triangle = std::array<uint64_t, 3>;

// Longer than the export's wait for a regeneration to end.
constexpr auto pastRegenerationLook = 100ms;

// Empty when every edge joins exactly two triangles, once each way; else what is wrong.
std::string edgeFaults(const std::vector<Triangle>& triangles) {
    std::map<std::pair<uint64_t, uint64_t>, int> runs;
    size_t collapsed = 0;
    for (const Triangle& t : triangles) {
        if (t[0] == t[1] || t[1] == t[2] || t[2] == t[0]) ++collapsed;
        for (size_t i = 0; i < 3; ++i) ++runs[{t[i], t[(i + 1) % 3]}];
    }
    size_t twice = 0, unpaired = 0;
    for (const auto& [edge, count] : runs) {
        if (count > 1) ++twice;
        if (!runs.contains({edge.second, edge.first})) ++unpaired;
    }
    if (collapsed == 0 && twice == 0 && unpaired == 0) return {};
    return std::to_string(collapsed) + " triangles collapsed, " + std::to_string(twice) +
           " edges run twice the same way, " + std::to_string(unpaired) + " run without one the other way";
}

// The value of `key` in one element's text.
uint64_t indexAttribute(std::string_view element, std::string_view key) {
    const std::string lead = " " + std::string(key) + "=\"";
    const size_t at = element.find(lead);
    uint64_t value = UINT64_MAX;
    if (at != std::string_view::npos)
        std::from_chars(element.data() + at + lead.size(), element.data() + element.size(), value);
    return value;
}

// The triangles of each object of a 3MF package, by vertex number, in file order.
std::vector<std::vector<Triangle>> threeMFObjects(const std::vector<uint8_t>& package) {
    const auto parts = TolvaCore::Zip::read(package);
    const auto model = parts.find("3D/3dmodel.model");
    if (model == parts.end()) return {};
    const std::string_view text(reinterpret_cast<const char*>(model->second.data()), model->second.size());
    std::vector<std::vector<Triangle>> objects;
    for (size_t at = text.find("<object "); at != std::string_view::npos; at = text.find("<object ", at + 1)) {
        const std::string_view object = text.substr(at, text.find("</object>", at) - at);
        std::vector<Triangle>& triangles = objects.emplace_back();
        for (size_t t = object.find("<triangle "); t != std::string_view::npos; t = object.find("<triangle ", t + 1)) {
            const std::string_view element = object.substr(t, object.find("/>", t) - t);
            triangles.push_back(
                {indexAttribute(element, "v1"), indexAttribute(element, "v2"), indexAttribute(element, "v3")});
        }
    }
    return objects;
}

// An STL's triangles with corners of equal coordinates made one.
std::vector<Triangle> mergedSTL(const std::vector<uint8_t>& data) {
    const std::vector<float> floats = TolvaCore::MeshFile::stl(data);
    std::map<std::array<float, 3>, uint64_t> numbers;
    std::vector<Triangle> triangles(floats.size() / 9);
    for (size_t corner = 0; corner < triangles.size() * 3; ++corner) {
        const std::array<float, 3> p{floats[3 * corner], floats[3 * corner + 1], floats[3 * corner + 2]};
        triangles[corner / 3][corner % 3] = numbers.try_emplace(p, numbers.size()).first->second;
    }
    return triangles;
}

struct LibraryExport : LibraryHarness {
    // The files the export sheet prepares for `editor`'s visible bodies, in `format` and the
    // sheet's other defaults.
    std::vector<Exporter::File> exported(Editor& editor, Exporter::Format format) {
        Exporter::Options options = editor.exportOptions({Exporter::Preset::Kind::visible, {}});
        options.format = format;
        ExportSheetModel sheet(
            options,
            [&](const Exporter::Options& chosen, std::function<void(Editor::ExportOutcome)> done) {
                editor.makeExportFiles(chosen, "Untitled", std::move(done));
            },
            [] {});
        loop.advance(pastRegenerationLook);
        while (print.waiting() > 0) print.release();
        loop.runPosted();
        EXPECT_FALSE(sheet.failure()) << sheet.failure().value_or("");
        return sheet.files().value_or(std::vector<Exporter::File>{});
    }

    // Imports the file into a new window as its mesh importer does; the sentence of the import's
    // failure, or empty.
    std::string importFailure(const Exporter::File& file) {
        auto editor = open();
        const auto dot = file.name.rfind('.');
        try {
            readMesh(*editor, file.data, file.name.substr(0, dot), file.name.substr(dot + 1))();
        } catch (const std::exception& e) {
            return e.what();
        }
        finishRegeneration();
        const auto step = editor->selectedFeature.get();
        if (!step) return "no import step";
        if (const auto message = editor->status(*step).message()) return *message;
        return editor->result->body(*step) ? "" : "no body";
    }
};

void keep(const std::string& part, const Exporter::File& file) {
    const char* folder = std::getenv("QUARVEL_LIBRARY_EXPORTS");
    if (!folder) return;
    const auto extension = std::filesystem::path(file.name).extension().string();
    EXPECT_NO_THROW(TolvaCore::SafeFile::write(std::filesystem::path(folder) / (part + extension), file.data));
}

class BuiltInPartExport : public testing::TestWithParam<std::string> {};

TEST_P(BuiltInPartExport, ComesOutClosedAndImportsBack) {
    LibraryExport h;
    auto editor = h.open();
    placeLibraryPart(*editor, *TolvaCore::PartLibrary::part(GetParam()));
    h.finishBuild(*editor);
    ASSERT_TRUE(h.draft(*editor).preview) << h.draft(*editor).error.value_or("");
    editor->commitCommand();
    h.finishRegeneration();
    ASSERT_FALSE(editor->result->bodies.empty());

    for (const Exporter::Format format : {Exporter::Format::threeMF, Exporter::Format::stl}) {
        SCOPED_TRACE(Exporter::title(format));
        const std::vector<Exporter::File> files = h.exported(*editor, format);
        ASSERT_EQ(files.size(), 1u);
        keep(GetParam(), files[0]);
        if (format == Exporter::Format::threeMF) {
            const auto objects = threeMFObjects(files[0].data);
            EXPECT_EQ(objects.size(), editor->result->bodies.size());
            for (size_t i = 0; i < objects.size(); ++i) EXPECT_EQ(edgeFaults(objects[i]), "") << "object " << i + 1;
        } else {
            EXPECT_EQ(edgeFaults(mergedSTL(files[0].data)), "");
        }
        EXPECT_EQ(h.importFailure(files[0]), "");
    }
}

std::vector<std::string> builtInIds() {
    std::vector<std::string> ids;
    for (const TolvaCore::LibraryPart& part : TolvaCore::PartLibrary::builtIn()) ids.push_back(part.id);
    return ids;
}

INSTANTIATE_TEST_SUITE_P(Library, BuiltInPartExport, testing::ValuesIn(builtInIds()),
                         [](const testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param;
                             std::ranges::replace(name, '-', '_');
                             return name;
                         });

} // namespace
} // namespace Quarvel
