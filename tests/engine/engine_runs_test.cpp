// The fast engine inside a run: threads and stop requests change how the
// work is shared, never the report.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <thread>

#include "core/screens/engine.hpp"
#include "core/screens/report_lines.hpp"
#include "core/screens/runs.hpp"
#include "core/shards/shard_plan.hpp"
#include "random_panels.hpp"
#include "tests/support/hits.hpp"

namespace vantrel {
namespace {

using test::PassCollector;

// Turns hits into report text with C-locale numbers, so runs can be compared as the report would
// show them.
std::string Render(const std::vector<Hit>& hits, const PrimerList& panel) {
    std::string text;
    for (const Hit& h : hits) WriteBlock(text, h, panel, CLocaleFormatter{});
    return text;
}

struct RunResult {
    RunSummary summary;
    std::vector<Hit> hits;
};

// With the defaults there is no stop, no per-pass hook and no pass range, which means the whole
// run. afterPass is handed to the collector's hook.
RunResult DimerRun(const PrimerList& panel, Engine engine, unsigned threads, double threshold,
                   std::stop_token stop = {}, std::function<void(int)> afterPass = {},
                   std::optional<PassRange> passes = {}) {
    TextConditions box;
    ThermoConditions held;
    PassCollector sink;
    sink.afterPass = std::move(afterPass);
    RunOptions options;
    options.threshold = threshold;
    options.engine = engine;
    options.threads = threads;
    options.passes = passes;
    auto summary = RunDimerScreen(panel, options, box, held, sink, stop);
    EXPECT_TRUE(summary.ok());
    // A failed run yields a default summary so callers can still read its fields after the
    // expectation has failed.
    return RunResult{summary.ok() ? *summary : RunSummary{}, std::move(sink.hits)};
}

// The pair a hit belongs to, as the run enumerates it.
std::pair<int, int> PairOf(const Hit& h) {
    // Orders the two indices, so a hit on (3, 1) and one on (1, 3) map to the same pair (1, 3).
    return {std::min(h.first, h.second), std::max(h.first, h.second)};
}

// `part` is the report of `full` up to some pair: no hit changed, none of the
// last pair's hits missing.
::testing::AssertionResult EndsAtAPairBoundary(const std::vector<Hit>& part,
                                               const std::vector<Hit>& full) {
    // Every hit of part must equal the hit at the same place in full.
    if (part.size() > full.size() || !std::equal(part.begin(), part.end(), full.begin()))
        return ::testing::AssertionFailure() << "not a prefix of the full run";
    // If the hit that follows part in full still belongs to part's last pair, the cut fell inside
    // that pair. An empty part, or one as long as full, passes this check.
    if (!part.empty() && part.size() < full.size() &&
        PairOf(full[part.size()]) == PairOf(part.back()))
        return ::testing::AssertionFailure() << "ends inside the hits of one pair";
    return ::testing::AssertionSuccess();
}

// A fixed seed gives every test the same panel: 300 primers of 15 to 35 bases, 8 of them long.
PrimerList MixedPanel() {
    testing::PanelShape shape;
    shape.primers = 300;  // more partners than one kernel block
    shape.shortest = 15;
    shape.longest = 35;
    shape.longOnes = 8;
    return testing::RandomPanel(4242, shape);
}

// The single-thread reference report is the baseline; the size check keeps it from being trivially
// empty.
TEST(FastEngineRun, ThreadsGiveTheReferenceReport) {
    const PrimerList panel = MixedPanel();
    const std::string expected = Render(DimerRun(panel, Engine::Reference, 1, 3.0).hits, panel);
    ASSERT_GT(expected.size(), 10'000u);
    for (const unsigned threads : {1u, 2u, 5u}) {
        EXPECT_TRUE(Render(DimerRun(panel, Engine::Fast, threads, 3.0).hits, panel) == expected)
            << threads << " threads";
    }
}

// At -2.0 the pair (0, 0) has hits, which the assertion below confirms. Only that pair's hits are
// collected from the full run to compare with the stopped ones.
TEST(FastEngineRun, StopBeforeTheRunKeepsOnlyTheFirstPair) {
    // A stop seen inside an outer pass ends it after the pair under way; the
    // first pair is always compared.
    const PrimerList panel = MixedPanel();
    const RunResult full = DimerRun(panel, Engine::Fast, 1, -2.0);
    std::vector<Hit> firstPair;
    for (const Hit& h : full.hits)
        if (PairOf(h) == std::pair{0, 0}) firstPair.push_back(h);
    ASSERT_FALSE(firstPair.empty());

    // The stop is requested before each run starts, for both engines and for 1 and 3 threads; one
    // pass and exactly the first pair's hits must result.
    for (const Engine engine : {Engine::Reference, Engine::Fast}) {
        for (const unsigned threads : {1u, 3u}) {
            std::stop_source stop;
            stop.request_stop();
            const RunResult part = DimerRun(panel, engine, threads, -2.0, stop.get_token());
            EXPECT_TRUE(part.summary.stopped);
            EXPECT_EQ(part.summary.passes, 1);
            EXPECT_TRUE(part.hits == firstPair) << threads << " threads";
        }
    }
}

// The stop arrives from a second thread started when the hook sees pass atPass, so where the run
// actually ends varies. The check is therefore a prefix that ends at a pair boundary.
TEST(FastEngineRun, StopFromAnotherThreadGivesAPrefixOfTheReport) {
    const PrimerList panel = MixedPanel();
    const RunResult full = DimerRun(panel, Engine::Fast, 1, 1.0);
    for (const int atPass : {1, 7, 150}) {
        for (const unsigned threads : {1u, 2u, 4u}) {
            std::stop_source stop;
            std::jthread canceller;
            const RunResult part =
                DimerRun(panel, Engine::Fast, threads, 1.0, stop.get_token(), [&](int pass) {
                    if (pass == atPass) canceller = std::jthread([&stop] { stop.request_stop(); });
                });
            // Assigning an empty jthread joins the canceller before the result is checked; when
            // atPass is never reached it is already empty.
            canceller = {};
            // The stop is only requested once pass atPass has been seen, so at least that many
            // passes ran.
            EXPECT_GE(part.summary.passes, atPass);
            EXPECT_TRUE(EndsAtAPairBoundary(part.hits, full.hits))
                << "pass " << atPass << ", " << threads << " threads";
        }
    }
}

// Only the fast engine is listed. The whole dimer and hairpin runs are the baselines the
// concatenated shards must match.
TEST(ShardedRun, ShardsInOrderGiveTheWholeRun) {
    // The passes of each shard run alone, the hits and counts of the shards
    // one after the other are those of one run: no pair lost or repeated,
    // whatever the threads, also with empty shards.
    const PrimerList panel = MixedPanel();
    const int n = panel.count();
    for (const Engine engine : {Engine::Fast}) {
        const RunResult whole = DimerRun(panel, engine, 1, 2.0);
        TextConditions box;
        ThermoConditions held;
        PassCollector hairpins;
        RunOptions hairpinOptions;
        hairpinOptions.threshold = 2.0;
        hairpinOptions.engine = engine;
        const auto hairpinWhole = RunHairpinScreen(panel, hairpinOptions, box, held, hairpins);
        ASSERT_TRUE(hairpinWhole.ok());
        // n + 5 shards exceed the number of primers, so some shards must be empty.
        for (const int count : {1, 2, 3, 7, n + 5}) {
            for (const unsigned threads : {1u, 3u}) {
                SCOPED_TRACE(::testing::Message() << count << " shards, " << threads << " threads");
                std::vector<Hit> dimers;
                std::vector<Hit> folds;
                std::int64_t comparisons = 0;
                std::int64_t hits = 0;
                std::int64_t folded = 0;
                // Shards are numbered from 1 to count and run in that order, with each shard's
                // hits appended to the previous ones.
                for (int i = 1; i <= count; ++i) {
                    const RunResult part = DimerRun(panel, engine, threads, 2.0, {}, {},
                                                    DimerShardPasses(n, {i, count}));
                    dimers.insert(dimers.end(), part.hits.begin(), part.hits.end());
                    comparisons += part.summary.comparisons;
                    hits += part.summary.hits;

                    PassCollector sink;
                    RunOptions options = hairpinOptions;
                    options.passes = HairpinShardPasses(n, {i, count});
                    const auto summary = RunHairpinScreen(panel, options, box, held, sink);
                    ASSERT_TRUE(summary.ok());
                    folds.insert(folds.end(), sink.hits.begin(), sink.hits.end());
                    folded += summary->comparisons;
                }
                EXPECT_TRUE(dimers == whole.hits);
                EXPECT_EQ(comparisons, whole.summary.comparisons);
                EXPECT_EQ(hits, whole.summary.hits);
                EXPECT_TRUE(folds == hairpins.hits);
                EXPECT_EQ(folded, n);
            }
        }
    }
}

// Works at the level of one scanner row: the stop is requested before any scan, and the return
// value tells where the row ended.
TEST(FastEngineScanner, StopEndsTheRowBeforeTheNextPairWithHits) {
    // The first pair is always compared; a stop already requested then ends
    // the row before any later pair adds a hit, and the scan says where.
    const PrimerList panel = MixedPanel();
    const int n = panel.count();
    for (const double threshold : {-1.0, 6.0}) {
        const auto scanner = MakeDimerScanner(Engine::Fast, panel, threshold);
        std::stop_source stop;
        stop.request_stop();
        for (const int row : {0, 100, 290, n - 1}) {
            std::vector<Hit> all;
            // An unstopped scan reaches n, and its hits are the reference for the row.
            ASSERT_EQ(scanner->ScanRow(row, all, {}), n);
            // The first partner after the row with a hit, found from the full scan's hit order; it
            // stays n when no later partner has a hit.
            int nextWithHits = n;
            for (const Hit& h : all)
                if (PairOf(h).second > row) {
                    nextWithHits = PairOf(h).second;
                    break;
                }
            std::vector<Hit> part;
            // The stopped scan must end past the row itself but no later than that partner, so no
            // later pair's hit can have been added.
            const int next = scanner->ScanRow(row, part, stop.get_token());
            EXPECT_GT(next, row);
            EXPECT_LE(next, nextWithHits) << "row " << row << " threshold " << threshold;
            std::vector<Hit> firstPair;
            // Hits whose larger index is the row are the first pair's, the only ones the stopped
            // scan should keep.
            for (const Hit& h : all)
                if (PairOf(h).second == row) firstPair.push_back(h);
            EXPECT_TRUE(part == firstPair) << "row " << row << " threshold " << threshold;
        }
    }
}

// Keeps where each pass and each piece of a pass ended.
class PieceCollector final : public ScreenSink {
  public:
    std::vector<Hit> hits;
    // Each sink call is recorded in order, so the test can check how a pass was split into pieces.
    std::vector<std::pair<int, bool>> calls;  // run index, whether it ended the pass

    Status OnPass(int runIndex, std::span<const Hit> pass) override {
        hits.insert(hits.end(), pass.begin(), pass.end());
        calls.emplace_back(runIndex, true);
        return Ok{};
    }
    // The piece is copied and left as given; calls records false for a piece and true for a pass's
    // end.
    Status TakePiece(int runIndex, std::vector<Hit>& piece) override {
        hits.insert(hits.end(), piece.begin(), piece.end());
        calls.emplace_back(runIndex, false);
        return Ok{};
    }
};

TEST(PassesInPieces, AHitRichPassReachesTheSinkInPiecesInReportOrder) {
    // One 1500-base primer at any score: its pass with itself holds every
    // alignment, some megabytes, and a short partner follows.
    std::string longest;
    // Builds a deterministic 1500-base primer; for example, i = 0 gives A, i = 1 gives 7 % 4 = 3,
    // T, and i = 5 gives 36 % 4 = 0, A.
    for (std::size_t i = 0; i < 1500; ++i) longest += "ACGT"[(i * 7 + i / 5) % 4];
    const PrimerList panel{{"long", "short"}, {longest, "ACGTACGTAC"}, ""};
    // The first engine and thread combination's report becomes the expected text for every other
    // combination of the same screen kind.
    for (const ScreenKind kind : {ScreenKind::Dimer, ScreenKind::Hairpin}) {
        std::string expected;
        for (const Engine engine : {Engine::Reference, Engine::Fast}) {
            for (const unsigned threads : {1u, 2u}) {
                SCOPED_TRACE(::testing::Message()
                             << ScreenName(kind) << ", engine " << static_cast<int>(engine) << ", "
                             << threads << " threads");
                RunOptions options;
                // A threshold of -1e6 lets every alignment through, which makes the first pass
                // large enough to be split into pieces.
                options.threshold = -1e6;
                options.engine = engine;
                options.threads = threads;
                options.oversubscribe = true;
                TextConditions box;
                ThermoConditions held;
                PieceCollector sink;
                const auto summary = RunScreen(kind, panel, options, box, held, sink);
                ASSERT_TRUE(summary.ok());
                EXPECT_EQ(summary->hits, static_cast<std::int64_t>(sink.hits.size()));
                // Pass 1 comes in several pieces and ends once; pass 2 follows.
                ASSERT_GE(sink.calls.size(), 4u);
                EXPECT_EQ(sink.calls.back(), std::make_pair(2, true));
                EXPECT_EQ(sink.calls[sink.calls.size() - 2], std::make_pair(1, true));
                // Every call but the last two must be a piece of pass 1.
                for (std::size_t c = 0; c + 2 < sink.calls.size(); ++c)
                    EXPECT_EQ(sink.calls[c], std::make_pair(1, false));
                const std::string text = Render(sink.hits, panel);
                if (expected.empty()) expected = text;
                EXPECT_TRUE(text == expected) << "the report differs";
            }
        }
        // And the same alignments as the passes taken whole, in the same order.
        std::vector<Hit> all;
        // Only the scanner that matches the kind is built; the other stays null and the loop picks
        // the one that exists.
        const auto scanner =
            kind == ScreenKind::Dimer ? MakeDimerScanner(Engine::Fast, panel, -1e6) : nullptr;
        const auto folds =
            kind == ScreenKind::Hairpin ? MakeFoldScanner(Engine::Fast, panel, -1e6) : nullptr;
        for (int i = 0; i < panel.count(); ++i) {
            if (scanner) {
                ASSERT_EQ(scanner->ScanRow(i, all, {}), panel.count());
            } else {
                folds->ScanPrimer(i, all);
            }
        }
        RunOptions options;
        options.threshold = -1e6;
        options.threads = 2;
        TextConditions box;
        ThermoConditions held;
        PieceCollector sink;
        // This run uses the default engine with 2 threads; its hits must match the whole-pass
        // scans in count and order.
        ASSERT_TRUE(RunScreen(kind, panel, options, box, held, sink).ok());
        ASSERT_EQ(sink.hits.size(), all.size());
        for (std::size_t h = 0; h < all.size(); ++h) {
            const Hit& a = all[h];
            const Hit& b = sink.hits[h];
            // Every field that Describe prints is compared here except matches.
            ASSERT_TRUE(a.kind == b.kind && a.first == b.first && a.second == b.second &&
                        a.offset == b.offset && a.score == b.score && a.marker == b.marker &&
                        a.paired == b.paired)
                << "hit " << h;
        }
    }
}

}  // namespace
}  // namespace vantrel
