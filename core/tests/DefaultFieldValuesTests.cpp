// Records of other subsystems made without naming their fields, and read from files that leave
// keys out, hold the defaults written in data/defaults/records.json.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>

#include "core/formula/DataBody.h"
#include "core/formula/FlowLines.h"
#include "core/formula/FunctionBody.h"
#include "core/gears/GearSystem.h"
#include "core/maps/MapImport.h"
#include "core/maps/NoiseSettings.h"
#include "core/print/BedGrid.h"
#include "core/print/BrimEars.h"
#include "core/print/PrintSettings.h"
#include "core/model/PlaceCopies.h"
#include "core/surface/SurfaceTexture.h"
#include "core/surface/SurfaceWaves.h"

using namespace TolvaCore;

namespace {

// A record's JSON when made with no fields named, and when read from `stored`.
struct Coding {
    std::function<Json()> made;
    std::function<Json(const Json&)> read;
};

template <class T>
Coding coding() {
    return {[] { return toJSON(T{}); }, [](const Json& stored) { return toJSON(decode<T>(stored)); }};
}

} // namespace

TEST(DefaultFieldValues, RecordsMadeOrReadWithoutFieldsHoldTheDefaults) {
    const std::map<std::string, Coding> records = {
        {"BedGrid", coding<BedGrid>()},
        {"BrimEars", coding<BrimEars>()},
        {"DataBody", coding<DataBody>()},
        {"FlowLines", coding<FlowLines>()},
        {"FunctionBody", coding<FunctionBody>()},
        {"GearSystem", coding<GearSystem>()},
        {"MapImport", coding<MapImport>()},
        {"MapImport.ColourScale", coding<MapImport::ColourScale>()},
        {"NoiseSettings", coding<NoiseSettings>()},
        {"PlaceCopies", coding<PlaceCopies>()},
        {"PrintSettings", coding<PrintSettings>()},
        {"SurfaceTexture", coding<SurfaceTexture>()},
        {"SurfaceWaves", coding<SurfaceWaves>()},
    };
    std::ifstream file(std::string(QUARVEL_TEST_DATA) + "/defaults/records.json");
    const Json fixture = parseJSON(std::string(std::istreambuf_iterator<char>(file), {}));
    ASSERT_EQ(fixture.size(), records.size());
    for (const auto& [name, entry] : fixture.items()) {
        const auto record = records.find(name);
        ASSERT_NE(record, records.end()) << name;
        EXPECT_EQ(record->second.made(), entry["new"]) << name;
        // Keys a file may leave out read as the defaults.
        if (entry.contains("stored")) {
            EXPECT_EQ(record->second.read(entry["stored"]), entry["new"]) << name;
        }
    }
}
