/*
 * Reads the panel's values from a copied photo draft and sends edits to the open command through
 * the setPhoto functions. The edits do not touch the copy, so the getters show a new value only
 * once the fields are made again from the changed draft. A slider is the exception: its position
 * is held here from the first slide until the release passes it on.
 */
#include "app/panels/PhotoOutlineFields.h"

#include <cmath>

#include "app/commands/CommandModel.h"
#include "app/editor/Editor.h"
#include "app/features/BinCommand.h"
#include "app/features/PhotoCommand.h"
#include "core/foundation/NumberFormat.h"

namespace Quarvel {

using namespace TolvaCore;

namespace {

// Steps per unit: a slider at 0.537 is rounded to 54 steps and held as 0.54.
constexpr double sliderSteps = 100;
constexpr int sliderDecimals = 2;

// Only a count of 1 takes the singular, so zero reads "0 outlines".
std::string counted(int count, const std::string& one, const std::string& many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

} // namespace

PhotoOutlineFields::PhotoOutlineFields(Editor& editor, PhotoDraft photo) : editor_(editor), photo_(std::move(photo)) {}

std::optional<std::string> PhotoOutlineFields::summary() const {
    if (!photo_.traced) return std::nullopt;
    const PhotoOutline::Traced& traced = *photo_.traced;
    std::string line =
        PhotoOutline::title(traced.paper) + " sheet, " + counted(int(traced.outlines.size()), "outline", "outlines");
    if (traced.dropped >= 1) line += ", " + counted(traced.dropped, "speck", "specks") + " left out";
    return line;
}

PhotoOutline::Paper PhotoOutlineFields::paper() const { return photo_.settings.paper.value_or(photo_.sheet.guess); }

void PhotoOutlineFields::choosePaper(PhotoOutline::Paper paper) { setPhotoPaper(editor_, paper); }

void PhotoOutlineFields::slideSensitivity(double value) {
    if (std::isfinite(value)) sensitivity_ = std::round(value * sliderSteps) / sliderSteps;
}

void PhotoOutlineFields::slideSmoothing(double value) {
    if (std::isfinite(value)) smoothing_ = std::round(value * sliderSteps) / sliderSteps;
}

void PhotoOutlineFields::releaseSensitivity() {
    if (!sensitivity_) return;
    // The held value is cleared before the edit is sent. A second release then finds nothing and
    // returns, so one drag sends one edit.
    const double value = *std::exchange(sensitivity_, std::nullopt);
    setPhotoSensitivity(editor_, value);
}

void PhotoOutlineFields::releaseSmoothing() {
    if (!smoothing_) return;
    const double value = *std::exchange(smoothing_, std::nullopt);
    setPhotoSmoothing(editor_, value);
}

void PhotoOutlineFields::setGrowWithFit(bool on) { setPhotoGrowWithFit(editor_, on); }
void PhotoOutlineFields::setGrow(double grow) { setPhotoGrow(editor_, grow); }
void PhotoOutlineFields::setMinSize(double size) { setPhotoMinSize(editor_, size); }

// Asks the live command, not the copied draft, so the answer follows a command that has since
// changed or closed. No open command means false.
bool PhotoOutlineFields::canMakeBin() const {
    const auto& open = editor_.command.get();
    return open && isReady(*open);
}

void PhotoOutlineFields::makeBin() { commitAndMakeBin(editor_); }

std::string sliderText(double value) { return formatNumber(value, sliderDecimals); }

} // namespace Quarvel
