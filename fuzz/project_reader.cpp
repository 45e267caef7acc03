// Fuzzes the project reader: the bytes as project.json, and as a package whose "maps" folder
// holds entries named by the input. Every failure must be one of the reader's sentences.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/model/DocumentError.h"
#include "core/document/ProjectFile.h"

using namespace TolvaCore;

namespace {

void checkSentence(const std::exception& error) {
    std::string_view text = error.what();
    if (text.empty() || (text.back() != '.' && text.back() != ')')) std::abort();
}

template <class Read>
void expectSentenceOrValue(Read read) {
    try {
        read();
    } catch (const JsonError& error) {
        checkSentence(error);
    } catch (const ProjectFile::Failure& error) {
        checkSentence(error);
    } catch (const DocumentError& error) {
        checkSentence(error);
    }
    // Anything else escapes and is reported by the fuzzer.
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    expectSentenceOrValue([&] {
        Project project = ProjectFile::decode(input);
        // What was read must write and read back to the same project.
        if (!(ProjectFile::decode(ProjectFile::encode(project)) == project)) {
            // NaN never equals itself, so only projects without NaN must compare equal.
            if (ProjectFile::encode(project).find("\"nan\"") == std::string::npos) std::abort();
        }
    });

    // Package: project.json up to the first NUL, then NUL-separated name, contents pairs.
    ProjectFile::Package package;
    size_t cut = input.find('\0');
    package.files["project.json"] = {input.begin(), input.begin() + std::ptrdiff_t(std::min(cut, input.size()))};
    auto& maps = package.folders["maps"];
    for (size_t at = cut; at != std::string_view::npos && at < input.size();) {
        size_t nameEnd = input.find('\0', at + 1);
        if (nameEnd == std::string_view::npos) break;
        size_t contentEnd = input.find('\0', nameEnd + 1);
        std::string name(input.substr(at + 1, nameEnd - at - 1));
        std::string_view contents = input.substr(
            nameEnd + 1, contentEnd == std::string_view::npos ? std::string_view::npos : contentEnd - nameEnd - 1);
        maps[name] = {contents.begin(), contents.end()};
        at = contentEnd;
    }
    expectSentenceOrValue([&] {
        Project project = ProjectFile::project(package);
        for (const auto& [name, bytes] : project.attachments)
            if (!Project::isValidAttachmentName(name)) std::abort();
        ProjectFile::wrapper(project);
    });
    return 0;
}
