/*
 * Checks that a dimer run given one group value per primer returns exactly the ungrouped run's
 * hits between primers of equal value, in the same order, on both engines and at several thread
 * counts. It also checks that GroupedComparisonCount matches the summary's comparison count and
 * that a group list of the wrong length is refused.
 */
#include <gtest/gtest.h>

#include <random>

#include "core/output/output_sinks.hpp"
#include "core/screens/runs.hpp"
#include "random_panels.hpp"

namespace vantrel {
namespace {

// Hands the hits back through the out parameter and returns the summary. On failure the hits are
// left untouched and a default summary comes back.
RunSummary Screen(const PrimerList& primers, const RunOptions& options, std::vector<Hit>& hits) {
    TextConditions box;
    ThermoConditions held;
    auto run = CollectHits(ScreenKind::Dimer, primers, options, box, held);
    EXPECT_TRUE(run.ok());
    if (!run.ok()) return RunSummary{};
    hits = std::move(run->hits);
    return run->summary;
}

// The grouped screen must give exactly the full screen's hits between
// primers of one group, in the same order, whatever the engine and threads.
TEST(WithinGroups, EqualsTheFullScreenFiltered) {
    struct Case {
        std::uint32_t seed;
        int groups;  // values drawn from 0..groups-1
        Engine engine;
        unsigned threads;
    };
    // One group makes the grouped run equal the full run. Forty groups over 40 primers leave
    // mostly lone primers, which meet only themselves.
    for (const Case& c : std::vector<Case>{{1, 1, Engine::Fast, 1},
                                           {2, 2, Engine::Fast, 2},
                                           {3, 3, Engine::Reference, 1},
                                           {4, 5, Engine::Fast, 3},
                                           {5, 40, Engine::Fast, 2},
                                           {6, 2, Engine::Reference, 2}}) {
        SCOPED_TRACE(c.seed);
        testing::PanelShape shape;
        shape.primers = 40;
        const PrimerList primers = testing::RandomPanel(c.seed, shape);
        std::mt19937 random(c.seed);
        RunOptions options;
        options.threshold = 3;
        options.engine = c.engine;
        options.threads = c.threads;
        std::vector<Hit> full;
        Screen(primers, options, full);

        // Each value is a draw from 0..groups-1, times 7, minus 3, e.g. -3, 4, 11. Labels that are
        // negative or not consecutive must still group by equality alone.
        for (int i = 0; i < primers.count(); ++i)
            options.groups.push_back(
                static_cast<int>(random() % static_cast<unsigned>(c.groups)) * 7 - 3);
        std::vector<Hit> grouped;
        const RunSummary summary = Screen(primers, options, grouped);

        std::vector<Hit> filtered;
        for (const Hit& h : full)
            if (options.groups[static_cast<std::size_t>(h.first)] ==
                options.groups[static_cast<std::size_t>(h.second)])
                filtered.push_back(h);
        EXPECT_EQ(grouped, filtered);
        // Fails any case in which no hit falls within a group, since the equality above would then
        // prove nothing.
        ASSERT_FALSE(filtered.empty());
        EXPECT_EQ(summary.comparisons, GroupedComparisonCount(options.groups));
        EXPECT_EQ(summary.hits, static_cast<std::int64_t>(grouped.size()));
    }
}

TEST(WithinGroups, CountsOnlySameGroupPairs) {
    EXPECT_EQ(GroupedComparisonCount(std::vector<int>{}), 0);
    // Pairs include each primer with itself, so three primers give 3 * 4 / 2 = 6.
    EXPECT_EQ(GroupedComparisonCount(std::vector<int>{4, 4, 4}), 6);
    // Two of one, three of another: 3 + 6.
    EXPECT_EQ(GroupedComparisonCount(std::vector<int>{1, 2, 1, 2, 2}), 9);
    // A shard of passes 2 and 3: primer 2 meets 2, 4, 5; primer 3 meets itself.
    EXPECT_EQ(GroupedComparisonCount(std::vector<int>{1, 2, 1, 2, 2}, PassRange{1, 3}), 4);
}

TEST(WithinGroups, RefusesGroupsOfAnotherList) {
    testing::PanelShape shape;
    shape.primers = 5;
    RunOptions options;
    // Two group values for five primers: the run must fail with kGroupsMismatch instead of
    // screening.
    options.groups = {0, 1};
    TextConditions box;
    ThermoConditions held;
    const auto run =
        CollectHits(ScreenKind::Dimer, testing::RandomPanel(1, shape), options, box, held);
    ASSERT_FALSE(run.ok());
    EXPECT_EQ(run.error().code, kGroupsMismatch);
}

}  // namespace
}  // namespace vantrel
