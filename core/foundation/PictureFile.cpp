// Pictures read row by row and averaged down as the rows arrive. libpng and libjpeg report errors
// by longjmp: each library's calls run in a function whose frames hold no object with a
// destructor, its state kept in a job that outlives the jump.
#include "core/foundation/PictureFile.h"

#include <png.h>
#include <tiffio.h>

#include <csetjmp>
#include <cstdio>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <optional>
#include <string>

namespace TolvaCore::PictureFile {
namespace {

constexpr uint16_t orientationTag = 0x0112, shortType = 3;
constexpr int largestOrientation = 8;
/// Pixels of TIFF rows decoded at once.
constexpr uint32_t largestBand = 1 << 24;
/// Bytes the libraries may take for one picture (a progressive JPEG's coefficients, a TIFF strip):
/// enough for any picture within the limits, a bound for a header that only claims to be one.
constexpr long largestLibraryMemory = 1L << 30;

/// The orientation tag of the first directory of a block laid out as TIFF (an EXIF block); 1 when
/// it is absent or the block cannot be read.
int exifOrientation(const uint8_t* p, size_t n) {
    if (n < 8 || !((p[0] == 'I' && p[1] == 'I') || (p[0] == 'M' && p[1] == 'M'))) return 1;
    const bool little = p[0] == 'I';
    auto u16 = [&](uint64_t at) {
        return little ? uint32_t(p[at] | p[at + 1] << 8) : uint32_t(p[at] << 8 | p[at + 1]);
    };
    auto u32 = [&](uint64_t at) { return little ? u16(at) | u16(at + 2) << 16 : u16(at) << 16 | u16(at + 2); };
    if (u16(2) != 42) return 1;
    const uint64_t directory = u32(4);
    if (directory + 2 > n) return 1;
    const uint32_t count = u16(directory);
    for (uint32_t k = 0; k < count; ++k) {
        const uint64_t entry = directory + 2 + 12 * uint64_t(k);
        if (entry + 12 > n) return 1;
        if (u16(entry) != orientationTag) continue;
        if (u16(entry + 2) != shortType || u32(entry + 4) < 1) return 1;
        const uint32_t v = u16(entry + 8);
        return v >= 1 && v <= largestOrientation ? int(v) : 1;
    }
    return 1;
}

/// The size of the rows handed out: the longer side at most `longest`, the proportions kept.
Header header(int64_t width, int64_t height, int64_t decodedWidth, int64_t decodedHeight, int longest) {
    Header h{int(decodedWidth), int(decodedHeight), int(width), int(height)};
    const int64_t side = std::max(width, height);
    if (side > longest) {
        h.width = int(std::min(decodedWidth, std::max<int64_t>(1, width * longest / side)));
        h.height = int(std::min(decodedHeight, std::max<int64_t>(1, height * longest / side)));
    }
    return h;
}

// Whether the stored size is one to decode; a picture refused for its size tells the sink so.
bool withinLimits(int64_t width, int64_t height, const Limits& limits, Sink& sink) {
    if (width < 1 || height < 1) return false;
    if (width <= limits.side && height <= limits.side && width * height <= limits.pixels) return true;
    sink.tooLarge(width, height);
    return false;
}

/// Area-averages rows arriving top to bottom into a grid of at most the source's size, handing
/// each finished target row on, top to bottom.
class AreaResampler {
public:
    AreaResampler(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight, Sink& sink)
        : sw_(sourceWidth), sh_(sourceHeight), tw_(targetWidth), th_(targetHeight), sink_(sink),
          row_(size_t(tw_) * channels), current_(size_t(tw_) * channels), next_(size_t(tw_) * channels) {
        // Source column x covers [x·tw/sw, (x+1)·tw/sw) of the target: at most two columns.
        columns_.resize(size_t(sw_));
        for (int x = 0; x < sw_; ++x) {
            const int64_t a = int64_t(x) * tw_, b = int64_t(x + 1) * tw_, t = a / sw_;
            const int64_t split = std::min(b, (t + 1) * sw_);
            columns_[size_t(x)] = {int(t), float(split - a) / float(sw_), float(b - split) / float(sw_)};
        }
    }

    void add(const float* source) {
        std::fill(row_.begin(), row_.end(), 0.f);
        for (int x = 0; x < sw_; ++x) {
            const Span& s = columns_[size_t(x)];
            const float* p = source + size_t(x) * channels;
            float* t = row_.data() + size_t(s.target) * channels;
            for (int c = 0; c < channels; ++c) t[c] += s.w0 * p[c];
            if (s.w1 > 0)
                for (int c = 0; c < channels; ++c) t[channels + c] += s.w1 * p[c];
        }
        // Down: the same between rows.
        const int64_t a = int64_t(y_) * th_, b = int64_t(y_ + 1) * th_;
        const int t = int(a / sh_);
        const int64_t split = std::min(b, int64_t(t + 1) * sh_);
        const float w0 = float(split - a) / float(sh_), w1 = float(b - split) / float(sh_);
        if (t != target_) {
            flush();
            target_ = t;
        }
        for (size_t k = 0; k < row_.size(); ++k) {
            current_[k] += w0 * row_[k];
            next_[k] += w1 * row_[k];
        }
        if (++y_ == sh_) flush();
    }

    /// Whether every source row arrived.
    bool complete() const { return y_ == sh_; }

private:
    void flush() {
        if (target_ >= 0 && target_ < th_) sink_.row(current_.data());
        std::swap(current_, next_);
        std::fill(next_.begin(), next_.end(), 0.f);
    }

    struct Span {
        int target;
        float w0, w1;
    };
    int sw_, sh_, tw_, th_;
    Sink& sink_;
    std::vector<Span> columns_;
    std::vector<float> row_, current_, next_;
    int y_ = 0, target_ = -1;
};

/// Pixels arriving in any order (the passes of an interlaced PNG) averaged into the cells of a
/// grid of at most the source's size.
class PixelBins {
public:
    PixelBins(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight)
        : sw_(sourceWidth), sh_(sourceHeight), tw_(targetWidth), th_(targetHeight), sums_(size_t(tw_) * th_ * channels),
          counts_(size_t(tw_) * th_) {}

    void add(int x, int y, const float* p) {
        const size_t cell = size_t(int64_t(y) * th_ / sh_) * tw_ + size_t(int64_t(x) * tw_ / sw_);
        for (int c = 0; c < channels; ++c) sums_[cell * channels + c] += p[c];
        ++counts_[cell];
    }

    void handOut(Sink& sink) {
        for (int y = 0; y < th_; ++y) {
            float* row = sums_.data() + size_t(y) * tw_ * channels;
            for (int x = 0; x < tw_; ++x) {
                const double n = std::max<double>(1, double(counts_[size_t(y) * tw_ + x]));
                for (int c = 0; c < channels; ++c)
                    row[size_t(x) * channels + c] = float(row[size_t(x) * channels + c] / n);
            }
            sink.row(row);
        }
    }

private:
    int sw_, sh_, tw_, th_;
    std::vector<float> sums_;
    std::vector<uint32_t> counts_;
};

/// Premultiplies an 8-bit RGBA pixel into the colour channels.
void putColour(float* p, unsigned r, unsigned g, unsigned b, unsigned a) {
    p[red] = std::round(float(r * a) / 255.f);
    p[green] = std::round(float(g * a) / 255.f);
    p[blue] = std::round(float(b * a) / 255.f);
    p[alpha] = float(a);
}

// ---- PNG

struct PngJob {
    const std::vector<uint8_t>& data;
    const Limits& limits;
    Sink& sink;
    size_t at = 0;
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::vector<uint8_t> line;
    std::vector<float> pixels;
    std::optional<AreaResampler> resampler;
    std::optional<PixelBins> bins;
    bool finished = false;
    PngJob(const std::vector<uint8_t>& d, const Limits& l, Sink& s) : data(d), limits(l), sink(s) {}
    ~PngJob() { png_destroy_read_struct(&png, &info, nullptr); }
};

void pngRead(png_structp png, png_bytep out, png_size_t n) {
    auto* job = static_cast<PngJob*>(png_get_io_ptr(png));
    if (n > job->data.size() - job->at) png_error(png, "short");
    std::memcpy(out, job->data.data() + job->at, n);
    job->at += n;
}
void pngFail(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void pngWarn(png_structp, png_const_charp) {}

/// One row of `count` pixels of the expanded PNG into `job.pixels`.
void pngPixels(PngJob& job, const uint8_t* s, png_uint_32 count, bool grey) {
    const int depth = png_get_bit_depth(job.png, job.info) / 8, greyChannels = png_get_channels(job.png, job.info);
    float* p = job.pixels.data();
    for (png_uint_32 x = 0; x < count; ++x, p += channels) {
        if (grey) {
            const uint8_t* g = s + size_t(x) * greyChannels * depth;
            p[greyWord] = depth == 2 ? float(g[0] << 8 | g[1]) : float(g[0]) * 257.f;
            p[greyAlpha] = greyChannels < 2 ? 255.f
                           : depth == 2     ? std::round(float(g[2] << 8 | g[3]) / 257.f)
                                            : float(g[1]);
        } else {
            const uint8_t* c = s + 4 * size_t(x);
            putColour(p, c[0], c[1], c[2], c[3]);
        }
    }
}

// Only trivially destructible locals here: libpng may jump out of any of its calls.
void pngSteps(PngJob& job) {
    png_structp png = job.png;
    png_infop info = job.info;
    png_set_read_fn(png, &job, pngRead);
    png_read_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    if (!withinLimits(w, h, job.limits, job.sink)) return;
    const int type = png_get_color_type(png, info);
    const bool grey = type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA;
    png_set_expand(png); // palette to RGB, low bit depths to 8, transparency to alpha
    if (!grey) {
        png_set_scale_16(png);
        png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    }
    png_read_update_info(png, info);
    Header head = header(w, h, w, h, job.limits.longest);
    head.grey = grey;
#ifdef PNG_eXIf_SUPPORTED
    png_uint_32 exifSize = 0;
    png_bytep exif = nullptr;
    if (png_get_eXIf_1(png, info, &exifSize, &exif) && exif) head.orientation = exifOrientation(exif, exifSize);
#endif
    job.sink.start(head);
    job.line.resize(png_get_rowbytes(png, info));
    job.pixels.resize(size_t(w) * channels);
    if (png_get_interlace_type(png, info) == PNG_INTERLACE_NONE) {
        job.resampler.emplace(int(w), int(h), head.width, head.height, job.sink);
        for (png_uint_32 y = 0; y < h; ++y) {
            png_read_row(png, job.line.data(), nullptr);
            pngPixels(job, job.line.data(), w, grey);
            job.resampler->add(job.pixels.data());
        }
    } else {
        // The passes arrive as small pictures of their own, each binned where its pixels belong.
        job.bins.emplace(int(w), int(h), head.width, head.height);
        for (int pass = 0; pass < 7; ++pass) {
            const png_uint_32 columns = PNG_PASS_COLS(w, pass), rows = PNG_PASS_ROWS(h, pass);
            if (columns == 0 || rows == 0) continue;
            for (png_uint_32 r = 0; r < rows; ++r) {
                png_read_row(png, job.line.data(), nullptr);
                pngPixels(job, job.line.data(), columns, grey);
                for (png_uint_32 i = 0; i < columns; ++i)
                    job.bins->add(int(PNG_COL_FROM_PASS_COL(i, pass)), int(PNG_ROW_FROM_PASS_ROW(r, pass)),
                                  job.pixels.data() + size_t(i) * channels);
            }
        }
        job.bins->handOut(job.sink);
    }
    job.finished = true;
}

bool pngGuarded(PngJob& job) {
    if (setjmp(png_jmpbuf(job.png))) return false;
    pngSteps(job);
    return true;
}

/// Whether each chunk up to the image data fits in the file: libpng makes room for a chunk from
/// its stated length before reading it.
bool pngChunksFit(const std::vector<uint8_t>& data) {
    static constexpr uint8_t imageData[] = {'I', 'D', 'A', 'T'};
    for (size_t at = 8; at + 8 <= data.size();) {
        const uint32_t length = uint32_t(data[at]) << 24 | data[at + 1] << 16 | data[at + 2] << 8 | data[at + 3];
        if (length > data.size() - at - 8) return false;
        if (std::equal(std::begin(imageData), std::end(imageData), data.begin() + at + 4)) break;
        at += 12 + size_t(length);
    }
    return true;
}

bool readPng(const std::vector<uint8_t>& data, const Limits& limits, Sink& sink) {
    if (!pngChunksFit(data)) return false;
    PngJob job(data, limits, sink);
    job.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngFail, pngWarn);
    job.info = job.png ? png_create_info_struct(job.png) : nullptr;
    if (!job.info) return false;
    return pngGuarded(job) && job.finished;
}

// ---- JPEG

struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};
void jpegFail(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }
void jpegQuiet(j_common_ptr, int) {}

struct JpegJob {
    const std::vector<uint8_t>& data;
    const Limits& limits;
    Sink& sink;
    jpeg_decompress_struct info{};
    JpegError error{};
    std::vector<uint8_t> line;
    std::vector<float> pixels;
    std::optional<AreaResampler> resampler;
    bool finished = false;
    JpegJob(const std::vector<uint8_t>& d, const Limits& l, Sink& s) : data(d), limits(l), sink(s) {}
    ~JpegJob() { jpeg_destroy_decompress(&info); }
};

int jpegOrientation(const jpeg_decompress_struct& info) {
    static constexpr uint8_t exifName[] = {'E', 'x', 'i', 'f', 0, 0};
    for (jpeg_saved_marker_ptr m = info.marker_list; m; m = m->next)
        if (m->marker == JPEG_APP0 + 1 && m->data_length > sizeof exifName &&
            std::equal(std::begin(exifName), std::end(exifName), m->data))
            return exifOrientation(m->data + sizeof exifName, m->data_length - sizeof exifName);
    return 1;
}

// Only trivially destructible locals here: libjpeg may jump out of any of its calls.
void jpegSteps(JpegJob& job) {
    jpeg_decompress_struct& info = job.info;
    jpeg_create_decompress(&info);
    info.mem->max_memory_to_use = largestLibraryMemory;
    jpeg_mem_src(&info, job.data.data(), static_cast<unsigned long>(job.data.size()));
    jpeg_save_markers(&info, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(&info, TRUE);
    const int64_t w = info.image_width, h = info.image_height;
    if (!withinLimits(w, h, job.limits, job.sink)) return;
    const bool grey = info.num_components == 1;
    info.out_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    // libjpeg's own scaling does the bulk of a large reduction while decoding.
    const int64_t side = std::max(w, h);
    int denominator = 1;
    while (denominator < 8 && side / (denominator * 2) >= job.limits.longest) denominator *= 2;
    info.scale_num = 1;
    info.scale_denom = unsigned(denominator);
    jpeg_start_decompress(&info);
    Header head = header(w, h, info.output_width, info.output_height, job.limits.longest);
    head.grey = grey;
    head.orientation = jpegOrientation(info);
    job.sink.start(head);
    job.line.resize(size_t(info.output_width) * info.output_components);
    job.pixels.resize(size_t(info.output_width) * channels);
    job.resampler.emplace(int(info.output_width), int(info.output_height), head.width, head.height, job.sink);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = job.line.data();
        if (jpeg_read_scanlines(&info, &row, 1) != 1) return;
        float* p = job.pixels.data();
        for (JDIMENSION x = 0; x < info.output_width; ++x, p += channels) {
            if (grey) {
                p[greyWord] = float(job.line[x]) * 257.f;
                p[greyAlpha] = 255.f;
            } else {
                putColour(p, job.line[3 * x], job.line[3 * x + 1], job.line[3 * x + 2], 255);
            }
        }
        job.resampler->add(job.pixels.data());
    }
    jpeg_finish_decompress(&info);
    job.finished = true;
}

bool jpegGuarded(JpegJob& job) {
    if (setjmp(job.error.jump)) return false;
    jpegSteps(job);
    return true;
}

bool readJpeg(const std::vector<uint8_t>& data, const Limits& limits, Sink& sink) {
    JpegJob job(data, limits, sink);
    job.info.err = jpeg_std_error(&job.error.manager);
    job.error.manager.error_exit = jpegFail;
    job.error.manager.emit_message = jpegQuiet;
    return jpegGuarded(job) && job.finished;
}

// ---- TIFF

struct TiffInput {
    const std::vector<uint8_t>& data;
    toff_t at = 0;
};

tsize_t tiffRead(thandle_t h, tdata_t out, tsize_t n) {
    auto* in = static_cast<TiffInput*>(h);
    if (n <= 0 || in->at >= in->data.size()) return 0;
    const size_t count = std::min<size_t>(size_t(n), in->data.size() - in->at);
    std::memcpy(out, in->data.data() + in->at, count);
    in->at += count;
    return tsize_t(count);
}
tsize_t tiffWrite(thandle_t, tdata_t, tsize_t) { return 0; }
toff_t tiffSeek(thandle_t h, toff_t offset, int whence) {
    auto* in = static_cast<TiffInput*>(h);
    const toff_t base = whence == SEEK_CUR ? in->at : whence == SEEK_END ? in->data.size() : 0;
    in->at = base + offset;
    return in->at;
}
int tiffClose(thandle_t) { return 0; }
toff_t tiffSize(thandle_t h) { return static_cast<TiffInput*>(h)->data.size(); }
int tiffMap(thandle_t, tdata_t*, toff_t*) { return 0; }
void tiffUnmap(thandle_t, tdata_t, toff_t) {}
int tiffQuiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TiffFile {
    TIFF* tiff = nullptr;
    ~TiffFile() {
        if (tiff) TIFFClose(tiff);
    }
};

struct TiffRgba {
    TIFFRGBAImage image{};
    bool begun = false;
    ~TiffRgba() {
        if (begun) TIFFRGBAImageEnd(&image);
    }
};

/// Whether the strips or tiles could hold the picture: a header may claim far more pixels than its
/// LZW, DEFLATE or PackBits data decodes to, and libtiff makes room for a whole strip before
/// decoding it. Other compressions show their damage when decoded.
bool dataCanHold(TIFF* t, uint64_t fileSize, uint32_t width, uint32_t height, uint16_t bits) {
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(t, TIFFTAG_COMPRESSION, &compression);
    const uint64_t expansion = compression == COMPRESSION_LZW        ? lzwExpansion
                               : compression == COMPRESSION_PACKBITS ? packBitsExpansion
                               : compression == COMPRESSION_ADOBE_DEFLATE || compression == COMPRESSION_DEFLATE
                                   ? deflateExpansion
                                   : 0;
    if (expansion == 0) return true;
    // Every layout stores at least one sample a pixel.
    const uint64_t needed = uint64_t(width) * height * bits / 8 / expansion;
    const uint32_t blocks = TIFFIsTiled(t) ? TIFFNumberOfTiles(t) : TIFFNumberOfStrips(t);
    uint64_t stored = 0;
    for (uint32_t k = 0; k < blocks && stored < needed; ++k) {
        const uint64_t offset = TIFFGetStrileOffset(t, k);
        if (offset < fileSize) stored += std::min({TIFFGetStrileByteCount(t, k), fileSize - offset, needed});
    }
    return stored >= needed;
}

bool readTiff(const std::vector<uint8_t>& data, const Limits& limits, Sink& sink) {
    TiffInput input{data};
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, tiffQuiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, tiffQuiet, nullptr);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, largestLibraryMemory);
    TiffFile file{TIFFClientOpenExt("picture", "rm", &input, tiffRead, tiffWrite, tiffSeek, tiffClose, tiffSize,
                                    tiffMap, tiffUnmap, options)};
    TIFFOpenOptionsFree(options);
    TIFF* t = file.tiff;
    if (!t) return false;
    uint32_t w = 0, h = 0;
    uint16_t spp = 1, bits = 1, photometric = 0, orientation = 1;
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
    TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &spp);
    TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(t, TIFFTAG_ORIENTATION, &orientation);
    const bool hasPhotometric = TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric);
    if (!withinLimits(w, h, limits, sink) || !dataCanHold(t, data.size(), w, h, bits)) return false;
    const bool greyKind =
        hasPhotometric && (photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE);
    Header head = header(w, h, w, h, limits.longest);
    head.grey = spp == 1 && greyKind && (bits == 8 || bits == 16) && !TIFFIsTiled(t);
    head.orientation = orientation >= 1 && orientation <= largestOrientation ? orientation : 1;
    std::vector<float> pixels(size_t(w) * channels);
    if (head.grey) {
        std::vector<uint8_t> line(size_t(TIFFScanlineSize(t)));
        if (line.size() < size_t(w) * (bits / 8)) return false;
        sink.start(head);
        AreaResampler resampler(int(w), int(h), head.width, head.height, sink);
        for (uint32_t y = 0; y < h; ++y) {
            if (TIFFReadScanline(t, line.data(), y, 0) < 0) return false;
            float* p = pixels.data();
            for (uint32_t x = 0; x < w; ++x, p += channels) {
                uint32_t v = bits == 8 ? line[x] * 257u : 0;
                if (bits == 16) std::memcpy(&v, line.data() + 2 * size_t(x), 2); // libtiff gives host order
                if (photometric == PHOTOMETRIC_MINISWHITE) v = 65535 - v;
                p[greyWord] = float(v);
                p[greyAlpha] = 255.f;
            }
            resampler.add(pixels.data());
        }
        return resampler.complete();
    }
    char message[1024];
    TiffRgba rgba;
    // Stopping at the first strip or tile that fails to decode: read on, each band would decode
    // the damaged strip again, into a buffer of the whole strip's size.
    constexpr int stopOnError = 1;
    if (!TIFFRGBAImageOK(t, message) || !TIFFRGBAImageBegin(&rgba.image, t, stopOnError, message)) return false;
    rgba.begun = true;
    // Rows as stored: the orientation is the caller's to apply.
    rgba.image.req_orientation = rgba.image.orientation;
    // Bands of whole strips or tile rows, premultiplied.
    uint32_t band = h;
    if (TIFFIsTiled(t))
        TIFFGetField(t, TIFFTAG_TILELENGTH, &band);
    else
        TIFFGetFieldDefaulted(t, TIFFTAG_ROWSPERSTRIP, &band);
    // A single strip of a whole large picture is read a few bounded bands at a time.
    band = std::clamp<uint32_t>(band, 1, std::min<uint32_t>(h, std::max<uint32_t>(1, largestBand / w)));
    std::vector<uint32_t> raster(size_t(w) * band);
    sink.start(head);
    AreaResampler resampler(int(w), int(h), head.width, head.height, sink);
    for (uint32_t top = 0; top < h; top += band) {
        const uint32_t rows = std::min(band, h - top);
        rgba.image.row_offset = int(top);
        if (!TIFFRGBAImageGet(&rgba.image, raster.data(), w, rows)) return false;
        for (uint32_t r = 0; r < rows; ++r) {
            const uint32_t* s = raster.data() + size_t(r) * w;
            float* p = pixels.data();
            for (uint32_t x = 0; x < w; ++x, p += channels) {
                const uint32_t v = s[x];
                p[red] = float(TIFFGetR(v)), p[green] = float(TIFFGetG(v)), p[blue] = float(TIFFGetB(v));
                p[alpha] = float(TIFFGetA(v));
            }
            resampler.add(pixels.data());
        }
    }
    return resampler.complete();
}

} // namespace

std::string tooLargeSentence(int64_t width, int64_t height, std::string_view use, const Limits& limits) {
    return "This picture is " + std::to_string(width) + " × " + std::to_string(height) +
           " pixels, too large to use; a " + std::string(use) + " may have at most " + std::to_string(limits.side) +
           " pixels on a side and " + std::to_string(limits.pixels) + " in all.";
}

bool decode(const std::vector<uint8_t>& data, const Limits& limits, Sink& sink) {
    auto starts = [&](std::initializer_list<uint8_t> magic) {
        return data.size() >= magic.size() && std::equal(magic.begin(), magic.end(), data.begin());
    };
    if (limits.longest < 1) return false;
    try {
        if (starts({0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'})) return readPng(data, limits, sink);
        if (starts({0xFF, 0xD8, 0xFF})) return readJpeg(data, limits, sink);
        if (starts({'I', 'I', 42, 0}) || starts({'M', 'M', 0, 42})) return readTiff(data, limits, sink);
    } catch (const std::bad_alloc&) {
        // A picture too large for memory is not readable either.
    }
    return false;
}

} // namespace TolvaCore::PictureFile
