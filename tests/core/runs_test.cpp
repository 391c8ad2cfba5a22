/*
 * Runs the dimer and hairpin screens with a test PassCollector sink that records each pass number
 * and every hit it receives. The tests check the comparison and pass counts, the order in which
 * pairs are compared and the role of S in equal-length pairs. They also check that the text in a
 * TextConditions box is normalised or corrected during the run and copied into hits, while a
 * ThermoConditions receives the numbers. Further tests check that a stop request ends the run
 * after the pass under way, that the thread count leaves the report unchanged and that a sink
 * error ends the run with its code.
 */
#include "core/screens/runs.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "core/screens/report_lines.hpp"
#include "tests/support/hits.hpp"

namespace vantrel {
namespace {

using Collector = test::PassCollector;

PrimerList ThreePrimers() {
    return PrimerList{{"a", "b", "c"}, {"GAATTC", "ACGTACGTAA", "TTACGTACGT"}, ""};
}

TEST(DimerRun, ComparesEachPairOnceInOrder) {
    TextConditions box;
    ThermoConditions held;
    Collector sink;
    RunOptions options;
    options.threshold = -100;
    options.threads = 1;
    const auto summary = RunDimerScreen(ThreePrimers(), options, box, held, sink);
    ASSERT_TRUE(summary.ok());
    // Three primers give three self-comparisons and three pairs, six in all, in one pass per
    // primer.
    EXPECT_EQ(summary->comparisons, 6);
    EXPECT_EQ(summary->passes, 3);
    EXPECT_FALSE(summary->stopped);
    EXPECT_EQ(sink.passes, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(summary->hits, static_cast<std::int64_t>(sink.hits.size()));

    // Consecutive hits of the same unordered pair collapse into one entry, so the list gives the
    // order in which pairs were compared.
    std::vector<std::pair<int, int>> pairs;
    for (const Hit& h : sink.hits) {
        const std::pair<int, int> p{std::min(h.first, h.second), std::max(h.first, h.second)};
        if (pairs.empty() || pairs.back() != p) pairs.emplace_back(p);
    }
    EXPECT_EQ(pairs,
              (std::vector<std::pair<int, int>>{{0, 0}, {0, 1}, {0, 2}, {1, 1}, {1, 2}, {2, 2}}));
    // Equal lengths: S is the primer of the outer pass.
    const auto bc = std::find_if(sink.hits.begin(), sink.hits.end(),
                                 [](const Hit& h) { return h.first != h.second && h.first >= 1; });
    EXPECT_EQ(bc->first, 1);
    // The run writes the default temperature text back into the box and the default salt into the
    // held conditions.
    EXPECT_EQ(box.dgTemp, "37");
    EXPECT_EQ(sink.hits.front().dgTempText, "37");
    EXPECT_EQ(held.naMolarity, 0.085);
}

TEST(DimerRun, CountsComparisons) {
    EXPECT_EQ(DimerComparisonCount(0), 0);
    EXPECT_EQ(DimerComparisonCount(1), 1);
    EXPECT_EQ(DimerComparisonCount(3), 6);
    // The count is n(n+1)/2: 20000 times 20001, halved, is 200010000.
    EXPECT_EQ(DimerComparisonCount(20000), 200010000);
}

TEST(DimerRun, TemperatureTextIsNormalisedOrRefused) {
    // Numbers are rewritten to their shortest form, dropping spaces, trailing zeros and exponents,
    // such as "1e1" to "10".
    for (const auto& [typed, shown] : std::vector<std::pair<std::string, std::string>>{
             {"37.0", "37"}, {" 25.50 ", "25.5"}, {"1e1", "10"}, {"0.1", "0.1"}}) {
        TextConditions box;
        box.dgTemp = typed;
        ThermoConditions held;
        Collector sink;
        ASSERT_TRUE(RunDimerScreen(ThreePrimers(), {}, box, held, sink).ok());
        EXPECT_EQ(box.dgTemp, shown);
    }
    TextConditions box;
    box.dgTemp = "warm";
    ThermoConditions held;
    Collector sink;
    // Text that is not a number is refused before any pass, and the box keeps what was typed.
    const auto refused = RunDimerScreen(ThreePrimers(), {}, box, held, sink);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().code, kConditionNotANumber);
    EXPECT_NE(refused.error().message.find("\"warm\""), std::string::npos);
    EXPECT_TRUE(sink.passes.empty());
    EXPECT_EQ(box.dgTemp, "warm");
}

TEST(DimerRun, EditsDuringTheRunReachTheNextHits) {
    TextConditions box;
    ThermoConditions held;
    Collector sink;
    std::size_t firstPassHits = 0;
    // Edits made after the first pass reach the hits of the second pass onwards.
    sink.afterPass = [&](int pass) {
        if (pass != 1) return;
        firstPassHits = sink.hits.size();
        box.salt = "-1";  // corrected, with its messages, at the next hit
        box.dgTemp = "50";
    };
    RunOptions options;
    options.threshold = 2;
    options.threads = 1;
    ASSERT_TRUE(RunDimerScreen(ThreePrimers(), options, box, held, sink).ok());
    ASSERT_GT(firstPassHits, 0u);
    ASSERT_GT(sink.hits.size(), firstPassHits);
    EXPECT_EQ(sink.hits[firstPassHits - 1].dgTempText, "37");
    EXPECT_EQ(sink.hits[firstPassHits].dgTempText, "50");
    // The bad salt is corrected once, with one beep, and shown as 0.085.
    EXPECT_EQ(box.beeps, 1);
    EXPECT_EQ(box.salt, "0.085");
}

TEST(DimerRun, StopEndsAfterThePassUnderWayWithTheSameHits) {
    PrimerList many;
    // Forty primers of 12 to 18 bases, each a prefix of the same text followed by ACGT.
    for (int i = 0; i < 40; ++i) {
        many.names.push_back("p" + std::to_string(i));
        many.sequences.push_back(
            std::string("ACGTTGCAAGGCTT").substr(0, static_cast<std::size_t>(8 + i % 7)) + "ACGT");
    }
    RunOptions options;
    options.threshold = 1;
    options.threads = 1;
    TextConditions box;
    ThermoConditions held;
    Collector full;
    // The full run gives the hits against which each stopped run is compared as a prefix.
    ASSERT_TRUE(RunDimerScreen(many, options, box, held, full).ok());

    for (unsigned threads : {1u, 3u}) {
        std::stop_source stop;
        Collector part;
        part.afterPass = [&](int pass) {
            // A stop asked for during pass 5 still lets that pass finish and report, with one
            // thread or three.
            if (pass == 5) stop.request_stop();
        };
        options.threads = threads;
        const auto summary = RunDimerScreen(many, options, box, held, part, stop.get_token());
        ASSERT_TRUE(summary.ok());
        EXPECT_TRUE(summary->stopped);
        EXPECT_EQ(part.passes, (std::vector<int>{1, 2, 3, 4, 5})) << threads;
        ASSERT_LT(part.hits.size(), full.hits.size());
        EXPECT_TRUE(std::equal(part.hits.begin(), part.hits.end(), full.hits.begin()));
    }
}

TEST(DimerRun, ThreadsGiveTheSameReport) {
    PrimerList panel;
    std::uint32_t seed = 7;
    for (int i = 0; i < 120; ++i) {
        std::string s;
        const int length = 12 + i % 20;
        for (int k = 0; k < length; ++k) {
            // A linear congruential step; the top two bits of the seed pick one of the four bases,
            // and lengths run from 12 to 31.
            seed = seed * 1664525u + 1013904223u;
            s.push_back("ACGT"[seed >> 30]);
        }
        panel.names.push_back("p" + std::to_string(i));
        panel.sequences.push_back(s);
    }
    auto report = [&](unsigned threads) {
        TextConditions box;
        ThermoConditions held;
        Collector sink;
        RunOptions options;
        options.threshold = 4;
        options.threads = threads;
        EXPECT_TRUE(RunDimerScreen(panel, options, box, held, sink).ok());
        std::string text;
        for (const Hit& h : sink.hits) WriteBlock(text, h, panel, CLocaleFormatter{});
        return text;
    };
    const std::string one = report(1);
    EXPECT_GT(one.size(), 1000u);
    // Two or five threads must render exactly the same text as one thread.
    EXPECT_EQ(report(2), one);
    EXPECT_EQ(report(5), one);
}

TEST(DimerRun, SinkFailureEndsTheRun) {
    class Failing final : public ScreenSink {
      public:
        // Every pass fails with code 28, and the run must return that error whatever the thread
        // count.
        Status OnPass(int, std::span<const Hit>) override { return Error{28, "disk full"}; }
    } sink;
    TextConditions box;
    ThermoConditions held;
    for (unsigned threads : {1u, 2u}) {
        RunOptions options;
        options.threads = threads;
        const auto result = RunDimerScreen(ThreePrimers(), options, box, held, sink);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().code, 28);
    }
}

TEST(HairpinRun, ChecksConcentrationsOnceAndQuotesTheTemperatureAsTyped) {
    TextConditions box;
    box.salt = "0";
    ThermoConditions held;
    Collector sink;
    RunOptions options;
    options.threshold = 0;
    const PrimerList primers{{"x", "y"}, {"GCGCAAAAGCGCAAT", "short"}, ""};
    const auto summary = RunHairpinScreen(primers, options, box, held, sink);
    ASSERT_TRUE(summary.ok());
    // The hairpin screen makes one comparison per primer and one pass for each.
    EXPECT_EQ(summary->comparisons, 2);
    EXPECT_EQ(sink.passes, (std::vector<int>{1, 2}));
    EXPECT_GT(sink.hits.size(), 2u);
    // The zero salt is corrected once for the whole run, although there are several hits.
    EXPECT_EQ(box.beeps, 1);
    EXPECT_EQ(box.salt, "0.085");
    // Unlike the dimer screen, the hairpin screen keeps the temperature text "37.0" as given.
    EXPECT_EQ(box.dgTemp, "37.0");
    EXPECT_EQ(sink.hits.front().dgTempText, "37.0");
    EXPECT_EQ(held.naMolarity, 0.085);
}

}  // namespace
}  // namespace vantrel
