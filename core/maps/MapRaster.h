#pragma once
// A decoded map file: elevations from .hgt, .asc and TIFF files, or the brightness and colours of
// a picture, with where the grid lies on the ground.
#include "kernel/core/Vector.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace TolvaCore {

/// A grid of samples read from a map file; row 0 is the north row, NaN marks a sample without
/// data. Not stored in projects: the file is kept and read again.
struct MapRaster {
    /// Where the grid lies: the top-left corner, one cell's size (y counting downward) and
    /// whether coordinates are degrees.
    struct Georef {
        TolvaKernel::Vec2 origin;
        TolvaKernel::Vec2 pixel;
        bool geographic = false;
        friend bool operator==(const Georef&, const Georef&) = default;

        /// The latitude of the middle row of a grid of `height` rows.
        double midLatitude(int height) const;
        /// The ground size of a `width` × `height` grid, in metres when geographic.
        TolvaKernel::Vec2 size(int width, int height) const;
    };

    /// A map file that cannot be read; `what()` is the sentence for the user.
    class Failure : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    /// Red, green, blue and alpha in 0...1, alpha not premultiplied.
    struct Colour {
        float r = 0, g = 0, b = 0, a = 0;
        friend bool operator==(const Colour&, const Colour&) = default;
    };

    /// The longest side, in pixels, at which a picture or an elevation TIFF is read; a map's grid
    /// never needs more.
    static constexpr int largest = 8192;

    int width = 0;
    int height = 0;
    std::vector<double> values;
    /// Present only for pictures.
    std::optional<std::vector<Colour>> colors;
    std::optional<Georef> georef;
    /// True when `values` are elevations in the file's unit; false for pictures (brightness 0...1).
    bool isData = false;
    /// True when a picture or an elevation TIFF was read smaller than it is.
    bool downsampled = false;

    double operator()(int x, int y) const;

    /// Reads a map file by its extension ("hgt", "asc", "tif"/"tiff", else a picture); `name`
    /// georeferences .hgt tiles. A TIFF that is not elevation data is read as a picture.
    static MapRaster read(const std::vector<uint8_t>& data, std::string_view fileExtension, std::string_view name);
    /// A square grid of big-endian 16-bit samples, georeferenced from a tile name like N45E006.
    static MapRaster hgt(const std::vector<uint8_t>& data, std::string_view name);
    /// A text grid with an ncols/nrows header.
    static MapRaster asc(const std::vector<uint8_t>& data);
    /// A PNG, JPEG or TIFF picture, at most `largest` pixels on its longer side; one larger than a
    /// map may be is refused with its size. Colours count as sRGB: embedded colour profiles are not
    /// applied.
    static MapRaster image(const std::vector<uint8_t>& data);
    /// Single-band elevation data from a TIFF or GeoTIFF, averaged down to at most `largest` pixels
    /// on its longer side.
    static MapRaster tiff(const std::vector<uint8_t>& data);
};

/// "This file is not a map that can be read (PNG, JPEG, TIFF, GeoTIFF, HGT, ASC or SVG)."
MapRaster::Failure notAMap();

} // namespace TolvaCore
