/*
 * Lists, saves and deletes script files in a given folder, and turns raw bytes into text. The
 * file's stem carries the part's name in both directions: saving derives it from the script's
 * title, listing hands it back as the name, and deleting rebuilds it from the part's id. Nothing
 * is remembered between calls, so a new listing reads the folder again. Listing passes over files
 * it cannot use and deleting ignores failures, while saving reports its failures by throwing.
 */
#include "app/scripts/ScriptFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <system_error>

#include <unicode/coll.h>
#include <unicode/utf8.h>

#include "core/foundation/SafeFile.h"
#include "core/script/ScriptParameters.h"

namespace Quarvel {

namespace fs = std::filesystem;
namespace SafeFile = TolvaCore::SafeFile;
using TolvaCore::LibraryPart;

namespace {

constexpr std::string_view untitledPart = "My part";
constexpr std::string_view userPrefix = "mine/";
constexpr const char* replacementCharacter = "\xEF\xBF\xBD";

// The order a file browser shows names in: letter case aside, digits by value; plain byte order
// where the collator cannot be made.
class NameOrder {
public:
    NameOrder() {
        UErrorCode status = U_ZERO_ERROR;
        // The POSIX locale collates by code point; the root order is the one meant there.
        const icu::Locale& user = icu::Locale::getDefault();
        const bool posix = std::string_view(user.getVariant()) == "POSIX";
        collator_.reset(icu::Collator::createInstance(posix ? icu::Locale::getRoot() : user, status));
        if (U_FAILURE(status)) {
            collator_.reset();
            return;
        }
        // Secondary strength compares letters and accents but not case, so "Box" and "box" tie.
        // Numeric collation puts "Part 2" before "Part 10", which byte order would reverse.
        collator_->setStrength(icu::Collator::SECONDARY);
        collator_->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    }
    bool operator()(const std::string& a, const std::string& b) const {
        if (!collator_) return a < b;
        UErrorCode status = U_ZERO_ERROR;
        return collator_->compareUTF8(a, b, status) == UCOL_LESS;
    }

private:
    // Shared because the sort takes its comparator by value and may copy it, which a uniquely
    // owned collator would forbid.
    std::shared_ptr<icu::Collator> collator_;
};

// A title as a file name: no folder separators, no colons, no control characters.
std::string fileNameOf(std::string name) {
    for (char& c : name)
        if (c == '/' || c == ':' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '-';
    return name;
}

// Writes the whole text to a file that did not exist before; false when the name is taken.
// Throws when the file cannot be made or written, leaving none behind.
bool writeNew(const fs::path& path, std::string_view text) {
    // O_EXCL makes the check for an existing file and its creation one step, so two saves at once
    // cannot both get the same name.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (errno == EEXIST) return false;
        throw ScriptFileError("The part could not be saved: " + std::generic_category().message(errno) + ".");
    }
    size_t written = 0;
    int failure = 0;
    while (written < text.size()) {
        // A write may take fewer bytes than offered, so the loop goes on from the count reached.
        // An interrupted call is repeated, and a result of zero counts as an I/O error, or the
        // loop might never end.
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            failure = n < 0 ? errno : EIO;
            break;
        }
        written += size_t(n);
    }
    // Closing can report a write error that was held back until then. An earlier failure is kept,
    // as it is the cause.
    if (::close(fd) != 0 && failure == 0) failure = errno;
    if (failure != 0) {
        std::error_code ignored;
        // The exclusive open above proves that this call made the file, so removing it cannot
        // destroy an older part.
        fs::remove(path, ignored);
        throw ScriptFileError("The part could not be saved: " + std::generic_category().message(failure) + ".");
    }
    return true;
}

} // namespace

fs::path userPartFolder() {
    const char* data = std::getenv("XDG_DATA_HOME");
    fs::path base;
    // A relative XDG_DATA_HOME is ignored as if unset. Without a HOME either, the folder is
    // relative to the working directory.
    if (data && *data && fs::path(data).is_absolute()) {
        base = data;
    } else {
        const char* home = std::getenv("HOME");
        base = fs::path(home && *home ? home : ".") / ".local" / "share";
    }
    return base / "Quarvel" / "Library";
}

std::vector<LibraryPart> userParts(const fs::path& folder) {
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    if (error) return {};
    // Ordered by the part names, so that "Part" comes before "Part 2".
    std::vector<std::string> names;
    // A file named only ".qvscript" has no extension by the filesystem library's rules, so it is
    // passed over and the names here are not empty.
    for (const auto& entry : entries)
        if (entry.path().extension() == scriptExtension) names.push_back(entry.path().stem().string());
    std::stable_sort(names.begin(), names.end(), NameOrder());

    std::vector<LibraryPart> parts;
    for (const std::string& name : names) {
        std::vector<uint8_t> bytes;
        // A file that cannot be read costs only its own entry; the rest of the library is still
        // listed.
        try {
            bytes = SafeFile::readFile(folder / (name + std::string(scriptExtension)), maxUserPartBytes,
                                       SafeFile::Link::refused);
        } catch (const SafeFile::ReadFailure&) {
            continue;
        }
        std::string text(bytes.begin(), bytes.end());
        if (!isUTF8(text)) continue;
        parts.push_back(TolvaCore::PartLibrary::userPart(name, std::move(text)));
    }
    return parts;
}

std::string saveUserPart(const fs::path& folder, std::string_view source) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) throw ScriptFileError("The Part Library folder could not be made: " + error.message() + ".");
    const std::string base = fileNameOf(TolvaCore::ScriptParameters::title(source).value_or(std::string(untitledPart)));
    std::string candidate = base;
    // Each try builds on the base and not on the last candidate: with "Bracket" and "Bracket 2"
    // taken the result is "Bracket 3". Only a taken name continues the loop; other failures leave
    // it as an exception.
    for (int n = 2; !writeNew(folder / (candidate + std::string(scriptExtension)), source); ++n)
        candidate = base + " " + std::to_string(n);
    return candidate;
}

void removeUserPart(const fs::path& folder, const LibraryPart& part) {
    if (part.group != LibraryPart::Group::mine || !part.id.starts_with(userPrefix)) return;
    const std::string name = part.id.substr(userPrefix.size());
    // The name becomes part of a path to delete. A slash would lead into another folder, and an
    // embedded NUL would cut the path short at the system call.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
        name.find('\0') != std::string::npos)
        return;
    std::error_code ignored;
    fs::remove(folder / (name + std::string(scriptExtension)), ignored);
}

bool isUTF8(std::string_view bytes) {
    const auto* s = reinterpret_cast<const uint8_t*>(bytes.data());
    const int64_t length = int64_t(bytes.size());
    for (int64_t i = 0; i < length;) {
        UChar32 c;
        // U8_NEXT moves i forward by at least one byte even on malformed input, where it sets c
        // negative, so the loop ends for any bytes.
        U8_NEXT(s, i, length, c);
        if (c < 0) return false;
    }
    return true;
}

std::string scriptText(std::string_view bytes) {
    const auto* s = reinterpret_cast<const uint8_t*>(bytes.data());
    const int64_t length = int64_t(bytes.size());
    std::string text;
    text.reserve(bytes.size());
    for (int64_t i = 0; i < length;) {
        const int64_t start = i;
        UChar32 c;
        U8_NEXT(s, i, length, c);
        // Well-formed characters are copied byte for byte. A malformed sequence becomes three
        // bytes, so "a", 0xFF, "b" grows from 3 bytes to 5 and the space reserved above is only a
        // first estimate.
        if (c < 0) {
            text += replacementCharacter;
        } else {
            text.append(bytes.substr(size_t(start), size_t(i - start)));
        }
    }
    return text;
}

} // namespace Quarvel
