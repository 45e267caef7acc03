/*
 * Builds PNG, JPEG and TIFF files as byte vectors, so that tests can hand a decoder samples they
 * chose themselves. The PNG and JPEG encoders write straight to memory, while the libtiff path
 * goes through a temporary file that is read back and deleted. Hand-made TIFFs need no library:
 * small helpers turn typed values into directory entries, and one function lays these out with
 * their offsets. The counter behind the temporary names is the only state that changes from call
 * to call.
 */
#include "MapFileFixtures.h"

#include <png.h>
#include <tiffio.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <unistd.h>

namespace MapFileFixtures {
namespace {

// The io pointer is the vector that writePng registered with png_set_write_fn, so that vector has
// to live until the last chunk is written.
void pngWrite(png_structp png, png_bytep data, png_size_t n) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}
// With a null flush callback libpng may fall back to its own, which treats the io pointer as a
// FILE*; hence this empty one.
void pngFlush(png_structp) {}

// Null samples send the same zero row for each line, so a huge blank picture costs one row plus
// its compressed output. The depth is fixed at 8 bits, which makes a row width × channels bytes,
// and channels must be 1 to 4 to pick a colour type.
std::vector<uint8_t> writePng(int width, int height, int channels, const uint8_t* samples,
                              const PngOptions& options = {}) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back here, where setjmp then returns non-zero and the
    // error becomes an exception.
    if (setjmp(png_jmpbuf(png))) throw std::runtime_error("png");
    png_set_write_fn(png, &out, pngWrite, pngFlush);
    // Slot 0 only fills the gap, so that the channel count is the index: 3 gives RGB.
    const int types[] = {0, PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_RGBA};
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, types[channels],
                 options.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!options.exif.empty())
        png_set_eXIf_1(png, info, png_uint_32(options.exif.size()), const_cast<uint8_t*>(options.exif.data()));
    png_set_compression_level(png, 1);
    png_write_info(png, info);
    std::vector<uint8_t> blank(size_t(width) * channels, 0);
    // One pass without interlacing, seven for Adam7. Each pass is given all the full rows, and
    // libpng picks out the pixels that belong to it.
    const int passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < height; ++y)
            png_write_row(png, samples ? samples + size_t(y) * width * channels : blank.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

} // namespace
} // namespace MapFileFixtures

#include <jpeglib.h>

namespace MapFileFixtures {
namespace {

// The process id keeps test programs running side by side apart, and the counter keeps the calls
// within one program apart.
std::string temporaryPath() {
    static int counter = 0;
    return (std::filesystem::temp_directory_path() /
            ("quarvel-maps-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + ".tif"))
        .string();
}

// Keeps the host's byte order, so on a little-endian host the values agree with the "II" header
// that handTiff writes. T must be a type that can be copied byte by byte.
template <class T>
std::vector<uint8_t> bytesOf(const std::vector<T>& values) {
    std::vector<uint8_t> out(values.size() * sizeof(T));
    std::memcpy(out.data(), values.data(), out.size());
    return out;
}

} // namespace

std::vector<uint8_t> png(int width, int height, int channels, const std::vector<uint8_t>& samples,
                         const PngOptions& options) {
    return writePng(width, height, channels, samples.data(), options);
}

std::vector<uint8_t> blankPng(int width, int height) { return writePng(width, height, 1, nullptr); }

std::vector<uint8_t> jpeg(int width, int height, int components, const std::vector<uint8_t>& samples,
                          const std::vector<uint8_t>& app1) {
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = components;
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    // The defaults depend on in_color_space, so that is set first; the quality follows because the
    // defaults fill in quantization tables of their own.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    jpeg_start_compress(&info, TRUE);
    // libjpeg takes extra markers only between the start of compression and the first scanline.
    if (!app1.empty()) jpeg_write_marker(&info, JPEG_APP0 + 1, app1.data(), unsigned(app1.size()));
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<uint8_t*>(samples.data()) + size_t(info.next_scanline) * width * components;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    // jpeg_mem_dest allocated the buffer, and its pointer and size are final only after
    // jpeg_finish_compress. The bytes are copied out, then the buffer is freed by hand, since
    // destroying the compressor leaves it alone.
    std::vector<uint8_t> out(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return out;
}

std::vector<uint8_t> tiffFile(const TiffSpec& s, const std::vector<uint8_t>& samples) {
    const std::string path = temporaryPath();
    // In libtiff's modes "b" means big-endian, not binary, and "l" means little-endian. The
    // samples stay in host order and libtiff swaps them where needed.
    TIFF* t = TIFFOpen(path.c_str(), s.bigEndian ? "wb" : "wl");
    if (!t) throw std::runtime_error("tiff");
    // The GDAL tag is not among libtiff's built-in fields, so it is registered on this handle
    // before it can be set.
    static const TIFFFieldInfo noDataField[] = {
        {TIFFTAG_GDAL_NODATA, -1, -1, TIFF_ASCII, FIELD_CUSTOM, 1, 0, const_cast<char*>("GDALNoDataValue")}};
    TIFFMergeFieldInfo(t, noDataField, 1);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(s.width));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(s.height));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16_t(s.bits));
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t(s.samples));
    TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, uint16_t(s.format));
    TIFFSetField(t, TIFFTAG_COMPRESSION, uint16_t(s.compression));
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, uint16_t(s.samples == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK));
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
    if (s.orientation != 1) TIFFSetField(t, TIFFTAG_ORIENTATION, uint16_t(s.orientation));
    // The predictor tag belongs to the codec, so it can be set only after the compression has been
    // chosen.
    if (s.predictor != 1) TIFFSetField(t, TIFFTAG_PREDICTOR, uint16_t(s.predictor));
    if (!s.noData.empty()) TIFFSetField(t, TIFFTAG_GDAL_NODATA, s.noData.c_str());
    const size_t pixelBytes = size_t(s.bits / 8) * s.samples;
    if (s.tile > 0) {
        TIFFSetField(t, TIFFTAG_TILEWIDTH, uint32_t(s.tile));
        TIFFSetField(t, TIFFTAG_TILELENGTH, uint32_t(s.tile));
        std::vector<uint8_t> tile(size_t(s.tile) * s.tile * pixelBytes);
        for (int top = 0; top < s.height; top += s.tile)
            for (int left = 0; left < s.width; left += s.tile) {
                // A tile is written whole even where it overhangs the image. Clearing it keeps the
                // previous tile's pixels out of the overhang: at width 20 and tile side 16, the
                // second tile has 4 real columns and 12 of zeros.
                std::fill(tile.begin(), tile.end(), 0);
                for (int r = 0; r < s.tile && top + r < s.height; ++r)
                    for (int c = 0; c < s.tile && left + c < s.width; ++c)
                        std::memcpy(tile.data() + (size_t(r) * s.tile + c) * pixelBytes,
                                    samples.data() + (size_t(top + r) * s.width + left + c) * pixelBytes, pixelBytes);
                TIFFWriteTile(t, tile.data(), uint32_t(left), uint32_t(top), 0, 0);
            }
    } else {
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, uint32_t(s.rowsPerStrip > 0 ? s.rowsPerStrip : s.height));
        std::vector<uint8_t> row(size_t(s.width) * pixelBytes);
        for (int y = 0; y < s.height; ++y) {
            // libtiff may swap bytes or apply the predictor inside the buffer it is given, so it
            // gets a copy and the caller's samples stay as they were.
            std::memcpy(row.data(), samples.data() + size_t(y) * row.size(), row.size());
            TIFFWriteScanline(t, row.data(), uint32_t(y), 0);
        }
    }
    // Closing writes the directory, so the file is complete only after this.
    TIFFClose(t);
    auto bytes = readFile(path);
    std::filesystem::remove(path);
    return bytes;
}

// Tags, types, counts and order go out as given, so a test can describe a picture that its data
// does not hold.
std::vector<uint8_t> handTiff(std::vector<TiffEntry> entries, const std::vector<uint8_t>& trailing) {
    std::vector<uint8_t> out{'I', 'I', 42, 0, 8, 0, 0, 0};
    auto put = [&](uint64_t v, int n) {
        for (int k = 0; k < n; ++k) out.push_back(uint8_t(v >> (8 * k)));
    };
    // Where the outside values begin: after the 8-byte header, the 2-byte entry count, 12 bytes an
    // entry and the 4-byte link to a next directory. Two entries give 38.
    const size_t valuesAt = 8 + 2 + 12 * entries.size() + 4;
    std::vector<uint8_t> values;
    put(entries.size(), 2);
    for (const auto& e : entries) {
        put(e.tag, 2), put(e.type, 2), put(e.count, 4);
        // Short values sit in the entry itself, padded with zeros at the end; longer ones leave
        // their file offset there. Three shorts take 6 bytes and so go outside.
        if (e.value.size() <= 4) {
            auto v = e.value;
            v.resize(4, 0);
            out.insert(out.end(), v.begin(), v.end());
        } else {
            put(valuesAt + values.size(), 4);
            values.insert(values.end(), e.value.begin(), e.value.end());
        }
    }
    put(0, 4);
    out.insert(out.end(), values.begin(), values.end());
    out.insert(out.end(), trailing.begin(), trailing.end());
    return out;
}

// The numbers 3, 4 and 12 are TIFF's type codes for SHORT, LONG and DOUBLE. The count is in
// values, not bytes: {8, 8, 8} has count 3 and 6 bytes.
TiffEntry shorts(uint16_t tag, std::vector<uint16_t> v) { return {tag, 3, uint32_t(v.size()), bytesOf(v)}; }
TiffEntry longs(uint16_t tag, std::vector<uint32_t> v) { return {tag, 4, uint32_t(v.size()), bytesOf(v)}; }
TiffEntry doubles(uint16_t tag, std::vector<double> v) { return {tag, 12, uint32_t(v.size()), bytesOf(v)}; }

// A file that cannot be opened gives an empty vector, not an exception.
std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace MapFileFixtures
