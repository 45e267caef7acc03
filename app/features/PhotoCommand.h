#pragma once
// Photo Outline: a photo of objects lying on a sheet of A4 or Letter paper becomes a sketch of
// their outlines at real size. The sheet is found once; every change of a setting traces it
// again into the draft sketch, which shows in the view before anything is kept.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/exchange/PhotoOutline.h"

namespace Quarvel {

class Editor;

/// Shown as the prompt when a trace finds no object.
inline constexpr const char* nothingFoundOnPaper =
    "Nothing was found on the paper. Raise Sensitivity, or lower Smallest. Objects show best when darker than the "
    "paper.";

/// Opens the command on a photo's bytes and file name, traces it and turns the camera onto the
/// sheet; throws the `PhotoOutline::Failure` of a photo that cannot be read or holds no sheet
/// before anything changes.
void startPhotoOutline(Editor& editor, const std::vector<uint8_t>& image, const std::string& name);
/// What startPhotoOutline reads, read on any thread under its cancellation, and the change that
/// then opens the command, to be called on the main thread.
std::function<void()> readPhotoOutline(Editor& editor, const std::vector<uint8_t>& image, const std::string& name);
/// Traces the open photo draft with its settings and rebuilds the draft sketch.
void retracePhoto(Editor& editor);
/// The gap of a slide fit under the project's fit settings, mm.
double slideFitGap(const Editor& editor);

// The settings; each traces again. A number that is not finite changes nothing.
void setPhotoPaper(Editor& editor, TolvaCore::PhotoOutline::Paper paper);
void setPhotoSensitivity(Editor& editor, double sensitivity);
void setPhotoSmoothing(Editor& editor, double smoothing);
/// Turned on, the outlines grow by the slide-fit gap; turned off, they keep the grow they have.
void setPhotoGrowWithFit(Editor& editor, bool on);
/// −2…10 mm, no longer following the fit.
void setPhotoGrow(Editor& editor, double grow);
/// 0.5…100 mm.
void setPhotoMinSize(Editor& editor, double size);

} // namespace Quarvel
