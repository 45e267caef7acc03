#pragma once
// What one timeline step does: one of 32 cases, each carrying its record.
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "core/document/BodyPattern.h"
#include "core/document/Combine.h"
#include "core/model/EdgeTreatment.h"
#include "core/document/Emboss.h"
#include "core/document/Extrude.h"
#include "core/document/Hole.h"
#include "core/document/Loft.h"
#include "core/document/MeshImport.h"
#include "core/document/Mirror.h"
#include "core/model/Move.h"
#include "core/document/OffsetFaces.h"
#include "core/document/Pipe.h"
#include "core/document/Primitive.h"
#include "core/document/Revolve.h"
#include "core/document/Rib.h"
#include "core/document/Scale.h"
#include "core/document/ScrewThread.h"
#include "core/document/Shell.h"
#include "core/document/Split.h"
#include "core/document/StepImport.h"
#include "core/document/Sweep.h"
#include "core/formula/DataBody.h"
#include "core/formula/FlowLines.h"
#include "core/formula/FunctionBody.h"
#include "core/gears/GearSystem.h"
#include "core/maps/MapImport.h"
#include "core/print/BrimEars.h"
#include "core/model/PlaceCopies.h"
#include "core/sketch/Sketch.h"
#include "core/surface/SurfaceTexture.h"
#include "core/surface/SurfaceWaves.h"

namespace TolvaCore {

/// The fillet and chamfer steps share the `EdgeTreatment` record; these tell the two cases apart.
struct Fillet : EdgeTreatment {
    friend bool operator==(const Fillet&, const Fillet&) = default;
};
struct Chamfer : EdgeTreatment {
    friend bool operator==(const Chamfer&, const Chamfer&) = default;
};

/// The operation of a step. The variant's alternatives follow the case order; a record is read
/// back with `get<Extrude>()` after `is<Extrude>()`, or by `std::visit`.
struct FeatureOperation {
    enum class Case {
        sketch,
        extrude,
        revolve,
        primitive,
        fillet,
        chamfer,
        move,
        pattern,
        scale,
        combine,
        split,
        hole,
        pipe,
        sweep,
        loft,
        rib,
        emboss,
        shell,
        mirror,
        thread,
        meshImport,
        stepImport,
        texture,
        waves,
        placeCopies,
        data,
        brimEars,
        function,
        map,
        flowLines,
        offsetFaces,
        gearSystem,
    };

    std::variant<Sketch, Extrude, Revolve, Primitive, Fillet, Chamfer, Move, BodyPattern, Scale, Combine, Split, Hole,
                 Pipe, Sweep, Loft, Rib, Emboss, Shell, Mirror, ScrewThread, MeshImport, StepImport, SurfaceTexture,
                 SurfaceWaves, PlaceCopies, DataBody, BrimEars, FunctionBody, MapImport, FlowLines, OffsetFaces,
                 GearSystem>
        value;

    FeatureOperation() = default;
    /// Any record but `EdgeTreatment`, which goes through `fillet` or `chamfer`.
    template <class Record>
    requires std::is_constructible_v<decltype(value), Record&&> &&
        (!std::is_same_v<std::remove_cvref_t<Record>, FeatureOperation>)FeatureOperation(Record&& record)
        : value(std::forward<Record>(record)) {}

    static FeatureOperation fillet(EdgeTreatment record) { return {Fillet{std::move(record)}}; }
    static FeatureOperation chamfer(EdgeTreatment record) { return {Chamfer{std::move(record)}}; }

    Case kind() const { return Case(value.index()); }
    template <class T>
    bool is() const {
        return std::holds_alternative<T>(value);
    }
    template <class T>
    const T& get() const {
        return std::get<T>(value);
    }
    template <class T>
    T& get() {
        return std::get<T>(value);
    }

    /// The JSON key of a case: its name.
    static std::string_view key(Case c);

    /// The default name of a new step of this operation.
    std::string displayName() const;
    /// The name of the icon that stands for the step.
    std::string_view symbolName() const;
    /// The record's `mode`, for the cases that offer the choice (a combine's operation is not one).
    std::optional<ResultMode> resultMode() const;
    /// The step makes a body of its own, kept under the step's id.
    bool createsBody() const;
    /// The step's geometry depends on the project's fit settings.
    bool usesFit() const;

    friend bool operator==(const FeatureOperation&, const FeatureOperation&) = default;
};

inline Fillet fromJSON(const Json& json, Fillet*) { return {decode<EdgeTreatment>(json)}; }
inline Chamfer fromJSON(const Json& json, Chamfer*) { return {decode<EdgeTreatment>(json)}; }

/// {"caseName": {"_0": record}}; reading ignores keys that name no case and fails with "Invalid
/// number of keys found, expected one." unless exactly one case key is present.
Json toJSON(const FeatureOperation& operation);
FeatureOperation fromJSON(const Json& json, FeatureOperation*);

} // namespace TolvaCore
