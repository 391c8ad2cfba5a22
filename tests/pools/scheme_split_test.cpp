/*
 * Tests the pool-splitting pipeline on primer schemes read from fixture files. Primers are read,
 * grouped into amplicons and checked for overlaps, and then the amplicon pairs are screened by
 * score or by duplex free energy before the amplicons are split into pools. Two helpers build a
 * Scheme from a fixture and flatten screened pairs into sorted tuples, so results reached by
 * different routes compare exactly. The tests check four things: the duplex screen against a
 * direct recomputation, that both the check and the screen refuse meaningless options, that
 * SplitScheme matches doing screen, split and summary by hand and reuses an earlier screen, and
 * the summary text.
 */
#include "core/pools/scheme_split.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "core/common/error_codes.hpp"
#include "core/primers/read_primers.hpp"
#include "core/thermo/duplex.hpp"

namespace vantrel {
namespace {

// Uses $VANTREL_FIXTURES when it is set, and otherwise the relative "tests/fixtures", which is
// resolved against the working directory.
std::string Fixture(const std::string& name) {
    const char* dir = std::getenv("VANTREL_FIXTURES");
    return std::string(dir != nullptr ? dir : "tests/fixtures") + "/" + name;
}

struct Scheme {
    PrimerList primers;
    AmpliconSet set;
    AmpliconOverlaps overlaps;
};

// A failed read is recorded by EXPECT_TRUE without aborting, so the Scheme is still built from an
// empty primer list and the test goes on to fail in its own checks.
Scheme ReadScheme(const std::string& name, PrimerFileFormat format) {
    Scheme s;
    auto primers = ReadPrimers(Fixture(name), format);
    EXPECT_TRUE(primers.ok());
    if (primers.ok()) s.primers = *primers;
    s.set = GroupAmplicons(s.primers);
    s.overlaps = FindAmpliconOverlaps(s.primers, s.set, false);
    return s;
}

// (amplicon, amplicon, value) of every primer pair, the smaller amplicon first, sorted.
using PairValues = std::vector<std::tuple<int, int, int>>;

// Each pair can be reached from both of its amplicons, so keeping only links to a higher-numbered
// amplicon lists every pair once with the smaller amplicon first. For example, links 0→2 and 2→0
// become one tuple (0, 2, value). Sorting makes the result independent of link order.
PairValues ValuesOf(const AmpliconPairs& pairs) {
    PairValues out;
    for (int a = 0; a < pairs.amplicons(); ++a)
        for (std::uint32_t link : pairs.Links(a))
            if (AmpliconPairs::LinkAmplicon(link) > a)
                out.emplace_back(a, AmpliconPairs::LinkAmplicon(link),
                                 pairs.LevelValue(AmpliconPairs::LinkLevel(link)));
    std::sort(out.begin(), out.end());
    return out;
}

// Recomputes the duplex free energy of every primer pair that spans two amplicons and expects the
// threaded screen to keep exactly the pairs at or below each threshold, each with its value
// binned.
TEST(PairsByDuplexDeltaG, AreEachPairsCompleteEstimateAtMostTheThreshold) {
    const Scheme s = ReadScheme("pools/ncov_v3_20.tsv", PrimerFileFormat::Tsv);
    // These conditions are copied field by field into the screen's options below, so both routes
    // compute under the same salt, strand and temperature settings.
    DuplexConditions conditions;
    conditions.naMolar = 0.05;
    conditions.mgMillimolar = 1.5;
    conditions.dntpMillimolar = 0.2;
    conditions.ctMicromolar = 0.25;
    conditions.tempCelsius = 60.0;
    // Every pair of different amplicons by the programme itself.
    std::vector<std::tuple<int, int, double>> every;
    const int n = s.primers.count();
    for (int i = 0; i < n; ++i) {
        for (int j = i + 1; j < n; ++j) {
            const auto a = s.set.ampliconOf[static_cast<std::size_t>(i)];
            const auto b = s.set.ampliconOf[static_cast<std::size_t>(j)];
            // Primers of the same amplicon are never screened against each other.
            if (a == b) continue;
            auto d = ComputeDuplex(s.primers.sequences[static_cast<std::size_t>(i)],
                                   s.primers.sequences[static_cast<std::size_t>(j)],
                                   DuplexMode::Any, conditions);
            ASSERT_TRUE(d.ok());
            // Pairs for which ComputeDuplex reports no free energy are left out of the expected
            // set.
            if (d->dg) every.emplace_back(std::min(a, b), std::max(a, b), *d->dg);
        }
    }
    std::vector<double> dgs;
    for (const auto& e : every) dgs.push_back(std::get<2>(e));
    std::sort(dgs.begin(), dgs.end());
    // More than 20 values guarantees that the quarter index picks an interior value rather than an
    // end.
    ASSERT_GT(dgs.size(), 20u);
    // The default, a threshold that is some pair's exact value (it counts),
    // and one below every pair.
    for (const double threshold : {DefaultPairThreshold(PairMeasure::DuplexDeltaG),
                                   dgs[dgs.size() / 4], dgs.front() - 0.5}) {
        SCOPED_TRACE(threshold);
        PairScreenOptions options;
        options.measure = PairMeasure::DuplexDeltaG;
        options.threshold = threshold;
        options.naMolar = conditions.naMolar;
        options.mgMillimolar = conditions.mgMillimolar;
        options.dntpMillimolar = conditions.dntpMillimolar;
        options.ctMicromolar = conditions.ctMicromolar;
        options.celsius = conditions.tempCelsius;
        options.threads = 3;
        auto pairs = ScreenAmpliconPairs(s.primers, s.set, options);
        ASSERT_TRUE(pairs.ok()) << pairs.error().Text();
        PairValues expected;
        for (const auto& [a, b, dg] : every)
            if (dg <= threshold) expected.emplace_back(a, b, static_cast<int>(std::floor(dg)));
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(ValuesOf(*pairs), expected);
        EXPECT_EQ(pairs->measure(), PairMeasure::DuplexDeltaG);
    }
}

// Under the duplex measure, a threshold of -infinity is refused on Threshold, zero sodium on Salt,
// and a zero or NaN strand concentration on Ct. NaN is a case of its own, separate from zero.
TEST(PairsByDuplexDeltaG, RefuseAnyScoreAndConditionsWithoutMeaning) {
    struct Case {
        const char* name;
        double threshold;
        double naMolar;
        double ct;
        Setting refused;
    };
    const double any = -std::numeric_limits<double>::infinity();
    const Scheme s = ReadScheme("pools/ncov_v3_20.tsv", PrimerFileFormat::Tsv);
    for (const Case& c : {Case{"any score", any, 0.085, 1.0, Setting::Threshold},
                          Case{"no salt", -6, 0.0, 1.0, Setting::Salt},
                          Case{"no strands", -6, 0.085, 0.0, Setting::Ct},
                          Case{"NaN strands", -6, 0.085, std::nan(""), Setting::Ct}}) {
        SCOPED_TRACE(c.name);
        PairScreenOptions options;
        options.measure = PairMeasure::DuplexDeltaG;
        options.threshold = c.threshold;
        options.naMolar = c.naMolar;
        options.ctMicromolar = c.ct;
        const auto checked = CheckPairScreen(options);
        ASSERT_FALSE(checked.ok());
        EXPECT_EQ(checked.error().setting, c.refused);
        // The screen itself refuses them too, naming the setting.
        auto pairs = ScreenAmpliconPairs(s.primers, s.set, options);
        ASSERT_FALSE(pairs.ok());
        // The screen must report the same error code as CheckPairScreen and must name the refused
        // setting's flag in its message.
        EXPECT_EQ(pairs.error().code, checked.error().error.code);
        EXPECT_NE(pairs.error().message.find(SettingFlag(c.refused)), std::string::npos);
        // Any score is a score's threshold.
        options.measure = PairMeasure::Score;
        EXPECT_TRUE(CheckPairScreen(options).ok());
    }
}

// On a degenerate fixture, reading the degenerate codes in WorstCase mode must give strictly more
// interacting primer pairs than the default options.
TEST(PairScreen, WorstCaseDegenerateCodesPairAsTheScreensReadThem) {
    const Scheme s = ReadScheme("degenerate/universal_16s.txt", PrimerFileFormat::List);
    PairScreenOptions options;
    auto off = ScreenAmpliconPairs(s.primers, s.set, options);
    options.degenerate = DegenerateMode::WorstCase;
    auto worst = ScreenAmpliconPairs(s.primers, s.set, options);
    ASSERT_TRUE(off.ok() && worst.ok());
    EXPECT_GT(worst->primerPairs(), off->primerPairs());
}

// Each test gets its own copy of the BED scheme. Request asks for 4 pools, 2000 iterations and 2
// threads for both the search and the screen.
class SplitSchemeTest : public ::testing::Test {
  protected:
    Scheme s_ = ReadScheme("pools/wnv_400.bed", PrimerFileFormat::Bed);
    SchemeSplitRequest Request() const {
        SchemeSplitRequest r;
        r.search.pools = 4;
        r.search.iterations = 2000;
        r.search.threads = 2;
        r.screen.pairs.threads = 2;
        return r;
    }
};

// The tails must be applied to a copy only, leaving the caller's sequences unchanged. The screen
// must equal a hand-made screen of a tailed copy, and the pools must equal SplitIntoPools and
// SummarizePools run with the same settings.
TEST_F(SplitSchemeTest, ScreensWithTheTailsOnACopyAndSplitsAsTheSearchDoes) {
    SchemeSplitRequest request = Request();
    request.screen.tails = {"GTCTCGTGGGCTCGG", "TCGTCGGCAGCGTC"};
    const PrimerList before = s_.primers;
    auto split = SplitScheme(s_.primers, s_.set, s_.overlaps, request);
    ASSERT_TRUE(split.ok()) << split.error().Text();
    EXPECT_EQ(s_.primers.sequences, before.sequences);

    // Adding the tails to a copy reproduces what SplitScheme is expected to screen.
    PrimerList tailed = s_.primers;
    AddTails(tailed, request.screen.tails);
    auto pairs = ScreenAmpliconPairs(tailed, s_.set, request.screen.pairs);
    ASSERT_TRUE(pairs.ok());
    EXPECT_EQ(ValuesOf(*split->screened.pairs), ValuesOf(*pairs));
    // Equality of poolOf relies on the search giving the same split for the same inputs and
    // settings.
    auto alone = SplitIntoPools(s_.set, *pairs, s_.overlaps.pairs, request.search);
    ASSERT_TRUE(alone.ok());
    EXPECT_EQ(split->split.poolOf, alone->poolOf);
    EXPECT_EQ(split->pools.size(), 4u);
    const auto summaries = SummarizePools(s_.set, *pairs, alone->poolOf, 4);
    for (std::size_t p = 0; p < summaries.size(); ++p) {
        EXPECT_EQ(split->pools[p].amplicons, summaries[p].amplicons);
        EXPECT_EQ(split->pools[p].pairsAtWorst, summaries[p].pairsAtWorst);
    }
}

// The screened event fires on every call, including when a screen is reused, so three calls count
// 3 even though only two screens run.
TEST_F(SplitSchemeTest, ScreensAgainOnlyWhenTheScreenChanged) {
    SchemeSplitRequest request = Request();
    int screens = 0;
    SchemeSplitEvents events;
    events.screened = [&](const std::shared_ptr<const AmpliconPairs>& pairs) {
        EXPECT_NE(pairs, nullptr);
        ++screens;
    };
    auto first = SplitScheme(s_.primers, s_.set, s_.overlaps, request, events);
    ASSERT_TRUE(first.ok());
    // Passing the earlier result back lets SplitScheme reuse it when the screen settings are
    // unchanged.
    request.earlier = first->screened;
    request.search.seed = 9;  // the search's own settings keep the pairs
    auto again = SplitScheme(s_.primers, s_.set, s_.overlaps, request, events);
    ASSERT_TRUE(again.ok());
    // Comparing the shared_ptrs compares addresses, so this asserts that the very same pair set is
    // reused and not merely an equal copy.
    EXPECT_EQ(again->screened.pairs, first->screened.pairs);
    request.screen.pairs.threshold = 5;
    auto other = SplitScheme(s_.primers, s_.set, s_.overlaps, request, events);
    ASSERT_TRUE(other.ok());
    EXPECT_NE(other->screened.pairs, first->screened.pairs);
    // A threshold of 5 gives a new pair set with fewer primer pairs than the default threshold
    // gave.
    EXPECT_LT(other->screened.pairs->primerPairs(), first->screened.pairs->primerPairs());
    EXPECT_EQ(screens, 3);  // heard every time, screened twice
}

// A token that is already stopped ends SplitScheme during the pair screen with kPairScreenStopped,
// before any split is made.
TEST_F(SplitSchemeTest, AStopBeforeTheSplitEndsItWithoutOne) {
    std::stop_source stop;
    stop.request_stop();
    auto split = SplitScheme(s_.primers, s_.set, s_.overlaps, Request(), {}, stop.get_token());
    ASSERT_FALSE(split.ok());
    EXPECT_EQ(split.error().code, kPairScreenStopped);
    EXPECT_EQ(split.error().message, "the screen of the primer pairs was stopped");
}

// Builds a SchemeSplit by hand with 3 amplicons and one pair of amplicons 0 and 1 at level 1. The
// score counts up from base 5, so level 1 reads 6; the free energy counts down from -7, so level 1
// reads -8. A worst level of -1 prints as "no interacting pair", and the objective's counts print
// highest level first.
TEST(SchemeSplitSummary, NamesEachPoolsWorstLevelInTheMeasuresWords) {
    struct Case {
        PairMeasure measure;
        int base;
        const char* text;
    };
    // Two amplicons in one pool with a pair at level 1, one alone.
    for (const Case& c :
         {Case{PairMeasure::Score, 5,
               "pool 1: 2 amplicons, 4 primers, worst score 6, 1 pair at it\n"
               "pool 2: 1 amplicons, 2 primers, no interacting pair\n"
               "worst score 6: 1 pair, 5: 0 pairs; 120 moves in 0.5 s\n"},
          Case{PairMeasure::DuplexDeltaG, -7,
               "pool 1: 2 amplicons, 4 primers, lowest duplex dG bin -8, 1 pair at it\n"
               "pool 2: 1 amplicons, 2 primers, no interacting pair\n"
               "lowest duplex dG bin (kcal/mol) -8: 1 pair, -7: 0 pairs; 120 moves in 0.5 s\n"}}) {
        SchemeSplit split;
        // The value of level 0; the free energies' levels count down from it.
        split.screened.pairs = std::make_shared<const AmpliconPairs>(AmpliconPairs::FromEntries(
            3, std::vector<AmpliconPairs::Entry>{{0, 1, 1}}, 2, c.measure, c.base));
        split.split.poolOf = {0, 0, 1};
        split.split.objective = {0, {0, 1}};
        split.split.iterations = 120;
        split.split.seconds = 0.5;
        split.pools = {{2, 4, 1, 1}, {1, 2, -1, 0}};
        EXPECT_EQ(SchemeSplitSummary(split), c.text);
    }
}

}  // namespace
}  // namespace vantrel
