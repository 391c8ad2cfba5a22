// The hits table's rows: kind words and the rows against the report blocks.
#include "core/analysis/hit_table.hpp"

#include <gtest/gtest.h>

#include <random>

#include "core/common/number_text.hpp"
#include "core/primers/reverse.hpp"
#include "core/screens/reference/fold_scan.hpp"
#include "core/screens/reference/pair_compare.hpp"
#include "core/screens/report_lines.hpp"
#include "tests/support/export_fixtures.hpp"

namespace vantrel {
namespace {

using testing::Panel;
using testing::Screen;
using testing::Split;

// Each kind's report word must map back to the same kind. The last check shows that the lookup is
// exact: "5' end" lacks the hyphen of "5'-end", and it gives nullopt rather than the nearest kind.
TEST(KindText, WordsAreStableAndReadBack) {
    const std::pair<HitKind, const char*> cases[] = {
        {HitKind::FivePrimeEnd, "5'-end"},
        {HitKind::ThreePrimeEnd, "3'-end"},
        {HitKind::Internal, "internal"},
        {HitKind::HairpinLoop4, "hairpin 4-base loop"},
        {HitKind::HairpinLoop5, "hairpin 5-base loop"},
    };
    for (const auto& [kind, text] : cases) {
        EXPECT_EQ(KindText(kind), text);
        EXPECT_EQ(KindFromText(text), kind);
    }
    EXPECT_EQ(KindFromText("5' end"), std::nullopt);
}

// The worked 3'-end example: S = AGCTTAGGCA (fwd1), L = CGATGCCTTA (rev1), k = 7.
//
//          3'-ATTCCGTAGC-5'     L read backwards: L[10] .. L[1]
//             |x|||||
//       5'-AGCTTAGGCA-3'        S[4] .. S[10] under the marks
TEST(HitRow, MatchesTheReportBlockOfEveryHit) {
    const PrimerList primers = Panel();
    CLocaleFormatter numbers;
    // Both screens are checked. A dimer hit joins two primers and its block opens with both names
    // and sequences; a hairpin hit folds one primer and its block opens with the name alone.
    for (const bool dimer : {true, false}) {
        const auto hits = Screen(primers, 3, dimer);
        // Without this, an empty screen of the panel would let the loop below pass without
        // checking anything.
        ASSERT_FALSE(hits.empty());
        for (const Hit& hit : hits) {
            const HitRow row = MakeHitRow(hit, primers);
            std::string block;
            WriteBlock(block, hit, primers, numbers);
            const auto lines = Split(block, '\n');
            // The block must have at least 11 lines, so every index used below is in range.
            ASSERT_GE(lines.size(), 11u);
            // Each line of the block ends in CR before the LF the split removed, and the lambda
            // drops that last byte.
            auto line = [&](std::size_t i) {
                return lines[i].substr(0, lines[i].size() - 1);
            };  // no CR
            if (dimer) {
                EXPECT_EQ(line(0),
                          fmt::format(
                              "{} {} versus {} {}", row.firstName,
                              UpperCase(primers.sequences[static_cast<std::size_t>(row.first)]),
                              row.secondName,
                              UpperCase(primers.sequences[static_cast<std::size_t>(row.second)])));
            } else {
                EXPECT_EQ(line(0), row.firstName);
                // A hairpin row names its one primer twice, as both first and second.
                EXPECT_EQ(row.second, row.first);
            }
            EXPECT_EQ(line(1), fmt::format("Matches = {}", row.matches));
            EXPECT_EQ(line(2), fmt::format("Score = {}", row.score));
            EXPECT_EQ(line(3), row.paired);
            if (row.tm > 0.0f) {
                EXPECT_NE(line(4).find(numbers.Fixed(row.tm, 1)), std::string::npos) << line(4);
            }
            if (row.deltaG < 0.0f) {
                EXPECT_NE(line(5).find(numbers.Fixed(row.deltaG, 2)), std::string::npos) << line(5);
            }
            EXPECT_EQ(row.kind, hit.kind);
            EXPECT_EQ(row.offset, hit.offset);
        }
    }
}

// Each value, down to a subnormal and up to the largest finite float, must come back bit for bit
// through from_chars.
TEST(FloatText, ShortestTextReadsBackAsTheSameFloat) {
    for (const float value : {52.3f, -2.5f, 0.1f, 1e-30f, 3.4028235e38f, 1.4e-45f, 123456.79f}) {
        const std::string text = FloatText(value);
        float back = 0.0f;
        std::from_chars(text.data(), text.data() + text.size(), back);
        EXPECT_EQ(back, value) << text;
    }
    // The text is the shortest that reads back: 52.3f prints as "52.3", not as the longer decimal
    // of the nearest float.
    EXPECT_EQ(FloatText(52.3f), "52.3");
    EXPECT_EQ(FloatText(-2.5f), "-2.5");
}

// The complete estimate of a hit is the pair's in list order, whichever
// primer gave which strand, or the fold's; a hit naming a primer outside the
// list is refused.
TEST(CompleteStructureOf, IsThePairsInListOrderOrTheFold) {
    PrimerList primers;
    primers.names = {"a", "b"};
    primers.sequences = {"GAGCATTAACGTTTCCGGGT", "CGCGCGATATCGCGCG"};
    DuplexConditions conditions;
    conditions.naMolar = 0.05;
    conditions.tempCelsius = 60.0;
    // The expected structures are computed directly: the duplex of sequence 0 with sequence 1 in
    // list order, and the fold of sequence 1 alone.
    const auto pair =
        ComputeDuplex(primers.sequences[0], primers.sequences[1], DuplexMode::Any, conditions);
    const auto fold = ComputeHairpin(primers.sequences[1], conditions);
    ASSERT_TRUE(pair.ok() && fold.ok());
    struct Case {
        HitKind kind;
        int first, second;
        const DuplexStructure* expected;  // nullptr: refused
    };
    // The second case gives the pair as (1, 0) yet expects the (0, 1) duplex, so the strands
    // follow list order. Index 2 and index -1 both lie outside the two-primer list and must be
    // refused.
    const Case cases[] = {
        {HitKind::ThreePrimeEnd, 0, 1, &*pair},  {HitKind::Internal, 1, 0, &*pair},
        {HitKind::HairpinLoop4, 1, 1, &*fold},   {HitKind::FivePrimeEnd, 0, 2, nullptr},
        {HitKind::FivePrimeEnd, -1, 0, nullptr},
    };
    for (const Case& c : cases) {
        Hit hit;
        hit.kind = c.kind;
        hit.first = c.first;
        hit.second = c.second;
        const auto got = CompleteStructureOf(hit, primers, conditions);
        SCOPED_TRACE(::testing::Message() << c.first << ", " << c.second);
        // ok() must agree with whether a structure is expected. Only accepted hits go on to the
        // exact comparison of dg, tm and drawing.
        ASSERT_EQ(got.ok(), c.expected != nullptr);
        if (!c.expected) continue;
        EXPECT_EQ(got->dg, c.expected->dg);
        EXPECT_EQ(got->tm, c.expected->tm);
        EXPECT_EQ(got->drawing, c.expected->drawing);
    }
}

}  // namespace
}  // namespace vantrel
