/*
 * Pins down the numbers behind parts that are printed to go together: the gap each fit leaves
 * under a printer offset, the hole a fastener asks for, and the names, depths and clearances of
 * screw threads. Most tests walk a table of inputs and expected values, often compared exactly.
 * Stored forms go through toJSON and decode, some by way of JSON text, and must come back equal.
 * Refused input is caught with failureMessage, whose text must name the missing field or at least
 * differ from "no failure".
 */
#include <gtest/gtest.h>

#include "core/document/Fastener.h"
#include "core/model/Fit.h"
#include "core/document/Hole.h"
#include "core/document/ScrewThread.h"
#include "core/tests/Failure.h"

#include <unordered_set>

using namespace TolvaCore;

namespace {

using Standard = ScrewThread::Standard;
using Size = ScrewThread::Size;

} // namespace

TEST(Fit, GapsUnderPrinterOffsets) {
    struct Case {
        double offset;
        std::array<double, 6> gaps; // exact, press, tight, slide, loose, print-in-place
    };
    for (const Case& c : {Case{0, {0, 0.1, 0.15, 0.2, 0.3, 0.4}}, Case{-0.3, {0, 0, 0, 0, 0, 0.1}},
                          Case{0.05, {0.05, 0.15, 0.2, 0.25, 0.35, 0.45}}}) {
        const FitSettings settings{c.offset};
        // Gaps and fits are paired by position, so the columns of the table must follow the order
        // of allFits.
        for (size_t i = 0; i < allFits.size(); ++i)
            EXPECT_NEAR(settings.gap(allFits[i]), c.gaps[i], 1e-12)
                << "offset " << c.offset << ", " << rawValue(allFits[i]);
    }
    // The loose gap under -0.3 is exactly 0, never a tiny negative number.
    EXPECT_GE(FitSettings{-0.3}.gap(Fit::loose), 0.0);
}

// The offset is the measured gap minus the nominal slide gap of 0.2, rounded to thousandths:
// 0.12345 - 0.2 = -0.07655 becomes -0.077.
TEST(Fit, OffsetFromMeasuredSlideGapAndScriptValue) {
    EXPECT_DOUBLE_EQ(FitSettings::offsetSlidingAt(0.35), 0.15);
    EXPECT_DOUBLE_EQ(FitSettings::offsetSlidingAt(0.2), 0.0);
    EXPECT_DOUBLE_EQ(FitSettings::offsetSlidingAt(0.1), -0.1);
    EXPECT_DOUBLE_EQ(FitSettings::offsetSlidingAt(0.12345), -0.077);
    // The value given to scripts equals the slide gap, so it too stops at 0 when the offset is
    // strongly negative.
    EXPECT_DOUBLE_EQ(FitSettings{0}.scriptValue(), 0.2);
    EXPECT_DOUBLE_EQ(FitSettings{-0.5}.scriptValue(), 0.0);
}

// Scripts and stored documents use separate vocabularies. Script words ignore case and call
// print-in-place "inplace"; stored words must match exactly, so changing one would make saved
// documents unreadable.
TEST(Fit, ScriptWordsAndStoredWordsDiffer) {
    EXPECT_EQ(fitFromWord("Slide"), Fit::slide);
    EXPECT_EQ(fitFromWord("INPLACE"), Fit::printInPlace);
    EXPECT_EQ(fitFromWord("printInPlace"), std::nullopt);
    EXPECT_EQ(fitFromRaw("printInPlace"), Fit::printInPlace);
    EXPECT_EQ(fitFromRaw("Slide"), std::nullopt);
    EXPECT_EQ(title(Fit::printInPlace), "Print-in-place");
    EXPECT_EQ(hint(Fit::press), "Pressed in, stays: pins, magnets");
    EXPECT_EQ(decode<Fit>(toJSON(Fit::printInPlace)), Fit::printInPlace);
    EXPECT_NE(failureMessage([] { decode<Fit>(Json("Slide")); }), "no failure");
    EXPECT_EQ(decode<FitSettings>(toJSON(FitSettings{-0.125})), FitSettings{-0.125});
    EXPECT_NE(failureMessage([] { decode<FitSettings>(Json::object()); }).find("offset"), std::string::npos);
}

TEST(Fastener, DefaultSizesAndTitles) {
    // Without a size, make picks a default for the kind. It need not be the first in the list:
    // magnets start at 3 × 2 but default to 6 × 2.
    EXPECT_EQ(Fastener::make(Fastener::Kind::insert).size, "M3 × 5.7");
    EXPECT_EQ(Fastener::make(Fastener::Kind::magnet).size, "6 × 2");
    for (auto kind :
         {Fastener::Kind::screw, Fastener::Kind::socketHead, Fastener::Kind::selfTapping, Fastener::Kind::nut})
        EXPECT_EQ(Fastener::make(kind).size, "M3");
    EXPECT_EQ(Fastener::make(Fastener::Kind::nut, "M5").title(), "Captive nut M5");
    EXPECT_EQ(sizes(Fastener::Kind::selfTapping).back(), "M5");
    EXPECT_EQ(sizes(Fastener::Kind::insert).size(), 8u);
    EXPECT_EQ(sizes(Fastener::Kind::magnet).front(), "3 × 2");
    // The script word and the stored word differ only in case here, so they are easy to mix up.
    EXPECT_EQ(word(Fastener::Kind::socketHead), "sockethead");
    EXPECT_EQ(rawValue(Fastener::Kind::socketHead), "socketHead");
}

TEST(Fastener, TablesAndStoredForm) {
    const auto& m3 = Fastener::metric().at("M3");
    EXPECT_EQ(m3.d, 3.0);
    EXPECT_EQ(m3.head, 5.5);
    EXPECT_EQ(m3.headHeight, 3.0);
    EXPECT_EQ(Fastener::metric().size(), 7u);
    // Inserts are an ordered list read by position, while the metric table is looked up by name.
    EXPECT_EQ(Fastener::inserts()[4].name, "M3 × 5.7");
    EXPECT_EQ(Fastener::magnets().back().d, 15);

    const Fastener insert = Fastener::make(Fastener::Kind::insert, "M4 × 8.1");
    const Json json = toJSON(insert);
    EXPECT_EQ(json["kind"], "insert");
    EXPECT_EQ(json["size"], "M4 × 8.1");
    // Goes through text as well, so the × in the size name has to survive writing and reading.
    EXPECT_EQ(decode<Fastener>(parseJSON(dumpJSON(json))), insert);
    EXPECT_NE(failureMessage([] { decode<Fastener>(parseJSON(R"({"kind": "nut"})")); }).find("size"),
              std::string::npos);
    // Stored kinds are case-sensitive: "Nut" is refused although "nut" is known.
    EXPECT_NE(failureMessage([] { decode<Fastener>(parseJSON(R"({"kind": "Nut", "size": "M3"})")); }), "no failure");
}

// Applying a fastener overwrites only the fields its kind needs. The plain screw leaves the
// counterbore at 9 by 3, and the through holes keep the depth of 10 although it no longer limits
// them.
TEST(Fastener, SizesHoles) {
    struct Case {
        const char* name;
        Fastener fastener;
        Hole::Kind kind;
        double diameter, counterDiameter, counterDepth, depth;
        bool throughAll;
        Fit fit;
    };
    using K = Fastener::Kind;
    // Every case starts from a default hole: 5 across, 10 deep, counterbore 9 by 3.
    for (const Case& c : std::vector<Case>{
             {"socket head M3", Fastener::make(K::socketHead, "M3"), Hole::Kind::counterbore, 3, 5.5, 3.2, 10, true,
              Fit::slide},
             {"captive nut M3", Fastener::make(K::nut, "M3"), Hole::Kind::nutTrap, 3, 5.5, 2.7, 10, true, Fit::tight},
             {"screw M8", Fastener::make(K::screw, "M8"), Hole::Kind::simple, 8, 9, 3, 10, true, Fit::slide},
             {"screw of unknown size", Fastener::make(K::screw, "M7"), Hole::Kind::simple, 3, 9, 3, 10, true,
              Fit::slide},
             {"self-tapping M3 deepens", Fastener::make(K::selfTapping, "M3"), Hole::Kind::simple, 2.5, 9, 3, 10, false,
              Fit::exact},
             {"insert M4", Fastener::make(K::insert, "M4 × 8.1"), Hole::Kind::simple, 5.6, 9, 3, 9.1, false,
              Fit::exact},
             {"insert of unknown size", Fastener::make(K::insert, "M4 x 8.1"), Hole::Kind::simple, 4, 9, 3, 6.7, false,
              Fit::exact},
             {"magnet 10 × 3", Fastener::make(K::magnet, "10 × 3"), Hole::Kind::simple, 10, 9, 3, 3.1, false,
              Fit::press},
             {"magnet of unknown size", Fastener::make(K::magnet, "7 × 7"), Hole::Kind::simple, 6, 9, 3, 2.1, false,
              Fit::press},
         }) {
        Hole hole = Hole::make(std::nullopt, {});
        c.fastener.apply(hole);
        EXPECT_EQ(hole.kind, c.kind) << c.name;
        EXPECT_EQ(hole.diameter, c.diameter) << c.name;
        EXPECT_EQ(hole.counterDiameter, c.counterDiameter) << c.name;
        EXPECT_EQ(hole.counterDepth, c.counterDepth) << c.name;
        EXPECT_EQ(hole.depth, c.depth) << c.name;
        EXPECT_EQ(hole.throughAll, c.throughAll) << c.name;
        EXPECT_EQ(hole.fit, c.fit) << c.name;
        // The hole keeps the fastener as it was given, so an unknown size is not replaced by the
        // default whose measures were used.
        EXPECT_EQ(hole.fastener, c.fastener) << c.name;
    }
    // A self-tapping M3 needs a depth of at least 9. A deeper hole is left alone, so 12 stays 12
    // and the default 10 stays 10, while 5 is raised to 9.
    Hole deep = Hole::make(std::nullopt, {});
    deep.depth = 12;
    Fastener::make(Fastener::Kind::selfTapping, "M3").apply(deep);
    EXPECT_EQ(deep.depth, 12);
    Hole shallow = Hole::make(std::nullopt, {});
    shallow.depth = 5;
    Fastener::make(Fastener::Kind::selfTapping, "M3").apply(shallow);
    EXPECT_EQ(shallow.depth, 9);
    Hole insert = Hole::make(std::nullopt, {});
    Fastener::make(Fastener::Kind::insert).apply(insert);
    // A tip angle of 180 degrees means a flat bottom.
    EXPECT_EQ(insert.tipAngle, 180);
}

TEST(Fastener, DepthTablesForEveryRow) {
    // Each counterbore is the thread size plus 0.2, from 2 + 0.2 for M2 to 8 + 0.2 for M8. The nut
    // traps follow no such simple step, so each row is spelled out.
    const std::vector<double> counterbores{2.2, 2.7, 3.2, 4.2, 5.2, 6.2, 8.2},
        nutTraps{1.9, 2.3, 2.7, 3.5, 5.0, 5.5, 7.1};
    const std::vector<std::string> metric{"M2", "M2.5", "M3", "M4", "M5", "M6", "M8"};
    for (size_t i = 0; i < metric.size(); ++i) {
        Hole socket = Hole::make(std::nullopt, {}), nut = socket;
        Fastener::make(Fastener::Kind::socketHead, metric[i]).apply(socket);
        Fastener::make(Fastener::Kind::nut, metric[i]).apply(nut);
        EXPECT_EQ(socket.counterDepth, counterbores[i]) << metric[i];
        EXPECT_EQ(nut.counterDepth, nutTraps[i]) << metric[i];
    }
    // In the order of inserts(): the fifth is M3 × 5.7, whose length plus 1 gives 6.7.
    const std::vector<double> insertDepths{4.0, 5.0, 4.0, 5.0, 6.7, 9.1, 10.5, 13.7};
    for (size_t i = 0; i < insertDepths.size(); ++i) {
        Hole hole = Hole::make(std::nullopt, {});
        Fastener::make(Fastener::Kind::insert, std::string(Fastener::inserts()[i].name)).apply(hole);
        EXPECT_EQ(hole.depth, insertDepths[i]) << Fastener::inserts()[i].name;
    }
    for (const auto& magnet : Fastener::magnets()) {
        Hole hole = Hole::make(std::nullopt, {});
        Fastener::make(Fastener::Kind::magnet, std::string(magnet.name)).apply(hole);
        // The depth is the thickness plus 0.1. A thickness other than 2 is expected to be 3, so a
        // magnet of a new thickness needs this line changed.
        EXPECT_EQ(hole.depth, magnet.t == 2 ? 2.1 : 3.1) << magnet.name;
    }
}

TEST(ScrewThread, NamesOfSizes) {
    // Inch sizes are named by threads per inch: a pitch of 1.27 mm is 25.4 / 1.27 = 20.
    EXPECT_EQ(Size::make(6.35, 1.27, Standard::unc).name(), "1/4\"-20 UNC");
    EXPECT_EQ(Size::make(2.8448, 25.4 / 40, Standard::unc).name(), "#4-40 UNC");
    // No listed size matches a diameter of 30, so the name falls back to the diameter and the
    // title of the standard.
    EXPECT_EQ(Size::make(30, 1, Standard::unf).name(), "Ø 30 UNF (inch, fine)");
    EXPECT_EQ((Size{2.5, 0.45, std::nullopt}).name(), "M2.5");
    EXPECT_EQ(Size::make(6, 1, Standard::metric).name(), "M6");
    EXPECT_EQ(Size::make(69.85, 6.35, Standard::jar).name(), "70-450");
    const auto& jar = ScrewThread::entries().at(Standard::jar);
    EXPECT_EQ(jar[1].code, "86");
    EXPECT_EQ(jar[1].detail, "wide mouth");
}

// Size::make turns the metric standard into no standard, whereas a Size written with braces keeps
// what it is given. The two forms mean the same thread but compare unequal, so metric sizes should
// be built through make.
TEST(ScrewThread, MetricIsStoredAsNoStandard) {
    const Size size = Size::make(6, 1, Standard::metric);
    EXPECT_EQ(size.standard, std::nullopt);
    EXPECT_EQ(size.kind(), Standard::metric);
    EXPECT_EQ(size.entry(), nullptr); // metric sizes have no entry, though the catalogue lists M6
    EXPECT_NE(size, (Size{6, 1, Standard::metric}));
    // Stops the test before the next line would read through a null entry.
    ASSERT_NE(Size::make(6.35, 1.27, Standard::unc).entry(), nullptr);
    EXPECT_EQ(Size::make(6.35, 1.27, Standard::unc).entry()->code, "1/4-20");
}

// The depth is a share of the pitch plus half the clearance. The pipe has 0.7124 of its pitch of
// 25.4 / 19 plus 0.1, half of the default 0.2. The jar has no clearance, so its 1.89865 is thread
// alone, 0.299 of 6.35.
TEST(ScrewThread, DepthsAndClearance) {
    struct Case {
        const char* name;
        ScrewThread thread;
        double depth;
    };
    ScrewThread m6 = ScrewThread::make(std::nullopt, std::nullopt);
    ScrewThread jar = m6;
    jar.size = Size::make(69.85, 6.35, Standard::jar);
    jar.clearance = 0;
    ScrewThread pipe = m6;
    pipe.size = Size::make(13.157, 25.4 / 19, Standard::pipe);
    for (const Case& c :
         {Case{"M6", m6, 0.7134}, Case{"jar", jar, 1.89865}, Case{"G1/4", pipe, 0.7124 * 25.4 / 19 + 0.1}})
        EXPECT_NEAR(c.thread.depth(), c.depth, 1e-12) << c.name;

    ScrewThread slide = m6;
    slide.fit = Fit::slide;
    // The clearance counts both sides, so it is twice the slide gap: 2 · 0.2 = 0.4. With an offset
    // of -0.5 the gap, and with it the clearance, stops at 0.
    EXPECT_DOUBLE_EQ(slide.fitted(FitSettings{0}).clearance, 0.4);
    EXPECT_DOUBLE_EQ(slide.fitted(FitSettings{-0.5}).clearance, 0.0);
    // Without a fit the thread keeps its own clearance of 0.2, whatever the printer offset is.
    EXPECT_DOUBLE_EQ(m6.fitted(FitSettings{0.1}).clearance, 0.2);
}

TEST(ScrewThread, FormsAndMinorDiameters) {
    EXPECT_NEAR(Size::make(6, 1, Standard::metric).minor(), 4.9175, 1e-12);
    // The thread depth is taken off on both sides: 2 · 0.541266 · 1.27 is about 1.375, which
    // leaves 4.975.
    EXPECT_NEAR(Size::make(6.35, 1.27, Standard::unc).minor(), 6.35 - 2 * 0.541266 * 1.27, 1e-12);
    EXPECT_EQ(form(Standard::pipe), ScrewThread::Form::whitworth);
    // This is 15 degrees in radians; 0.2679 below is its tangent, and 0.5774 is the tangent of 30
    // degrees.
    EXPECT_DOUBLE_EQ(flank(ScrewThread::Form::bottle), 0.2617993877991494);
    // Half the pitch less what the sloping flank takes up: 1.35 - 0.4287 is about 0.92. The last
    // argument picks which of the two flats is meant; for glass they are about 1.52 when true and
    // 2.75 when false.
    EXPECT_NEAR(flat(ScrewThread::Form::bottle, 2.7, true), 1.35 - 0.5926 * 2.7 * 0.2679491924311227, 1e-12);
    EXPECT_NEAR(flat(ScrewThread::Form::glass, 6.35, false), 6.35 - 0.567 * 6.35, 1e-12);
    EXPECT_NEAR(flat(ScrewThread::Form::glass, 6.35, true), 0.567 * 6.35 - 2 * 0.2835 * 6.35 * 0.5773502691896256,
                1e-12);
    EXPECT_EQ(flat(ScrewThread::Form::iso, 1, true), 0);
}

TEST(ScrewThread, FittingAndStandardPitch) {
    EXPECT_EQ(Size::fitting(6, false, Standard::metric), (Size{6, 1, std::nullopt}));
    // With true, a diameter of 5 leads to M6, whose minor diameter of 4.9175 is close to it.
    EXPECT_EQ(Size::fitting(5, true, Standard::metric), (Size{6, 1, std::nullopt}));
    EXPECT_EQ(Size::fitting(7, false, Standard::metric).diameter, 6); // halfway: the earlier size
    EXPECT_EQ(Size::fitting(20, false, Standard::pipe).diameter, 20.955);
    // The pitch comes from the nearest listed size and not from the thread itself: 7 is nearest to
    // 6, so the odd pitch of 3 is ignored and 1 is returned.
    EXPECT_EQ((Size{7, 3, std::nullopt}).standardPitch(), 1);
    EXPECT_DOUBLE_EQ(Size::make(6.3, 1, Standard::unf).standardPitch(), 25.4 / 28);
    EXPECT_EQ(Size::sizes(Standard::unc).size(), 10u);
    EXPECT_EQ(Size::metric().size(), 13u);
}

TEST(ScrewThread, StoredForm) {
    ScrewThread full = ScrewThread::make(*UUID::fromString("11111111-2222-3333-4444-555555555555"), 7);
    full.size = Size::make(6.35, 1.27, Standard::unc);
    full.clearance = 0.3;
    full.length = 12;
    full.fit = Fit::tight;
    ScrewThread bare = ScrewThread::make(std::nullopt, std::nullopt);
    // One thread with all its optional fields set and one with none must both come back equal.
    for (const ScrewThread& thread : {full, bare})
        EXPECT_EQ(decode<ScrewThread>(parseJSON(dumpJSON(toJSON(thread)))), thread);

    const Json json = toJSON(bare);
    // Unset optional fields are left out of the JSON altogether, not written as null.
    for (const char* key : {"body", "face", "length", "fit"}) EXPECT_FALSE(json.contains(key)) << key;
    EXPECT_FALSE(json["size"].contains("standard"));

    // A stored "metric" stays a stored standard.
    const auto metric = decode<ScrewThread>(
        parseJSON(R"({"size": {"diameter": 6, "pitch": 1, "standard": "metric"}, "clearance": 0.2})"));
    EXPECT_EQ(metric.size.standard, Standard::metric);
    EXPECT_NE(failureMessage([] {
                  decode<ScrewThread>(
                      parseJSON(R"({"size": {"diameter": 6, "pitch": 1, "standard": "acme"}, "clearance": 0.2})"));
              }),
              "no failure");
    // The message gives the path to the missing field, not just its own name.
    EXPECT_NE(failureMessage([] {
                  decode<ScrewThread>(parseJSON(R"({"size": {"diameter": 6}, "clearance": 0.2})"));
              }).find("size.pitch"),
              std::string::npos);
}

// Equal values must have equal hashes. Both ways of writing M6 without a standard are one entry,
// -0.0 and 0 are equal and so are one entry too, and the explicit metric standard stays apart,
// which makes 3.
TEST(ScrewThread, SizesAndFastenersHashByValue) {
    std::unordered_set<Size> sizes{Size::make(6, 1, Standard::metric), Size{6, 1, std::nullopt},
                                   Size{-0.0, 1, std::nullopt}, Size{0, 1, std::nullopt}, Size{6, 1, Standard::metric}};
    EXPECT_EQ(sizes.size(), 3u);
    // The default nut is M3, so the first two are the same fastener.
    std::unordered_set<Fastener> fasteners{Fastener::make(Fastener::Kind::nut),
                                           Fastener::make(Fastener::Kind::nut, "M3"),
                                           Fastener::make(Fastener::Kind::screw)};
    EXPECT_EQ(fasteners.size(), 2u);
}
