#pragma once
// Reads a gzip-compressed sample from the tests' data folder.
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace TolvaKernel::testing {

/// The bytes of the sample at `name` (relative to the data folder, with its ".gz"); throws when
/// the sample is missing.
inline std::vector<std::uint8_t> gunzipped(const std::string& name) {
    const std::string path = (std::filesystem::path(QUARVEL_TEST_DATA) / name).string();
    gzFile file = gzopen(path.c_str(), "rb");
    if (!file) throw std::runtime_error("missing fixture " + path);
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[1 << 16];
    int n;
    while ((n = gzread(file, buffer, sizeof buffer)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    gzclose(file);
    return bytes;
}

} // namespace TolvaKernel::testing
