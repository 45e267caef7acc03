// Pictures read row by row and averaged down to at most `MapRaster::largest` pixels a side as the
// rows arrive, so a large picture is never held at full size.
#include "core/maps/MapRaster.h"
#include "core/maps/MapRasterInternal.h"

#include <png.h>
#include <tiffio.h>

#include <csetjmp>
#include <cstdio>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

namespace TolvaCore {
namespace {

using Colour = MapRaster::Colour;

/// The channels of one source pixel: a 16-bit grey word and an 8-bit alpha, or 8-bit red, green
/// and blue premultiplied by alpha, and alpha.
constexpr int channels = 4;
enum Channel { greyWord = 0, greyAlpha = 1, red = 0, green = 1, blue = 2, alpha = 3 };

/// Area-averages rows of `channels` floats, arriving top to bottom, into a grid of at most the
/// source's size, handing each finished target row on, top to bottom.
class AreaResampler {
public:
    AreaResampler(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight,
                  std::function<void(const float*)> done)
        : sw_(sourceWidth), sh_(sourceHeight), tw_(targetWidth), th_(targetHeight), done_(std::move(done)),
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

private:
    void flush() {
        if (target_ >= 0 && target_ < th_) done_(current_.data());
        std::swap(current_, next_);
        std::fill(next_.begin(), next_.end(), 0.f);
    }

    struct Span {
        int target;
        float w0, w1;
    };
    int sw_, sh_, tw_, th_;
    std::vector<Span> columns_;
    std::function<void(const float*)> done_;
    std::vector<float> row_, current_, next_;
    int y_ = 0, target_ = -1;
};

/// Collects resampled rows into the raster's values and colours.
class PictureBuilder {
public:
    /// Rows of `width` × `height` pixels arrive; the picture itself is `fullWidth` × `fullHeight`
    /// (larger when the decoder already scaled it down).
    PictureBuilder(int width, int height, int fullWidth, int fullHeight, bool grey) : grey_(grey) {
        raster_.width = fullWidth, raster_.height = fullHeight;
        if (std::max(fullWidth, fullHeight) > MapRaster::largest) {
            const double f = double(MapRaster::largest) / std::max(fullWidth, fullHeight);
            raster_.width = std::min(width, std::max(1, int(f * fullWidth)));
            raster_.height = std::min(height, std::max(1, int(f * fullHeight)));
            raster_.downsampled = true;
        }
        // Rows arrive in order, so they are appended rather than written over zeros.
        raster_.values.reserve(size_t(raster_.width) * raster_.height);
        raster_.colors.emplace().reserve(raster_.values.capacity());
        resampler_.emplace(width, height, raster_.width, raster_.height, [this](const float* row) { store(row); });
        source_.resize(size_t(width) * channels);
    }

    /// One source row to fill and hand back with `add`.
    float* row() { return source_.data(); }
    void add() { resampler_->add(source_.data()); }
    /// The picture; a source that ended early (a damaged file) is not a picture.
    MapRaster take() {
        if (raster_.values.size() != size_t(raster_.width) * raster_.height) throw notAMap();
        return std::move(raster_);
    }

private:
    void store(const float* row) {
        for (int x = 0; x < raster_.width; ++x) {
            const float* p = row + size_t(x) * channels;
            Colour c;
            double value;
            if (grey_) {
                const float v = std::round(p[greyWord]) / 65535.f;
                c = {v, v, v, std::round(p[greyAlpha]) / 255.f};
                value = double(std::round(p[greyWord])) / 65535.0;
            } else {
                const float a = std::round(p[alpha]) / 255.f, k = a > 0 ? 1 / a : 0;
                c = {std::round(p[red]) / 255.f * k, std::round(p[green]) / 255.f * k, std::round(p[blue]) / 255.f * k,
                     a};
                value = 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b;
            }
            raster_.colors->push_back(c);
            raster_.values.push_back(c.a < 0.5f ? std::numeric_limits<double>::quiet_NaN() : value);
        }
    }

    bool grey_;
    MapRaster raster_;
    std::optional<AreaResampler> resampler_;
    std::vector<float> source_;
};

/// Premultiplies an 8-bit RGBA pixel into the colour channels.
void putColour(float* p, unsigned r, unsigned g, unsigned b, unsigned a) {
    p[red] = std::round(float(r * a) / 255.f);
    p[green] = std::round(float(g * a) / 255.f);
    p[blue] = std::round(float(b * a) / 255.f);
    p[alpha] = float(a);
}

// ---- PNG

struct PngInput {
    const std::vector<uint8_t>& data;
    size_t at = 0;
};

void pngRead(png_structp png, png_bytep out, png_size_t n) {
    auto* in = static_cast<PngInput*>(png_get_io_ptr(png));
    if (n > in->data.size() - in->at) png_error(png, "short");
    std::memcpy(out, in->data.data() + in->at, n);
    in->at += n;
}
void pngFail(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void pngWarn(png_structp, png_const_charp) {}

/// The picture, or nothing when libpng gives up (it unwinds with longjmp, so no C++ objects with
/// destructors may live between setjmp and the calls that can fail).
MapRaster readPng(const std::vector<uint8_t>& data) {
    PngInput input{data};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngFail, pngWarn);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        throw notAMap();
    }
    std::optional<PictureBuilder> builder;
    std::vector<uint8_t> line;
    std::vector<uint8_t> whole;
    volatile bool failed = false, refused = false;
    if (setjmp(png_jmpbuf(png))) {
        failed = true;
    } else {
        png_set_read_fn(png, &input, pngRead);
        png_read_info(png, info);
        const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
        const int type = png_get_color_type(png, info);
        const bool grey = type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA;
        png_set_expand(png); // palette to RGB, low bit depths to 8, transparency to alpha
        if (!grey) {
            png_set_scale_16(png);
            png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
        }
        const int passes = png_set_interlace_handling(png);
        png_read_update_info(png, info);
        // Grey rows: one or two channels (grey, alpha) of 8 or 16 bits.
        const int depth = png_get_bit_depth(png, info) / 8, greyChannels = png_get_channels(png, info);
        const size_t rowBytes = png_get_rowbytes(png, info);
        if (int64_t(w) > mapSideLimit || int64_t(h) > mapSideLimit || int64_t(w) * h > mapPixelLimit) {
            refused = true;
        } else {
            try {
                builder.emplace(int(w), int(h), int(w), int(h), grey);
                line.resize(rowBytes);
                // Interlaced rows are only complete after the last pass.
                if (passes > 1) whole.resize(rowBytes * h);
            } catch (...) {
                refused = true;
            }
        }
        if (!refused) {
            for (int pass = 0; pass < passes; ++pass)
                for (png_uint_32 y = 0; y < h; ++y) {
                    uint8_t* target = passes > 1 ? whole.data() + rowBytes * y : line.data();
                    png_read_row(png, target, nullptr);
                    if (pass + 1 < passes) continue;
                    float* p = builder->row();
                    for (png_uint_32 x = 0; x < w; ++x, p += channels) {
                        if (grey) {
                            const uint8_t* s = target + size_t(x) * greyChannels * depth;
                            p[greyWord] = depth == 2 ? float(s[0] << 8 | s[1]) : float(s[0]) * 257.f;
                            p[greyAlpha] = greyChannels < 2 ? 255.f
                                           : depth == 2     ? std::round(float(s[2] << 8 | s[3]) / 257.f)
                                                            : float(s[1]);
                        } else {
                            const uint8_t* s = target + 4 * size_t(x);
                            putColour(p, s[0], s[1], s[2], s[3]);
                        }
                    }
                    builder->add();
                }
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    if (failed || refused || !builder) throw notAMap();
    return builder->take();
}

// ---- JPEG

struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};
void jpegFail(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }
void jpegQuiet(j_common_ptr, int) {}

MapRaster readJpeg(const std::vector<uint8_t>& data) {
    jpeg_decompress_struct info{};
    JpegError error{};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jpegFail;
    error.manager.emit_message = jpegQuiet;
    std::optional<PictureBuilder> builder;
    std::vector<uint8_t> line;
    volatile bool failed = false, refused = false;
    if (setjmp(error.jump)) {
        failed = true;
    } else {
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, data.data(), static_cast<unsigned long>(data.size()));
        jpeg_read_header(&info, TRUE);
        const bool grey = info.num_components == 1;
        info.out_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
        const int64_t w = info.image_width, h = info.image_height;
        if (w > mapSideLimit || h > mapSideLimit || w * h > mapPixelLimit) refused = true;
        // libjpeg's own scaling does the bulk of a large reduction while decoding.
        const int64_t longest = std::max(w, h);
        int denominator = 1;
        while (denominator < 8 && longest / (denominator * 2) >= MapRaster::largest) denominator *= 2;
        info.scale_num = 1;
        info.scale_denom = unsigned(denominator);
        if (!refused) {
            jpeg_start_decompress(&info);
            try {
                builder.emplace(int(info.output_width), int(info.output_height), int(w), int(h), grey);
                line.resize(size_t(info.output_width) * info.output_components);
            } catch (...) {
                refused = true;
            }
        }
        if (!refused) {
            while (info.output_scanline < info.output_height) {
                JSAMPROW row = line.data();
                jpeg_read_scanlines(&info, &row, 1);
                float* p = builder->row();
                for (JDIMENSION x = 0; x < info.output_width; ++x, p += channels) {
                    if (grey) {
                        p[greyWord] = float(line[x]) * 257.f;
                        p[greyAlpha] = 255.f;
                    } else {
                        putColour(p, line[3 * x], line[3 * x + 1], line[3 * x + 2], 255);
                    }
                }
                builder->add();
            }
            jpeg_finish_decompress(&info);
        }
    }
    jpeg_destroy_decompress(&info);
    if (failed || refused || !builder) throw notAMap();
    return builder->take();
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

MapRaster readTiffPicture(const std::vector<uint8_t>& data) {
    TiffInput input{data};
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, tiffQuiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, tiffQuiet, nullptr);
    TiffFile file{TIFFClientOpenExt("picture", "rm", &input, tiffRead, tiffWrite, tiffSeek, tiffClose, tiffSize,
                                    tiffMap, tiffUnmap, options)};
    TIFFOpenOptionsFree(options);
    TIFF* t = file.tiff;
    if (!t) throw notAMap();
    uint32_t w = 0, h = 0;
    uint16_t spp = 1, bits = 1, photometric = 0;
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
    TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &spp);
    TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bits);
    const bool hasPhotometric = TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric);
    if (w < 1 || h < 1 || w > mapSideLimit || h > mapSideLimit || uint64_t(w) * h > mapPixelLimit) throw notAMap();
    const bool greyKind =
        hasPhotometric && (photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE);
    const bool grey = spp == 1 && greyKind && (bits == 8 || bits == 16) && !TIFFIsTiled(t);
    PictureBuilder builder{int(w), int(h), int(w), int(h), grey};
    if (grey) {
        std::vector<uint8_t> line(size_t(TIFFScanlineSize(t)));
        if (line.size() < size_t(w) * (bits / 8)) throw notAMap();
        for (uint32_t y = 0; y < h; ++y) {
            if (TIFFReadScanline(t, line.data(), y, 0) < 0) throw notAMap();
            float* p = builder.row();
            for (uint32_t x = 0; x < w; ++x, p += channels) {
                uint32_t v = bits == 8 ? line[x] * 257u : 0;
                if (bits == 16) std::memcpy(&v, line.data() + 2 * size_t(x), 2); // libtiff gives host order
                if (photometric == PHOTOMETRIC_MINISWHITE) v = 65535 - v;
                p[greyWord] = float(v);
                p[greyAlpha] = 255.f;
            }
            builder.add();
        }
        return builder.take();
    }
    char message[1024];
    if (!TIFFRGBAImageOK(t, message)) throw notAMap();
    // libtiff hands bands of rows bottom-up with premultiplied alpha.
    auto feed = [&](const std::vector<uint32_t>& band, uint32_t bandWidth, uint32_t rows, uint32_t stride) {
        for (uint32_t r = 0; r < rows; ++r) {
            const uint32_t* s = band.data() + size_t(stride - 1 - r) * bandWidth;
            float* p = builder.row();
            for (uint32_t x = 0; x < w; ++x, p += channels) {
                const uint32_t v = s[x];
                p[red] = float(TIFFGetR(v)), p[green] = float(TIFFGetG(v)), p[blue] = float(TIFFGetB(v));
                p[alpha] = float(TIFFGetA(v));
            }
            builder.add();
        }
    };
    if (TIFFIsTiled(t)) {
        uint32_t tw = 0, th = 0;
        TIFFGetField(t, TIFFTAG_TILEWIDTH, &tw);
        TIFFGetField(t, TIFFTAG_TILELENGTH, &th);
        if (tw < 1 || th < 1 || tw > mapSideLimit || th > mapSideLimit || uint64_t(tw) * th > mapPixelLimit)
            throw notAMap();
        const uint32_t across = (w + tw - 1) / tw;
        std::vector<uint32_t> tile(size_t(tw) * th), band(size_t(across) * tw * th);
        for (uint32_t top = 0; top < h; top += th) {
            for (uint32_t k = 0; k < across; ++k) {
                if (!TIFFReadRGBATile(t, k * tw, top, tile.data())) throw notAMap();
                for (uint32_t r = 0; r < th; ++r)
                    std::memcpy(band.data() + size_t(r) * across * tw + size_t(k) * tw, tile.data() + size_t(r) * tw,
                                size_t(tw) * 4);
            }
            feed(band, across * tw, std::min(th, h - top), th);
        }
    } else {
        uint32_t rowsPer = h;
        TIFFGetFieldDefaulted(t, TIFFTAG_ROWSPERSTRIP, &rowsPer);
        rowsPer = std::clamp<uint32_t>(rowsPer, 1, h);
        std::vector<uint32_t> band(size_t(w) * rowsPer);
        for (uint32_t top = 0; top < h; top += rowsPer) {
            if (!TIFFReadRGBAStrip(t, top, band.data())) throw notAMap();
            const uint32_t rows = std::min(rowsPer, h - top);
            feed(band, w, rows, rows);
        }
    }
    return builder.take();
}

} // namespace

MapRaster MapRaster::image(const std::vector<uint8_t>& data) {
    static constexpr uint8_t pngMagic[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    auto starts = [&](std::initializer_list<uint8_t> magic) {
        return data.size() >= magic.size() && std::equal(magic.begin(), magic.end(), data.begin());
    };
    try {
        if (data.size() >= 8 && std::equal(std::begin(pngMagic), std::end(pngMagic), data.begin()))
            return readPng(data);
        if (starts({0xFF, 0xD8, 0xFF})) return readJpeg(data);
        if (starts({'I', 'I', 42, 0}) || starts({'M', 'M', 0, 42})) return readTiffPicture(data);
    } catch (const std::bad_alloc&) {
        // A picture too large for memory is not readable either.
    }
    throw notAMap();
}

} // namespace TolvaCore
