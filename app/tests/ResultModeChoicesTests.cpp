// The "Result" and "Target" pickers' choices: the target list is the whole current result.
#include <gtest/gtest.h>

#include "app/panels/ResultModeChoices.h"
#include "app/tests/EditorFixtures.h"

namespace Quarvel {
namespace {

using TolvaCore::ResultMode;

// Three bodies with known ids: two are named in the project, and plain has no entry there, so its
// title falls back to "Body".
struct ResultModeChoicesTest : ::testing::Test {
    Fixtures::Harness harness;
    std::shared_ptr<Editor> editor = harness.make();
    const UUID lid = UUID::random(), base = UUID::random(), plain = UUID::random();

    void SetUp() override {
        Project project;
        project.bodies[lid].name = "Lid";
        project.bodies[base].name = "Base";
        editor->documentChanged(project);
        TolvaCore::RegenResult result;
        for (const UUID& id : {base, plain, lid}) result.bodies.push_back({id});
        // Assigned after documentChanged, so the targets come from these three bodies whatever
        // that call leaves as the result.
        editor->result = result;
    }
    std::vector<std::string> targetTitles(const ResultModeChoices& choices) {
        std::vector<std::string> titles;
        for (const TargetChoice& choice : choices.targets) titles.push_back(choice.title);
        return titles;
    }
};

// The mode decides: lid is passed as the target, yet a new body has nothing to combine with and
// the list stays empty.
TEST_F(ResultModeChoicesTest, ANewBodyOffersNoTarget) {
    const ResultModeChoices choices = resultModeChoices(*editor, ResultMode::newBody, lid);
    EXPECT_EQ(choices.modes, (std::vector<std::string>{"New body", "Join", "Cut", "Intersect"}));
    EXPECT_EQ(choices.selectedMode, 0);
    EXPECT_TRUE(choices.targets.empty());
}

// "Most recent body" comes first and stands for no target, so the bodies start at index 1: lid,
// third in the result, is entry 3.
TEST_F(ResultModeChoicesTest, TargetsAreEveryBodyOfTheResultInItsOrder) {
    const ResultModeChoices joined = resultModeChoices(*editor, ResultMode::join, std::nullopt);
    EXPECT_EQ(joined.selectedMode, 1);
    EXPECT_EQ(targetTitles(joined), (std::vector<std::string>{"Most recent body", "Base", "Body", "Lid"}));
    EXPECT_EQ(joined.selectedTarget, 0);
    EXPECT_EQ(resultModeChoices(*editor, ResultMode::cut, lid).selectedTarget, 3);
    EXPECT_EQ(resultModeChoices(*editor, ResultMode::cut, lid).targets[3].body, lid);
}

// A target missing from the result is not replaced by entry 0, which would silently mean the most
// recent body. Even an empty result keeps that first entry.
TEST_F(ResultModeChoicesTest, AGoneTargetSelectsNothing) {
    EXPECT_EQ(resultModeChoices(*editor, ResultMode::intersect, UUID::random()).selectedTarget, std::nullopt);
    editor->result = TolvaCore::RegenResult{};
    EXPECT_EQ(targetTitles(resultModeChoices(*editor, ResultMode::join, lid)),
              (std::vector<std::string>{"Most recent body"}));
}

} // namespace
} // namespace Quarvel
