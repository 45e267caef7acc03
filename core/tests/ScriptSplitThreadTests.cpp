/*
 * Checks how the split and thread commands of a script are read into their records, including
 * defaults, repeated options and error sentences. Each test puts the command after a short prelude
 * that makes a box and, for curve splits, two sketches. The helper last runs the script and
 * returns the record of the final step together with its project, so that ids in the record can be
 * compared with the steps they point to. The error tests count on the length of the prelude, since
 * messages name the line.
 */
#include "core/script/ScriptRunner.h"
#include "core/tests/Failure.h"

#include <gtest/gtest.h>

using namespace TolvaCore;
using TolvaKernel::Vec3;

namespace {

const std::string box = "b = box 10, 10, 10\n";
const std::string sketches = "s = sketch on xy\n  line (0, 0) to (10, 0) as c\n  line (0, 5) to (10, 5) as d\nend\n"
                             "t = sketch on xy\n  line (0, 0) to (10, 10) as e\nend\n";

std::string failure(std::string_view script) {
    return failureMessage([&] { ScriptRunner::run(script); });
}

// The record of the last step and the project it was read into.
template <class Record>
std::pair<Record, Project> last(const std::string& script) {
    // The command under test has to come last in the script and has to make a step of type Record.
    Project p = ScriptRunner::run(script);
    // The record is copied out before the project is moved into the pair.
    Record record = p.features.back().operation.get<Record>();
    return {std::move(record), std::move(p)};
}

} // namespace

TEST(ScriptSplit, PlaneSplitsTakeTheDefaultsAndOneJoint) {
    const auto [plain, p] = last<Split>(box + "split b with xy offset 5");
    EXPECT_EQ(plain, Split::make(p.features[0].id, PlaneRef::standard(StandardPlane::xy, 5)));

    // The bare word twist gives a lock with its default values and leaves the connector empty.
    const auto [twisted, p2] = last<Split>(box + "split b with yz twist");
    EXPECT_EQ(twisted.twist, TwistLock{});
    EXPECT_EQ(twisted.connector, std::nullopt);
    const auto [set, p3] =
        last<Split>(box + "split b with xz twist unkeyed lugs 4 turn 45 size 8 clearance 0.3 fit tight count 2 "
                          "nodetent lugs 5");
    // lugs is given twice and the later 5 replaces the 4. The words unkeyed and nodetent turn up
    // as the two false values.
    EXPECT_EQ(set.twist, (TwistLock{5, 45, 8.0, 0.3, false, false, 2, Fit::tight}));

    struct Case {
        std::string words;
        SplitConnector joint;
    };
    // Pins without a depth get 6 and a slide fit, while magnets get a press fit. A count that is
    // left out stays empty, and of two counts the last one stands.
    const Case cases[] = {
        {"pins 1.75", {SplitConnector::Kind::pin, 1.75, 6, Fit::slide, std::nullopt}},
        {"pins 3 depth 8 count 2 fit loose count 4", {SplitConnector::Kind::pin, 3, 8, Fit::loose, 4}},
        {"magnets 6 by 2", {SplitConnector::Kind::magnet, 6, 2, Fit::press, std::nullopt}},
    };
    for (const auto& c : cases) {
        const auto [s, unused] = last<Split>(box + "split b with xy " + c.words);
        EXPECT_EQ(s.connector, c.joint) << c.words;
    }
}

TEST(ScriptSplit, BedSplitsReadTheirGridAndEitherLabelWord) {
    for (const std::string word : {"nolabels", "nolabel"}) {
        const auto [s, p] = last<Split>(box + "split b with bed 200 by 200 by 180 x 2 " + word + " pins 2 y 3");
        EXPECT_EQ(s.mode, Split::Mode::bed);
        EXPECT_EQ(s.plane, std::nullopt);
        // The words x and y need not stand together: y 3 comes after the pins and still goes to
        // the grid, while the 2 after pins becomes the diameter. Both spellings of the label word
        // switch labels off.
        EXPECT_EQ(s.bed, (BedGrid{Vec3{200, 200, 180}, 2, 3, std::nullopt, false})) << word;
        ASSERT_TRUE(s.connector);
        EXPECT_EQ(s.connector->diameter, 2);
    }
}

TEST(ScriptSplit, CurveSplitsReadLocksTabsAndOverrides) {
    const auto [s, p] =
        last<Split>(box + sketches +
                    "split b with s.c, s.d lock dovetail tabs left size 6 clearance 0.2 fit slide whole "
                    "every 30 count 4 wall 3 round 1 noextend flip 2 at 15 move 1 at 10 to 20");
    const auto& sketch = p.features[1].operation.get<Sketch>();
    EXPECT_EQ(s.mode, Split::Mode::curves);
    // Curve names resolve to the ids of the sketch's entities, in the order they are written.
    EXPECT_EQ(s.curves, (CurveRef{p.features[1].id, {sketch.entities[0].id, sketch.entities[1].id}}));
    EXPECT_EQ(s.lock, Split::Lock::dovetail);
    EXPECT_EQ(s.tabSide, Split::TabSide::left);
    EXPECT_EQ(s.size, 6);
    EXPECT_EQ(s.clearance, 0.2);
    EXPECT_EQ(s.fit, Fit::slide);
    EXPECT_FALSE(s.clearanceOnLocksOnly);
    // every and count exclude each other and the last one wins, so count 4 replaces every 30 here.
    // The next split has them the other way round and ends with a spacing of 30.
    EXPECT_EQ(s.placement, Split::Placement::count(4));
    EXPECT_EQ(s.minWall, 3);
    EXPECT_EQ(s.cornerRound, 1);
    EXPECT_FALSE(s.extendOpenEnds);
    using Change = Split::LockOverride::Change;
    // Scripts count locks from 1 and records from 0, so flip 2 is stored as 1 and move 1 as 0. The
    // overrides keep the order in which they were written.
    EXPECT_EQ(s.overrides, (std::vector<Split::LockOverride>{{1, 15, Change::flip()}, {0, 10, Change::move(20)}}));

    // A sketch named without a curve means the whole sketch, and its list of curves stays empty.
    const auto [whole, p2] = last<Split>(box + sketches + "split b with s count 4 every 30");
    EXPECT_EQ(whole.mode, Split::Mode::wholeSketch);
    EXPECT_EQ(whole.curves, (CurveRef{p2.features[1].id, {}}));
    EXPECT_EQ(whole.placement, Split::Placement::spacing(30));
    // A sketch called bed stays reachable where no bed size can follow.
    const auto [bed, p3] = last<Split>(box + "bed = sketch on xy\n  line (0, 0) to (1, 1)\nend\nsplit b with bed");
    EXPECT_EQ(bed.mode, Split::Mode::wholeSketch);
}

TEST(ScriptSplit, BadWordsFailTheLine) {
    const std::pair<std::string, std::string> cases[] = {
        {"split b with s lock 5", "Line 9: Expected a lock: none, jigsaw or dovetail."},
        {"split b with s lock", "Line 9: Expected a lock: none, jigsaw or dovetail."},
        {"split b with s tabs up", "Line 9: Expected left, right or alternate."},
        {"split b with s.c, t.e", "Line 9: All curves of a split must be in one sketch."},
        {"split b with s move 1 at 2", "Line 9: Expected \u201cto\u201d at the end of the line."},
    };
    for (const auto& [line, message] : cases) EXPECT_EQ(failure(box + sketches + line), message) << line;
}

TEST(ScriptThread, SizesComeFromTheMetricTableOrTheCatalogue) {
    using Standard = ScrewThread::Standard;
    struct Case {
        std::string words;
        double diameter, pitch;
        std::optional<Standard> standard;
    };
    // Sizes are in millimetres: 1/4-20 is 0.25 * 25.4 = 6.35 across with a pitch of 25.4 / 20 =
    // 1.27. M7 is expected to get a sixth of its diameter, 7 / 6, as its pitch. Metric sizes carry
    // no standard, and small letters or a space after the M make no difference. For bottle, the
    // word clearance must be read as an option and not as a size.
    const Case cases[] = {
        {"M6", 6, 1, std::nullopt},
        {"M8", 8, 1.25, std::nullopt},
        {"M7", 7, 7.0 / 6, std::nullopt},
        {"M2.5", 2.5, 0.45, std::nullopt},
        {"m6", 6, 1, std::nullopt},
        {"M 8", 8, 1.25, std::nullopt},
        {"UNC \"1/4-20\"", 6.35, 25.4 / 20, Standard::unc},
        {"jar 70", 69.85, 6.35, Standard::jar},
        {"pipe \"g1/2\"", 20.955, 25.4 / 14, Standard::pipe},
        {"bottle clearance 0.3", 27.4, 2.7, Standard::bottle},
        // The only size of a standard also stands for itself at the end of the line.
        {"bottle", 27.4, 2.7, Standard::bottle},
    };
    for (const auto& c : cases) {
        const auto [t, p] = last<ScrewThread>(box + "thread face 1 of b " + c.words);
        EXPECT_EQ(t.body, p.features[0].id);
        // Faces are counted from 1 in the script and from 0 in the record.
        EXPECT_EQ(t.face, 0);
        EXPECT_NEAR(t.size.diameter, c.diameter, 1e-9) << c.words;
        EXPECT_NEAR(t.size.pitch, c.pitch, 1e-9) << c.words;
        EXPECT_EQ(t.size.standard, c.standard) << c.words;
    }
}

TEST(ScriptThread, OptionsFollowTheSizeInOrder) {
    // The options have a fixed order in which pitch comes before clearance; the error test below
    // shows the reverse being refused. The pitch given here replaces the one that belongs to the
    // size.
    const auto [t, p] = last<ScrewThread>(box + "thread face 1 of b M10 pitch 1.25 clearance 0.3 fit loose length 12");
    EXPECT_EQ(t.size.pitch, 1.25);
    EXPECT_EQ(t.clearance, 0.3);
    EXPECT_EQ(t.fit, Fit::loose);
    EXPECT_EQ(t.length, 12.0);
    const auto [plain, p2] = last<ScrewThread>(box + "thread face 1 of b M6");
    // Without options the clearance is 0.2, while length and fit stay empty instead of getting a
    // value.
    EXPECT_EQ(plain.clearance, 0.2);
    EXPECT_EQ(plain.length, std::nullopt);
    EXPECT_EQ(plain.fit, std::nullopt);
}

TEST(ScriptThread, BadSizesFailWithTheirSentence) {
    // Starting with an M is not enough: the rest has to be a finite number, so Minf is refused and
    // not read as infinity. A bare number after the size is not taken as a pitch, which needs its
    // word.
    const std::pair<std::string, std::string> cases[] = {
        {"metric", "Line 2: \u201cmetric\u201d is not a thread size like M6."},
        {"Minf", "Line 2: \u201cMinf\u201d is not a thread size like M6."},
        {"5", "Line 2: Give the size: \u2026 M6, or unc \"1/4-20\", unf, pipe \"G1/2\", bottle, jar 70"},
        {"jar \"90\"", "Line 2: \u201c90\u201d is not a Mason jar size. Sizes: \"70\", \"86\"."},
        {"unc", "Line 2: Give the UNC (inch) size: \u2026 unc \"#4-40\""},
        {"M2 1.5", "Line 2: Did not understand the rest of the line but found 1.5."},
        {"M6 clearance 0.3 pitch 1", "Line 2: Did not understand the rest of the line but found \u201cpitch\u201d."},
    };
    for (const auto& [words, message] : cases)
        EXPECT_EQ(failure(box + "thread face 1 of b " + words), message) << words;
}
