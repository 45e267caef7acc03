/*
 * Checks the built-in examples for function bodies and flow lines without building them. Every
 * formula must parse with the variables of its kind plus the preset's own parameters, so a
 * misspelt name in a preset shows up here. Counts and order are fixed as well, which means that
 * adding or moving a preset needs a change in these tests.
 */
#include <gtest/gtest.h>

#include "core/formula/Formula.h"
#include "core/formula/FlowLines.h"
#include "core/formula/FunctionBody.h"

using namespace TolvaCore;

TEST(FunctionBodyPresets, HoldTheKindsInOrderAndEveryFormulaParses) {
    const auto& presets = FunctionBody::presets();
    ASSERT_EQ(presets.size(), 29u);
    int counts[3] = {};
    for (size_t k = 0; k < presets.size(); ++k) {
        const FunctionBody& p = presets[k];
        // Uses the kind as an index, which relies on graph, parametric and implicit having the
        // values 0, 1 and 2.
        ++counts[int(p.kind)];
        // Presets are grouped by kind: 0 to 13 are graphs, 14 to 20 parametric and the rest
        // implicit.
        EXPECT_EQ(p.kind, k < 14   ? FunctionBody::Kind::graph
                          : k < 21 ? FunctionBody::Kind::parametric
                                   : FunctionBody::Kind::implicit);
        EXPECT_EQ(p.formulas.size(), formulaNames(p.kind).size()) << p.name;
        EXPECT_EQ(p.ranges.size(), rangeNames(p.kind).size()) << p.name;
        const auto kindNames = variables(p.kind);
        std::vector<std::string> names(kindNames.begin(), kindNames.end());
        for (const auto& parameter : p.parameters) names.push_back(parameter.name);
        for (const auto& text : p.formulas) EXPECT_NO_THROW(Formula::parse(text, names)) << p.name << ": " << text;
    }
    EXPECT_EQ(counts[0], 14);
    EXPECT_EQ(counts[1], 7);
    EXPECT_EQ(counts[2], 8);
}

TEST(FunctionBodyPresets, AreFoundByExactName) {
    const auto gyroid = FunctionBody::preset("Gyroid");
    ASSERT_TRUE(gyroid);
    EXPECT_EQ(gyroid->kind, FunctionBody::Kind::implicit);
    EXPECT_EQ(gyroid->resolution, 48);
    // Lookup respects case and answers empty for a near miss.
    EXPECT_FALSE(FunctionBody::preset("gyroid"));
    const auto rosenbrock = FunctionBody::preset("Rosenbrock");
    ASSERT_TRUE(rosenbrock);
    EXPECT_TRUE(rosenbrock->logScale);
    EXPECT_EQ(rosenbrock->ranges[1], TolvaKernel::Vec2(-1, 3));
    const auto julia = FunctionBody::preset("Quaternion Julia");
    ASSERT_TRUE(julia);
    EXPECT_EQ(julia->parameters.front(), (FunctionBody::Parameter{"a", -0.2, -1, 1}));
    EXPECT_EQ(julia->body, SurfaceBodyMode{SurfaceBodyMode::Inside{}});
}

TEST(FlowLinesPresets, ParseAndAreFoundByExactName) {
    ASSERT_EQ(FlowLines::presets().size(), 4u);
    for (const FlowLines& f : FlowLines::presets()) {
        // The two formulas know different variables but share the parameters, so each list is
        // completed on its own.
        std::vector<std::string> profile = FlowLines::profileVariables(), path = FlowLines::pathVariables();
        for (const auto& p : f.parameters) {
            profile.push_back(p.name);
            path.push_back(p.name);
        }
        EXPECT_NO_THROW(Formula::parse(f.profile, profile)) << f.name;
        EXPECT_NO_THROW(Formula::parse(f.path, path)) << f.name;
        EXPECT_EQ(f.side, ThicknessSide::both);
        EXPECT_EQ(f.detail, 0.8);
    }
    const auto braid = FlowLines::preset("Braid");
    ASSERT_TRUE(braid);
    EXPECT_TRUE(braid->parameters.empty());
    EXPECT_EQ(braid->lineWidth, 2.6);
    EXPECT_FALSE(FlowLines::preset("braid"));
    EXPECT_FALSE(FlowLines::preset("Twisted Vase")->crossing);
}
