#include "core/print/BedGrid.h"

#include "core/print/PrinterProfile.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace TolvaCore {

namespace {
/// The smallest piece a printer gives, mm.
constexpr double minimumPiece = 20;
/// Keeps a size that is an exact multiple of the piece from getting an extra piece.
constexpr double exactMultipleSlack = 0.000001;
constexpr int maximumCount = 12;
} // namespace

BedGrid BedGrid::make(const PrinterProfile& printer) {
    BedGrid grid;
    grid.piece = {std::max(printer.bed.x - 10, minimumPiece), std::max(printer.bed.y - 10, minimumPiece),
                  std::max(printer.height - 5, minimumPiece)};
    return grid;
}

std::array<int, 3> BedGrid::counts(const TolvaKernel::Vec3& size) const {
    std::array<int, 3> result{};
    for (int a = 0; a < 3; ++a) {
        double count = piece[a] > 0 ? std::ceil(size[a] / piece[a] - exactMultipleSlack) : 1;
        if (const auto forced = (*this)[a]) count = *forced;
        // Bounded while still a double: a ratio that is not finite must not become an integer.
        result[std::size_t(a)] = count >= 2 ? int(std::min(count, double(maximumCount))) : 1;
    }
    return result;
}

std::string BedGrid::label(const std::array<int, 3>& index, int layers) {
    std::string letters;
    for (int r = std::max(index[1], 0);; r = r / 26 - 1) {
        letters.insert(letters.begin(), char('A' + r % 26));
        if (r <= 25) break;
    }
    letters += std::to_string(index[0] + 1);
    if (layers >= 2) letters += "-" + std::to_string(index[2] + 1);
    return letters;
}

std::string sizeText(const TolvaKernel::Vec3& size) {
    std::string text;
    for (int a = 0; a < 3; ++a) {
        if (a > 0) text += " × ";
        // Rounded as a double: a size past the integers, or one that is no number, still reads.
        char digits[400];
        const double whole = std::round(size[a]) + 0.0; // no "-0"
        const auto end = std::to_chars(digits, digits + sizeof digits, whole, std::chars_format::fixed, 0).ptr;
        text.append(digits, end);
    }
    return text;
}

Json toJSON(const BedGrid& grid) {
    Json json = Json::object();
    json["piece"] = toJSON(grid.piece);
    putOptional(json, "x", grid.x);
    putOptional(json, "y", grid.y);
    putOptional(json, "z", grid.z);
    json["labels"] = toJSON(grid.labels);
    return json;
}

BedGrid fromJSON(const Json& json, BedGrid*) {
    return {field<TolvaKernel::Vec3>(json, "piece"), optionalField<int>(json, "x"), optionalField<int>(json, "y"),
            optionalField<int>(json, "z"), fieldOr<bool>(json, "labels", true)};
}

} // namespace TolvaCore
