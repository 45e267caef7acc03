#pragma once
// The map step: a relief from a map file, a generated landscape or a contour drawing.
#include "core/model/PlaneRef.h"
#include "core/model/References.h"
#include "core/model/ResultMode.h"
#include "core/foundation/Json.h"
#include "core/foundation/UUID.h"
#include "core/maps/NoiseSettings.h"
#include "core/surface/SurfaceBodyMode.h"
#include "kernel/core/Vector.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace TolvaCore {

/// Where the heights come from, how pixels become values and values heights, how large the
/// relief is and where it lies, what body it becomes and which outline cuts it. Settings only:
/// nothing is checked until the step is built.
struct MapImport {
    /// A map file or contour drawing among the project's attachments, or generated noise.
    struct Source {
        struct File {
            std::string name;
            friend bool operator==(const File&, const File&) = default;
        };
        struct Generated {
            NoiseSettings noise;
            friend bool operator==(const Generated&, const Generated&) = default;
        };
        struct Contours {
            std::string name;
            friend bool operator==(const Contours&, const Contours&) = default;
        };
        std::variant<File, Generated, Contours> value;
        template <class T>
        bool is() const {
            return std::holds_alternative<T>(value);
        }
        friend bool operator==(const Source&, const Source&) = default;
    };

    /// A colour scale read from a legend on the map or a built-in ramp.
    struct ColourScale {
        struct Ramp {
            /// The legend bar's ends in pixel coordinates: `from` stands for low, `to` for high.
            struct Legend {
                TolvaKernel::Vec2 from, to;
                friend bool operator==(const Legend&, const Legend&) = default;
            };
            struct Preset {
                std::string name;
                friend bool operator==(const Preset&, const Preset&) = default;
            };
            std::variant<Legend, Preset> value;
            template <class T>
            bool is() const {
                return std::holds_alternative<T>(value);
            }
            friend bool operator==(const Ramp&, const Ramp&) = default;
        };

        Ramp ramp;
        double low = 0;
        double high = 0;
        bool stepped = false;
        /// Largest colour distance (CIE Lab) at which a pixel still matches.
        double tolerance = 12;
        friend bool operator==(const ColourScale&, const ColourScale&) = default;
    };

    /// How pixels become values.
    struct Values {
        struct Grey {
            bool inverted = false;
            friend bool operator==(const Grey&, const Grey&) = default;
        };
        struct Data {
            friend bool operator==(const Data&, const Data&) = default;
        };
        struct Scale {
            ColourScale scale;
            friend bool operator==(const Scale&, const Scale&) = default;
        };
        std::variant<Grey, Data, Scale> value{Grey{false}};
        template <class T>
        bool is() const {
            return std::holds_alternative<T>(value);
        }
        friend bool operator==(const Values&, const Values&) = default;
    };

    /// How values become heights.
    struct Height {
        /// The relief rises this many mm from the lowest to the highest value.
        struct Range {
            double millimetres = 10;
            friend bool operator==(const Range&, const Range&) = default;
        };
        /// Real heights in metres at the map's scale times this factor.
        struct Exaggeration {
            double factor = 1;
            friend bool operator==(const Exaggeration&, const Exaggeration&) = default;
        };
        std::variant<Range, Exaggeration> value{Range{10}};
        template <class T>
        bool is() const {
            return std::holds_alternative<T>(value);
        }
        friend bool operator==(const Height&, const Height&) = default;
    };

    /// The outline that cuts the relief.
    struct Outline {
        struct Rectangle {
            friend bool operator==(const Rectangle&, const Rectangle&) = default;
        };
        struct Circle {
            friend bool operator==(const Circle&, const Circle&) = default;
        };
        struct Data {
            friend bool operator==(const Data&, const Data&) = default;
        };
        struct Profile {
            ProfileRef profile;
            friend bool operator==(const Profile&, const Profile&) = default;
        };
        struct Face {
            friend bool operator==(const Face&, const Face&) = default;
        };
        std::variant<Rectangle, Circle, Data, Profile, Face> value;
        template <class T>
        bool is() const {
            return std::holds_alternative<T>(value);
        }
        friend bool operator==(const Outline&, const Outline&) = default;
    };

    /// Noise laid over the map's values.
    struct NoiseMix {
        NoiseSettings noise;
        double amount = 0;
        friend bool operator==(const NoiseMix&, const NoiseMix&) = default;
    };

    /// The kept part of the raster, corners as fractions of its columns and rows.
    struct Crop {
        TolvaKernel::Vec2 from, to;
        friend bool operator==(const Crop&, const Crop&) = default;
    };

    std::string name;
    Source source;
    std::optional<NoiseMix> addNoise;
    std::optional<Crop> crop;
    Values values;
    std::optional<double> noDataValue;
    std::optional<double> floor;
    std::optional<double> clampTop;
    double smoothing = 0;
    bool invert = false;
    PlaneRef plane = PlaneRef::standard(StandardPlane::xy);
    /// Centre of the map's rectangle on the plane.
    TolvaKernel::Vec2 position;
    double width = 100;
    std::optional<double> depth;
    /// A map scale 1 : N.
    std::optional<double> scale;
    bool longitudeCorrection = true;
    Height height;
    double spacing = 0.25;
    SurfaceBodyMode body;
    Outline shape;
    ResultMode mode = ResultMode::newBody;
    std::optional<UUID> target;
    double contourInterval = 10;
    /// Heights of single contour lines by their index.
    std::map<int64_t, double> contourLevels;
    bool terraces = false;

    friend bool operator==(const MapImport&, const MapImport&) = default;

    /// A map of this name, source and values, every other field at its default.
    static MapImport make(std::string name, Source source, Values values);
    /// A generated "Clouds" landscape of this seed and width.
    static MapImport generated(uint32_t seed, double width);
};

/// "Grey", "Grey, inverted", "Data", "Colour scale".
std::string_view title(const MapImport::Values& values);
/// "Rectangle", "Circle", "Where there is data", "Sketch profile", "The face".
std::string_view title(const MapImport::Outline& outline);

Json toJSON(const MapImport::Source& source);
MapImport::Source fromJSON(const Json& json, MapImport::Source*);
Json toJSON(const MapImport::ColourScale::Ramp& ramp);
MapImport::ColourScale::Ramp fromJSON(const Json& json, MapImport::ColourScale::Ramp*);
Json toJSON(const MapImport::ColourScale& scale);
MapImport::ColourScale fromJSON(const Json& json, MapImport::ColourScale*);
Json toJSON(const MapImport::Values& values);
MapImport::Values fromJSON(const Json& json, MapImport::Values*);
Json toJSON(const MapImport::Height& height);
MapImport::Height fromJSON(const Json& json, MapImport::Height*);
Json toJSON(const MapImport::Outline& outline);
MapImport::Outline fromJSON(const Json& json, MapImport::Outline*);
Json toJSON(const MapImport::NoiseMix& mix);
MapImport::NoiseMix fromJSON(const Json& json, MapImport::NoiseMix*);
Json toJSON(const MapImport::Crop& crop);
MapImport::Crop fromJSON(const Json& json, MapImport::Crop*);
Json toJSON(const MapImport& record);
/// Every key but the eight optional ones is required; the constructor's defaults do not apply.
MapImport fromJSON(const Json& json, MapImport*);

} // namespace TolvaCore
