#include "core/foundation/SafeFile.h"

#include <fstream>
#include <random>
#include <string>
#include <system_error>

namespace TolvaCore::SafeFile {

namespace fs = std::filesystem;

namespace {

fs::file_type typeOf(const fs::path& path) {
    std::error_code error;
    return fs::symlink_status(path, error).type();
}

// A name beside `path` that nothing uses yet.
fs::path sibling(const fs::path& path, const std::string& purpose) {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    for (;;) {
        fs::path candidate = path;
        candidate += "." + purpose + "-" + std::to_string(random() % 1000000000);
        if (typeOf(candidate) == fs::file_type::not_found) return candidate;
    }
}

} // namespace

bool isPlainFile(const fs::path& path) { return typeOf(path) == fs::file_type::regular; }

bool isPlainFolder(const fs::path& path) { return typeOf(path) == fs::file_type::directory; }

std::optional<std::vector<uint8_t>> read(const fs::path& path) {
    if (!isPlainFile(path)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    // One block of the file's size: grown as it is read, a large file would cost twice its size.
    std::error_code error;
    const uintmax_t size = fs::file_size(path, error);
    std::vector<uint8_t> bytes(error ? 0 : size_t(size));
    in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    bytes.resize(size_t(in.gcount()));
    if (in) bytes.insert(bytes.end(), std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

bool write(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    out.close();
    return bool(out);
}

void replace(const fs::path& path, const std::function<void(const fs::path&)>& fill) {
    const fs::path fresh = sibling(path, "saving");
    try {
        fill(fresh);
        if (typeOf(path) != fs::file_type::not_found) {
            const fs::path old = sibling(path, "old");
            fs::rename(path, old);
            try {
                fs::rename(fresh, path);
            } catch (...) {
                fs::rename(old, path);
                throw;
            }
            std::error_code error;
            fs::remove_all(old, error);
        } else {
            fs::rename(fresh, path);
        }
    } catch (...) {
        std::error_code error;
        fs::remove_all(fresh, error);
        throw;
    }
}

} // namespace TolvaCore::SafeFile
