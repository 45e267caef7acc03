// Reading a 10,000 × 10,000 LZW-compressed 16-bit elevation TIFF.
#include "core/maps/MapRaster.h"

#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

std::vector<uint8_t> largeLzwTiff() {
    constexpr uint32_t side = 10000;
    const auto path = std::filesystem::temp_directory_path() / "quarvel-bench-map.tif";
    TIFF* t = TIFFOpen(path.c_str(), "wl");
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, side);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, side);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16_t(16));
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t(1));
    TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, uint16_t(SAMPLEFORMAT_INT));
    TIFFSetField(t, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_LZW));
    TIFFSetField(t, TIFFTAG_PREDICTOR, uint16_t(2));
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_MINISBLACK));
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, uint32_t(16));
    std::vector<int16_t> row(side);
    for (uint32_t y = 0; y < side; ++y) {
        // A smooth terrain with some texture, as real elevation data has.
        for (uint32_t x = 0; x < side; ++x) row[x] = int16_t((x / 7 + y / 5) % 3000 + (x * y) % 13);
        TIFFWriteScanline(t, row.data(), y, 0);
    }
    TIFFClose(t);
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::filesystem::remove(path);
    return bytes;
}

} // namespace

static void BM_TiffLzw10000(benchmark::State& state) {
    const auto bytes = largeLzwTiff();
    for (auto _ : state) benchmark::DoNotOptimize(TolvaCore::MapRaster::tiff(bytes));
    state.counters["bytes"] = double(bytes.size());
}
BENCHMARK(BM_TiffLzw10000)->Unit(benchmark::kMillisecond)->Iterations(3);
