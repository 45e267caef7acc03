#pragma once
// What the photo outline command's fields show and do: the photo with the sheet found in it, a
// line about the last trace, the paper, the trace settings and the bin button. Made from a copy
// of the open command's photo draft; the two sliders hold their value while dragged and trace
// only when let go.
#include <optional>
#include <string>

#include "app/editor/Command.h"

namespace Quarvel {

class Editor;

class PhotoOutlineFields {
public:
    PhotoOutlineFields(Editor& editor, PhotoDraft photo);

    /// The photo draft as it was when the fields were made.
    const PhotoDraft& photo() const { return photo_; }
    /// "A4 sheet, 3 outlines, 2 specks left out"; none before a trace succeeded.
    std::optional<std::string> summary() const;

    /// The chosen paper, else the one the sheet's proportions suggest.
    TolvaCore::PhotoOutline::Paper paper() const;
    void choosePaper(TolvaCore::PhotoOutline::Paper paper);

    /// The slider's value while dragged, else the draft's.
    double sensitivity() const { return sensitivity_.value_or(photo_.settings.sensitivity); }
    double smoothing() const { return smoothing_.value_or(photo_.settings.smoothing); }
    /// A slider moved: its position, to hundredths, held until it is let go.
    void slideSensitivity(double value);
    void slideSmoothing(double value);
    /// A slider let go: the value it held is traced.
    void releaseSensitivity();
    void releaseSmoothing();
    static constexpr double sensitivityMax = 1, smoothingMax = 3;

    void setGrowWithFit(bool on);
    /// "Grow by" takes a value only while it does not follow the fit.
    bool growEditable() const { return !photo_.growWithFit; }
    void setGrow(double grow);
    void setMinSize(double size);

    /// "OK and Make Bin…" is offered while the command can be committed.
    bool canMakeBin() const;
    void makeBin();

    static constexpr const char* makeBinHelp =
        "Keep the outlines, then make a Gridfinity-compatible bin with a pocket for each";
    static constexpr const char* caption =
        "Each object becomes a closed outline you can extrude or cut. Lay the paper on a dark surface; dark or "
        "coloured objects on white paper trace best. The photo stays on this device.";

private:
    Editor& editor_;
    PhotoDraft photo_;
    std::optional<double> sensitivity_;
    std::optional<double> smoothing_;
};

/// The value under a slider as the fields write it: up to 2 decimals.
std::string sliderText(double value);

} // namespace Quarvel
