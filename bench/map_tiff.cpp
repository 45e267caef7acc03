// Reading a 10,000 × 10,000 LZW-compressed 16-bit elevation TIFF, and a 1 MB deflate file of
// 17,000 × 17,000 floats, read averaged down to 8192 × 8192 (about 0.7 GB at most).
#include "core/maps/MapRaster.h"

#include <benchmark/benchmark.h>
#include <tiffio.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

std::vector<uint8_t> largeLzwTiff() {
    constexpr uint32_t side = 10000;
    const auto path = std::filesystem::temp_directory_path() / "quarvel-bench-map.tif";
    // The "l" makes the library write little-endian whatever the machine's own byte order.
    TIFF* t = TIFFOpen(path.c_str(), "wl");
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, side);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, side);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16_t(16));
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t(1));
    TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, uint16_t(SAMPLEFORMAT_INT));
    TIFFSetField(t, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_LZW));
    // Predictor 2 stores each sample as its difference from the left neighbour, which suits slowly
    // changing heights before LZW.
    TIFFSetField(t, TIFFTAG_PREDICTOR, uint16_t(2));
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_MINISBLACK));
    // Strips of 16 rows hold 320,000 bytes uncompressed, so the image is split into 625 of them.
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, uint32_t(16));
    std::vector<int16_t> row(side);
    // The slopes sum to at most 1428 + 1999 = 3427 and wrap at 3000; with up to 12 of texture no
    // sample exceeds 3011, which fits int16_t.
    for (uint32_t y = 0; y < side; ++y) {
        // A smooth terrain with some texture, as real elevation data has.
        for (uint32_t x = 0; x < side; ++x) row[x] = int16_t((x / 7 + y / 5) % 3000 + (x * y) % 13);
        TIFFWriteScanline(t, row.data(), y, 0);
    }
    // Closing writes out the last strip and the directory, so it has to come before the file is
    // read back.
    TIFFClose(t);
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::filesystem::remove(path);
    return bytes;
}

/// One strip of 17,000 × 17,000 float zeros, deflated as it is made (1.1 GB of samples in 1.1 MB).
std::vector<uint8_t> floatTiff17000() {
    constexpr uint32_t side = 17000;
    // Appends the low n bytes of v, lowest first, to match the "II" byte order: 258 in two bytes
    // becomes 2, 1.
    const auto put = [](std::vector<uint8_t>& out, uint64_t v, int n) {
        for (int k = 0; k < n; ++k) out.push_back(uint8_t(v >> (8 * k)));
    };
    // The loop below never enlarges this buffer, so the whole compressed stream has to fit in its
    // 2 MiB.
    std::vector<uint8_t> strip(std::size_t(1) << 21);
    z_stream z{};
    deflateInit(&z, Z_BEST_COMPRESSION);
    // One row of 68,000 zero bytes is fed again for each of the 17,000 rows, so the 1.1 GB never
    // sits in memory.
    const std::vector<uint8_t> zeros(std::size_t(side) * 4, 0);
    std::size_t written = 0;
    for (uint32_t row = 0; row < side; ++row) {
        z.next_in = const_cast<uint8_t*>(zeros.data());
        z.avail_in = uInt(zeros.size());
        do {
            z.next_out = strip.data() + written;
            z.avail_out = uInt(strip.size() - written);
            // Only the last row asks for Z_FINISH, which ends the stream; earlier rows may leave
            // output pending inside zlib.
            deflate(&z, row + 1 == side ? Z_FINISH : Z_NO_FLUSH);
            written = strip.size() - z.avail_out;
        } while (z.avail_in > 0 || (row + 1 == side && z.avail_out == 0));
    }
    deflateEnd(&z);
    strip.resize(written);
    // Header, the strip, then the directory of its entries (all held in their value fields).
    std::vector<uint8_t> file{'I', 'I', 42, 0};
    // The directory follows the 8-byte header and the strip, hence this offset; tag 273 points to
    // the strip at 8.
    put(file, 8 + strip.size(), 4);
    file.insert(file.end(), strip.begin(), strip.end());
    // Each row is tag, type (3 is a 16-bit value, 4 a 32-bit one) and value, in ascending tag
    // order as TIFF requires. A value of 0 is filled in below.
    const uint16_t entries[][3] = {{256, 4, 0}, {257, 4, 0}, {258, 3, 32}, {259, 3, 8},
                                   {273, 4, 8}, {278, 4, 0}, {279, 4, 0},  {339, 3, 3}};
    put(file, std::size(entries), 2);
    for (const auto& e : entries) {
        put(file, e[0], 2), put(file, e[1], 2), put(file, 1, 4);
        // Tag 279, the strip's byte count, is tested first because its 0 would otherwise be
        // replaced by the side length.
        const uint64_t value = e[0] == 279 ? strip.size() : e[2] == 0 ? side : e[2];
        put(file, value, 4);
    }
    // A next-directory offset of zero marks this image as the last.
    put(file, 0, 4);
    return file;
}

} // namespace

static void BM_TiffDeflateFloat17000(benchmark::State& state) {
    const auto bytes = floatTiff17000();
    // The file is made before the loop, so only decoding is timed.
    for (auto _ : state) benchmark::DoNotOptimize(TolvaCore::MapRaster::tiff(bytes));
    state.counters["bytes"] = double(bytes.size());
}
BENCHMARK(BM_TiffDeflateFloat17000)->Unit(benchmark::kMillisecond)->Iterations(1);

static void BM_TiffLzw10000(benchmark::State& state) {
    const auto bytes = largeLzwTiff();
    for (auto _ : state) benchmark::DoNotOptimize(TolvaCore::MapRaster::tiff(bytes));
    state.counters["bytes"] = double(bytes.size());
}
BENCHMARK(BM_TiffLzw10000)->Unit(benchmark::kMillisecond)->Iterations(3);
