// The built-in library parts run at their defaults and regenerate with every step sound.
#include "core/regen/Regenerator.h"
#include "core/script/PartLibrary.h"
#include "core/script/ScriptRunner.h"

#include <gtest/gtest.h>

namespace TolvaCore {
namespace {

// The part's script with value lines replaced: each pair is the start of a line ("nuts =") and
// the value to put after it.
std::string withValues(const std::string& id, const std::vector<std::pair<std::string, std::string>>& values) {
    std::string source = PartLibrary::part(id)->source;
    for (const auto& [name, value] : values) {
        const size_t at = source.find("\n" + name + " ");
        EXPECT_NE(at, std::string::npos) << name;
        if (at == std::string::npos) continue;
        const size_t start = source.find('=', at) + 2;
        const size_t end = source[start] == '"' ? source.find('"', start + 1) + 1 : source.find_first_of(" \n", start);
        source.replace(start, end - start, value);
    }
    return source;
}

// The project the script builds, regenerated with every step sound and every body named.
std::pair<Project, RegenResult> built(const std::string& source) {
    Project project;
    try {
        project = ScriptRunner::run(source);
    } catch (const ScriptError& error) {
        ADD_FAILURE() << error.what();
        return {};
    }
    Regenerator regenerator;
    RegenResult result = regenerator.evaluate(project);
    for (const Feature& feature : project.features) {
        const FeatureStatus& status = result.status.at(feature.id);
        EXPECT_TRUE(status.is<FeatureStatus::Ok>()) << feature.name << ": " << status.message().value_or("");
    }
    EXPECT_FALSE(result.bodies.empty());
    for (const BodyResult& body : result.bodies) {
        EXPECT_FALSE(project.bodies.at(body.id).name.empty());
        EXPECT_GT(body.shape->volume(), 0) << project.bodies.at(body.id).name;
    }
    return {std::move(project), std::move(result)};
}

class BuiltInPart : public testing::TestWithParam<std::string> {};

TEST_P(BuiltInPart, RunsAndRegeneratesAtItsDefaults) { built(PartLibrary::part(GetParam())->source); }

std::vector<std::string> builtInIds() {
    std::vector<std::string> out;
    for (const auto& part : PartLibrary::builtIn()) out.push_back(part.id);
    return out;
}

INSTANTIATE_TEST_SUITE_P(Library, BuiltInPart, testing::ValuesIn(builtInIds()),
                         [](const testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// The branches the defaults do not take.
TEST(BuiltInParts, OtherChoicesRegenerateToo) {
    const std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> cases{
        {"bottle-cap", {{"style", "\"barb\""}, {"grip", "false"}}},
        {"bottle-cap", {{"style", "\"hole\""}}},
        {"mason-lid", {{"mouth", "\"wide\""}, {"style", "\"sprout\""}, {"grip", "false"}}},
        {"mason-lid", {{"style", "\"straw\""}}},
        {"knob", {{"shape", "\"round\""}, {"ridges", "0"}}},
        {"gridfinity-bin", {{"units_x", "1"}, {"magnets", "true"}, {"dividers", "2"}}},
        {"gridfinity-baseplate", {{"units_x", "1"}, {"units_y", "1"}}},
        {"board-enclosure", {{"posts", "\"M3 screw\""}, {"vents", "false"}}},
        {"snap-enclosure", {{"posts_x", "1"}, {"posts_y", "3"}}},
        {"snap-enclosure", {{"posts_x", "0"}}},
        {"hose-adapter", {{"barbs", "false"}}},
        {"hose-adapter", {{"a", "10"}, {"b", "30"}, {"count", "6"}}},
        {"plant-pot", {{"saucer", "false"}, {"drain", "0"}}},
        {"name-tag", {{"ring", "false"}}},
        {"wall-hook", {{"plate", "35"}, {"screw", "6"}}},
        {"spur-gear", {{"teeth", "50"}, {"bore", "0"}}},
        {"stackable-box", {{"dividers", "0"}}},
        {"drawer-tray", {{"columns", "1"}, {"rows", "1"}}},
        {"hinged-box", {{"knuckles", "4"}}},
    };
    for (const auto& [id, values] : cases) {
        SCOPED_TRACE(id + " " + values.front().first + " " + values.front().second);
        built(withValues(id, values));
    }
}

TEST(BuiltInParts, FitTestMakesAPlateAndFivePegs) {
    const auto [project, result] = built(PartLibrary::part("fit-test")->source);
    EXPECT_EQ(project.features.size(), 21u);
    ASSERT_EQ(result.bodies.size(), 6u);
    const auto bounds = result.bodies[0].shape->bounds();
    EXPECT_EQ(project.bodies.at(result.bodies[0].id).name, "Fit test");
    EXPECT_NEAR(bounds.max.x - bounds.min.x, 94, 1e-6);
    EXPECT_NEAR(bounds.max.y - bounds.min.y, 26, 1e-6);
    EXPECT_NEAR(bounds.max.z - bounds.min.z, 4, 1e-6);
}

TEST(BuiltInParts, ThreadFitTestMakesTwoToFiveNutsOfItsSize) {
    struct Case {
        std::string size, nuts;
        size_t made;
        double diameter;
    };
    for (const auto& c : std::vector<Case>{{"\"M12\"", "1", 2, 12}, {"\"M7\"", "7", 5, 8}}) {
        const Project project = ScriptRunner::run(withValues("thread-fit-test", {{"size", c.size}, {"nuts", c.nuts}}));
        const auto nuts = std::count_if(project.bodies.begin(), project.bodies.end(),
                                        [](const auto& body) { return body.second.name == "Nut"; });
        EXPECT_EQ(size_t(nuts), c.made) << c.nuts;
        for (const Feature& f : project.features)
            if (f.operation.is<ScrewThread>())
                EXPECT_EQ(f.operation.get<ScrewThread>().size.diameter, c.diameter) << c.size;
    }
}

} // namespace
} // namespace TolvaCore
