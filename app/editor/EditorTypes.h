#pragma once
// The small value types of the editor's fields.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/editor/Command.h"
#include "app/editor/HostLoop.h"
#include "core/model/PlaneRef.h"
#include "core/model/References.h"
#include "kernel/core/Vector.h"

namespace Quarvel {

/// What the editor is doing: editing a sketch, ordinary modelling, or waiting for a click on a
/// flat face to sketch on.
struct EditorMode {
    struct Sketch {
        UUID id;
        friend bool operator==(const Sketch&, const Sketch&) = default;
    };
    struct Model {
        friend bool operator==(const Model&, const Model&) = default;
    };
    struct PickSketchFace {
        friend bool operator==(const PickSketchFace&, const PickSketchFace&) = default;
    };
    std::variant<Sketch, Model, PickSketchFace> value = Model{};

    static EditorMode sketch(const UUID& id) { return {Sketch{id}}; }
    static EditorMode model() { return {Model{}}; }
    static EditorMode pickSketchFace() { return {PickSketchFace{}}; }

    template <class T>
    bool is() const {
        return std::holds_alternative<T>(value);
    }
    /// The sketch being edited, in sketch mode.
    std::optional<UUID> sketchID() const {
        if (const auto* s = std::get_if<Sketch>(&value)) return s->id;
        return std::nullopt;
    }
    friend bool operator==(const EditorMode&, const EditorMode&) = default;
};

/// The ribbon tabs of the window.
enum class RibbonTab { sketch, create, modify, generate, arrange, code, analyse };

/// What the script panel is asked for: to show itself, or to ask for a script file and run it.
enum class ScriptRequest { panel, runFile };

/// The section view: a standard plane moved along its normal, looked at from either side.
struct SectionView {
    TolvaCore::StandardPlane plane = TolvaCore::StandardPlane::xy;
    double offset = 0;
    bool flipped = false;
    friend bool operator==(const SectionView&, const SectionView&) = default;

    /// The standard plane's normal, negated when flipped.
    TolvaKernel::Vec3 normal() const;
};

/// The press that started a gizmo drag.
struct DragStart {
    TolvaKernel::Vec2 point;
    double value = 0;
    ValueKey key = ValueKey::sketchOffset;
    friend bool operator==(const DragStart&, const DragStart&) = default;
};

/// A drag of one lock of a split.
struct LockDrag {
    int edge = 0;
    int override = 0;
    friend bool operator==(const LockDrag&, const LockDrag&) = default;
};

/// What is dragged in the gear-system command: a shaft, an output or the input.
struct GearDrag {
    struct Shaft {
        int index = 0;
        friend bool operator==(const Shaft&, const Shaft&) = default;
    };
    struct Output {
        int index = 0;
        friend bool operator==(const Output&, const Output&) = default;
    };
    struct Input {
        friend bool operator==(const Input&, const Input&) = default;
    };
    std::variant<Shaft, Output, Input> value;
    friend bool operator==(const GearDrag&, const GearDrag&) = default;
};

/// A gear system turning in the viewport.
struct GearSpin {
    UUID feature;
    /// Revolutions of the input a minute.
    double rpm = 0;
    /// The instant on the window loop's clock at which the spin stood at angle 0.
    HostLoop::Duration started{};
    /// Seconds of spin at which it stands still; none while it runs.
    std::optional<double> paused;
    friend bool operator==(const GearSpin&, const GearSpin&) = default;
};

/// What a measurement of an emboss's narrow strokes depends on: its profiles, the stroke width
/// tested (mm) and the areas of the regions matched, in 0.0001 mm² steps.
struct LabelCheckKey {
    std::vector<TolvaCore::ProfileRef> profiles;
    double width = 0;
    std::vector<double> areas;
    friend bool operator==(const LabelCheckKey&, const LabelCheckKey&) = default;
};

/// How many parts of an emboss's regions are too narrow for the stroke, and their area, mm².
struct LabelCheck {
    int count = 0;
    double area = 0;
    friend bool operator==(const LabelCheck&, const LabelCheck&) = default;
};

/// An image the window is asked to save.
struct ImageToSave {
    std::string name;
    std::vector<uint8_t> data;
    friend bool operator==(const ImageToSave&, const ImageToSave&) = default;
};

} // namespace Quarvel

/// Feeds the number of profiles, each profile, the width, then the areas.
template <>
struct std::hash<Quarvel::LabelCheckKey> {
    size_t operator()(const Quarvel::LabelCheckKey& key) const noexcept;
};
