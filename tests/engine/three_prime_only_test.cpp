// Runs that keep only the hits a polymerase can extend: the full run's hits
// with a paired 3'-terminal base, in the same order, for both screens.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <limits>

#include "core/analysis/hit_table.hpp"
#include "core/output/output_sinks.hpp"
#include "core/screens/runs.hpp"
#include "random_panels.hpp"

namespace vantrel {
namespace {

// Runs one screen with default text and thermodynamic conditions. A failed run is flagged and
// yields no hits. A good run must report in its summary as many hits as it returns, so the
// equality checks later also cover the count.
std::vector<Hit> Screen(bool dimer, const PrimerList& panel, RunOptions options) {
    TextConditions box;
    ThermoConditions held;
    auto run =
        CollectHits(dimer ? ScreenKind::Dimer : ScreenKind::Hairpin, panel, options, box, held);
    EXPECT_TRUE(run.ok());
    if (!run.ok()) return {};
    EXPECT_EQ(run->summary.hits, static_cast<std::int64_t>(run->hits.size()));
    return std::move(run->hits);
}

// Six panels of 30 primers (seeds 901 to 906) are each screened as dimer and hairpin, at three
// thresholds, on one or two threads. The three-prime-only run must equal the full run with every
// hit that fails TouchesThreePrimeEnd erased.
TEST(ThreePrimeOnly, KeepsExactlyTheFlaggedHitsInOrder) {
    testing::PanelShape shape;
    shape.primers = 30;
    std::size_t kept = 0;
    std::size_t dropped = 0;
    for (std::uint32_t seed = 1; seed <= 6; ++seed) {
        const PrimerList panel = testing::RandomPanel(900 + seed, shape);
        for (const bool dimer : {true, false}) {
            for (const double threshold : {-2.0, 3.0, 6.0}) {
                for (const unsigned threads : {1u, 2u}) {
                    SCOPED_TRACE(fmt::format("seed {} {} threshold {} threads {}", seed,
                                             dimer ? "dimer" : "hairpin", threshold, threads));
                    RunOptions options;
                    options.threshold = threshold;
                    options.threads = threads;
                    std::vector<Hit> expected = Screen(dimer, panel, options);
                    const std::size_t all = expected.size();
                    // erase_if keeps the remaining hits in their order, so the comparison below
                    // also checks the order.
                    std::erase_if(expected,
                                  [&](const Hit& h) { return !TouchesThreePrimeEnd(h, panel); });
                    // Only this flag changes between the two runs; the threshold and thread count
                    // stay as set above.
                    options.threePrimeOnly = true;
                    EXPECT_TRUE(Screen(dimer, panel, options) == expected);
                    kept += expected.size();
                    dropped += all - expected.size();
                }
            }
        }
    }
    // Both totals must be large, so a filter that keeps everything or drops everything cannot
    // pass.
    EXPECT_GT(kept, 100u);
    EXPECT_GT(dropped, 100u);
}

TEST(PositionFilters, KeepExactlyThePassingHitsInOrder) {
    testing::PanelShape shape;
    shape.primers = 24;
    std::size_t kept = 0;
    std::size_t dropped = 0;
    for (std::uint32_t seed = 1; seed <= 4; ++seed) {
        PrimerList panel = testing::RandomPanel(700 + seed, shape);
        // The first six bases of every other primer taken for a tail.
        panel.tailLengths.assign(panel.sequences.size(), 0);
        // Even indices 0, 2, 4 and so on get a six-base tail; odd indices keep zero.
        for (std::size_t i = 0; i < panel.tailLengths.size(); i += 2) panel.tailLengths[i] = 6;
        for (const bool dimer : {true, false}) {
            RunOptions options;
            options.threshold = dimer ? 2.0 : -2.0;
            // One unfiltered run per screen serves all four filter settings below, since only
            // options.positions changes between them.
            const std::vector<Hit> all = Screen(dimer, panel, options);
            const struct {
                bool hide;
                int within;
            } filters[] = {{true, 0}, {false, 1}, {false, 3}, {true, 5}};
            for (const auto& f : filters) {
                SCOPED_TRACE(fmt::format("seed {} {} hide {} within {}", seed,
                                         dimer ? "dimer" : "hairpin", f.hide, f.within));
                options.positions.hideTailOnly = f.hide;
                options.positions.threePrimeWithin = f.within;
                std::vector<Hit> expected = all;
                std::erase_if(expected, [&](const Hit& h) {
                    return !PassesPositionFilters(options.positions, h, panel);
                });
                EXPECT_TRUE(Screen(dimer, panel, options) == expected);
                kept += expected.size();
                dropped += all.size() - expected.size();
            }
            // Within one base is the 3'-terminal base: what --three-prime-only keeps.
            options.positions = {};
            // positions is reset first so the last filter of the loop does not carry over. The
            // same reset before threePrimeOnly leaves that flag as the only difference between the
            // two runs.
            options.positions.threePrimeWithin = 1;
            const std::vector<Hit> withinOne = Screen(dimer, panel, options);
            options.positions = {};
            options.threePrimeOnly = true;
            EXPECT_TRUE(Screen(dimer, panel, options) == withinOne);
        }
    }
    EXPECT_GT(kept, 100u);
    EXPECT_GT(dropped, 100u);
}

// A threshold of minus infinity lets every score through, so maxDeltaG is the only cut. The
// expected list is the cut run filtered by TouchesThreePrimeEnd, so the flag must act only on what
// survives the cut-off.
TEST(ThreePrimeOnly, AppliesAfterTheCutOffs) {
    testing::PanelShape shape;
    shape.primers = 20;
    const PrimerList panel = testing::RandomPanel(4, shape);
    RunOptions options;
    options.threshold = -std::numeric_limits<double>::infinity();
    options.cutOffs.maxDeltaG = -5.0;
    std::vector<Hit> expected = Screen(true, panel, options);
    std::erase_if(expected, [&](const Hit& h) { return !TouchesThreePrimeEnd(h, panel); });
    // If the cut run kept no hit at a 3' end, both sides would be empty and the comparison would
    // prove nothing.
    ASSERT_FALSE(expected.empty());
    options.threePrimeOnly = true;
    EXPECT_TRUE(Screen(true, panel, options) == expected);
}

}  // namespace
}  // namespace vantrel
