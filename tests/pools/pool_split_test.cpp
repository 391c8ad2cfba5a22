/*
 * Tests splitting amplicons into pools. EvaluateSplit counts overlapping pairs and in-pool
 * interacting pairs per level, Better ranks two such objectives, and SplitIntoPools searches for
 * the best split under pool count, size limit, overlap and kept-pool rules. Helpers build panels
 * with two primers per amplicon, random spans and random pair levels. A brute-force enumerator
 * gives the exact optimum for small panels. Results are rechecked against the rules and recounted
 * from scratch. Runs must repeat exactly for a given seed and thread count. Refusals must name
 * amplicons, escaped and cut short.
 */
#include "core/pools/pool_split.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>

namespace vantrel {
namespace {

using Entry = AmpliconPairs::Entry;

// Amplicon a owns primers 2a and 2a+1, ampliconOf maps each primer back to a, and names count from
// amp1. No spans are set.
AmpliconSet Amplicons(int n) {
    AmpliconSet set;
    for (int a = 0; a < n; ++a) {
        Amplicon amp;
        amp.name = "amp" + std::to_string(a + 1);
        amp.primers = {2 * a, 2 * a + 1};
        set.amplicons.push_back(amp);
        set.ampliconOf.push_back(a);
        set.ampliconOf.push_back(a);
    }
    return set;
}

// Four amplicons, two pools: scores 7 (level 2 of base 5), 6 and 5.
//   0-1: 7, 6     0-2: 5     1-2: 7     2-3: 6, 6     1-3: 5
AmpliconPairs FourAmplicons() {
    // Entries are {amplicon, amplicon, level}, and a pair listed in both orders counts twice. With
    // base 5, levels 0, 1 and 2 read as scores 5, 6 and 7. SplitObjective holds the overlap count,
    // then counts indexed by level. For example, {0,0,1,1} gives {0, {0,3,1}}: one 7 from 0-1, and
    // a 6 from 0-1 plus two from 2-3.
    return AmpliconPairs::FromEntries(
        4,
        std::vector<Entry>{
            {0, 1, 2}, {1, 0, 1}, {0, 2, 0}, {1, 2, 2}, {2, 3, 1}, {3, 2, 1}, {1, 3, 0}},
        3, PairMeasure::Score, 5);
}

TEST(SplitObjective, CountsInPoolPairsOfDifferentAmplicons) {
    const AmpliconPairs pairs = FourAmplicons();
    const std::vector<std::pair<int, int>> overlaps{{0, 3}};
    struct Case {
        std::vector<int> poolOf;
        SplitObjective expected;
    };
    for (const Case& c : std::vector<Case>{
             // {0, 1} and {2, 3}: 0-1 gives a 7 and a 6, 2-3 two 6s.
             {{0, 0, 1, 1}, {0, {0, 3, 1}}},
             // {0, 2} and {1, 3}: a 5 each.
             {{0, 1, 0, 1}, {0, {2, 0, 0}}},
             // {0, 3} overlap; 1-2 is a 7.
             {{0, 1, 1, 0}, {1, {0, 0, 1}}},
             // One pool: every pair.
             {{0, 0, 0, 0}, {1, {2, 3, 2}}},
         }) {
        EXPECT_EQ(EvaluateSplit(pairs, overlaps, c.poolOf), c.expected);
    }
    // Overlaps are compared first, then counts from the highest level down, and fewer wins. A
    // shorter counts vector ties with one padded by zeros.
    EXPECT_TRUE(Better({0, {2, 0, 0}}, {0, {0, 3, 1}}));  // no 7 beats one 7
    EXPECT_TRUE(Better({0, {9, 3, 1}}, {0, {0, 4, 1}}));  // then fewer 6s
    EXPECT_TRUE(Better({0, {0, 0, 5}}, {1, {0, 0, 0}}));  // overlaps first
    EXPECT_FALSE(Better({0, {1, 2}}, {0, {1, 2, 0}}));    // equal
    // The text lists levels by score from the worst down, with "pair" in the singular for a count
    // of one.
    EXPECT_EQ(ObjectiveText({0, {2, 3, 1}}, pairs),
              "worst score 7: 1 pair, 6: 3 pairs, 5: 2 pairs");
    EXPECT_EQ(ObjectiveText({0, {0, 0, 0}}, pairs), "no pair of amplicons in one pool interacts");
}

// maxSize 2 forces two amplicons per pool. Of the three such splits, {0,1}/{2,3} costs a 7 and
// {0,3}/{1,2} costs a 7. Only {0,2}/{1,3} is left with two 5s.
TEST(SplitIntoPools, FindsTheBestSplitOfASmallPanel) {
    const AmpliconSet set = Amplicons(4);
    SplitRequest request;
    request.pools = 2;
    request.maxSize = 2;
    request.iterations = 2000;
    request.threads = 1;
    auto split = SplitIntoPools(set, FourAmplicons(), {}, request);
    ASSERT_TRUE(split.ok()) << split.error().Text();
    // The only split without a 6 or a 7 pairs 0 with 2 and 1 with 3.
    EXPECT_EQ(split->objective, (SplitObjective{0, {2, 0, 0}}));
    EXPECT_EQ(split->poolOf[0], split->poolOf[2]);
    EXPECT_NE(split->poolOf[0], split->poolOf[1]);
}

// Random panels on one reference, with overlapping spans, random pair
// levels, kept pools and size limits.
struct RandomPanel {
    AmpliconSet set;
    AmpliconPairs pairs;
    std::vector<std::pair<int, int>> overlaps;
};

// Spans start 150–299 apart and are under 450 long, so any point lies in at most three. Kept pools
// follow a % pools. Entries come from n × 6 random draws at levels 0–5, with self-pairs dropped
// and repeats allowed.
RandomPanel MakeRandomPanel(std::uint32_t seed, int n, int pools, bool keep) {
    std::mt19937 random(seed);
    RandomPanel panel;
    panel.set = Amplicons(n);
    std::int64_t at = 0;
    for (int a = 0; a < n; ++a) {
        Amplicon& amp = panel.set.amplicons[static_cast<std::size_t>(a)];
        amp.reference = "ref";
        // At most three spans over any point: each starts 150 to 299 after
        // the last and is 200 to 449 long.
        at += 150 + static_cast<std::int64_t>(random() % 150);
        amp.start = at;
        amp.end = at + 200 + static_cast<std::int64_t>(random() % 250);
        if (keep && random() % 4 == 0)
            amp.pool = std::to_string(1 + a % pools);  // overlapping ones never keep one pool
    }
    panel.overlaps = OverlappingAmplicons(panel.set.amplicons);
    std::vector<Entry> entries;
    for (int i = 0; i < n * 6; ++i) {
        const int a = static_cast<int>(random() % static_cast<unsigned>(n));
        const int b = static_cast<int>(random() % static_cast<unsigned>(n));
        if (a != b) entries.push_back({a, b, static_cast<int>(random() % 6)});
    }
    panel.pairs = AmpliconPairs::FromEntries(n, entries, 6, PairMeasure::Score, 3);
    return panel;
}

TEST(SplitIntoPools, KeepsOverlapsApartSizesWithinKeptPoolsAndItsCount) {
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        // Seeds 1 to 12 give 3–5 pools and 20–79 amplicons, and only even seeds keep pools. For
        // seed 1 that is 4 pools, 27 amplicons and maxSize ceil(27/4) + 1 = 8.
        const int pools = 3 + static_cast<int>(seed % 3);
        const int n = 20 + static_cast<int>(seed * 7 % 60);
        const bool keep = seed % 2 == 0;
        const RandomPanel panel = MakeRandomPanel(seed, n, pools, keep);
        SplitRequest request;
        request.pools = pools;
        request.maxSize = (n + pools - 1) / pools + static_cast<int>(seed % 3);
        request.keepPools = keep;
        request.iterations = 3000;
        request.threads = 2;
        request.seed = seed;
        auto split = SplitIntoPools(panel.set, panel.pairs, panel.overlaps, request);
        ASSERT_TRUE(split.ok()) << split.error().Text();

        std::vector<int> sizes(static_cast<std::size_t>(pools), 0);
        for (int pool : split->poolOf) {
            // Pools must be indices 0 to pools − 1. Their sizes are then checked against maxSize.
            ASSERT_GE(pool, 0);
            ASSERT_LT(pool, pools);
            ++sizes[static_cast<std::size_t>(pool)];
        }
        for (int size : sizes) EXPECT_LE(size, request.maxSize);
        for (const auto& [a, b] : panel.overlaps)
            EXPECT_NE(split->poolOf[static_cast<std::size_t>(a)],
                      split->poolOf[static_cast<std::size_t>(b)]);
        for (std::size_t a = 0; a < panel.set.amplicons.size(); ++a) {
            const std::string& kept = panel.set.amplicons[a].pool;
            if (keep && !kept.empty()) {
                // A kept label "k" must end up as pool index k − 1.
                EXPECT_EQ(split->poolOf[a] + 1, std::stoi(kept));
            }
        }
        // The costs kept up to date move by move agree with a count from scratch.
        EXPECT_EQ(split->objective, EvaluateSplit(panel.pairs, panel.overlaps, split->poolOf));
    }
}

// Two threads with the same seed must give the same split twice. For this panel, seed 43 must give
// a different one.
TEST(SplitIntoPools, SameSeedSameSplit) {
    const RandomPanel panel = MakeRandomPanel(7, 80, 3, false);
    SplitRequest request;
    request.pools = 3;
    request.iterations = 4000;
    request.threads = 2;
    request.seed = 42;
    auto first = SplitIntoPools(panel.set, panel.pairs, panel.overlaps, request);
    auto second = SplitIntoPools(panel.set, panel.pairs, panel.overlaps, request);
    ASSERT_TRUE(first.ok() && second.ok());
    EXPECT_EQ(first->poolOf, second->poolOf);
    request.seed = 43;
    auto other = SplitIntoPools(panel.set, panel.pairs, panel.overlaps, request);
    ASSERT_TRUE(other.ok());
    EXPECT_NE(first->poolOf, other->poolOf);
}

// Several threads reach an optimal split at different times, yet repeated runs must return the
// same split, whichever thread got there first.
TEST(SplitIntoPools, SameSeedSameSplitWhereSeveralThreadsFindANoBetterOne) {
    // Sparse pairs over many pools: most threads find a split without an
    // in-pool pair, each at its own moment by the clock.
    const RandomPanel panel = MakeRandomPanel(5, 40, 8, false);
    SplitRequest request;
    request.pools = 8;
    request.iterations = 100000;
    request.threads = 4;
    auto first = SplitIntoPools(panel.set, panel.pairs, panel.overlaps, request);
    ASSERT_TRUE(first.ok());
    ASSERT_TRUE(first->optimal);
    for (int run = 0; run < 8; ++run) {
        auto again = SplitIntoPools(panel.set, panel.pairs, panel.overlaps, request);
        ASSERT_TRUE(again.ok());
        EXPECT_EQ(again->poolOf, first->poolOf) << "run " << run;
    }
}

// Spans of −1 with no overlap list leave the random panel free of overlap constraints.
void DropSpans(RandomPanel& panel) {
    for (Amplicon& amp : panel.set.amplicons) amp.start = amp.end = -1;
    panel.overlaps.clear();
}

// The best valid split of a small panel by trying every one.
SplitObjective BruteForceBest(const RandomPanel& panel, int pools, int maxSize) {
    // Tries all pools^n assignments, counting poolOf up like an odometer in base pools, for
    // example 2^12 = 4096 splits for the first case. maxSize 0 means no size limit. Splits with an
    // overlap are never taken. Dereferencing best needs at least one valid split.
    const int n = static_cast<int>(panel.set.amplicons.size());
    std::vector<int> poolOf(static_cast<std::size_t>(n), 0);
    std::optional<SplitObjective> best;
    while (true) {
        std::vector<int> sizes(static_cast<std::size_t>(pools), 0);
        for (int pool : poolOf) ++sizes[static_cast<std::size_t>(pool)];
        const bool fits = maxSize == 0 || *std::max_element(sizes.begin(), sizes.end()) <= maxSize;
        if (fits) {
            SplitObjective o = EvaluateSplit(panel.pairs, panel.overlaps, poolOf);
            if (o.overlaps == 0 && (!best || Better(o, *best))) best = o;
        }
        int a = 0;
        // Digit a rolls over to 0 and carries into a + 1. Once every digit has rolled over, a
        // reaches n and the loop ends.
        while (a < n && ++poolOf[static_cast<std::size_t>(a)] == pools)
            poolOf[static_cast<std::size_t>(a++)] = 0;
        if (a == n) break;
    }
    return *best;
}

TEST(SplitIntoPools, FindsTheOptimumOfSmallPanelsFoundByTryingEverySplit) {
    struct Case {
        std::uint32_t seed;
        int n;
        int pools;
        int maxSize;
        unsigned threads;
    };
    for (const Case& c : std::vector<Case>{
             {3, 12, 2, 0, 1},
             {4, 12, 2, 6, 2},
             {5, 10, 3, 0, 1},
             {6, 10, 3, 4, 2},
             {9, 9, 4, 0, 2},
         }) {
        SCOPED_TRACE(c.seed);
        RandomPanel panel = MakeRandomPanel(c.seed, c.n, c.pools, false);
        // With two pools, three spans over one point would leave no valid split, so spans are
        // dropped.
        if (c.pools == 2) DropSpans(panel);  // three spans may meet
        SplitRequest request;
        request.pools = c.pools;
        request.maxSize = c.maxSize;
        request.iterations = 20000;
        request.threads = c.threads;
        request.seed = c.seed;
        auto split = SplitIntoPools(panel.set, panel.pairs, panel.overlaps, request);
        ASSERT_TRUE(split.ok()) << split.error().Text();
        EXPECT_EQ(split->objective, BruteForceBest(panel, c.pools, c.maxSize));
    }
}

// Hundreds of weak pairs per amplicon, the search's counts stop short of the
// lowest levels: the strong pairs still come apart, and the objective given
// is the full one.
TEST(SplitIntoPools, PanelsDenseInWeakPairsKeepTheFullObjective) {
    const int n = 60;
    // Sixty amplicons get 24000 random draws at levels 0 and 1, plus a ring 0–1–…–59–0 at level 6,
    // the top of 7 levels. The ring has even length, so alternating pools parts every edge. The
    // reported objective must still equal a full recount, and optimal stays false.
    RandomPanel panel = MakeRandomPanel(11, n, 2, false);
    DropSpans(panel);
    std::mt19937 random(11);
    std::vector<Entry> entries;
    for (int i = 0; i < n * 400; ++i) {
        const int a = static_cast<int>(random() % n);
        const int b = static_cast<int>(random() % n);
        if (a != b) entries.push_back({a, b, static_cast<int>(random() % 2)});
    }
    // A cycle of even length at the top level: only alternate pools part it.
    for (int a = 0; a < n; ++a) entries.push_back({a, (a + 1) % n, 6});
    panel.pairs = AmpliconPairs::FromEntries(n, entries, 7, PairMeasure::Score, 3);
    SplitRequest request;
    request.pools = 2;
    request.iterations = 3000;
    request.threads = 2;
    request.seed = 5;
    auto split = SplitIntoPools(panel.set, panel.pairs, panel.overlaps, request);
    ASSERT_TRUE(split.ok()) << split.error().Text();
    EXPECT_EQ(split->objective, EvaluateSplit(panel.pairs, panel.overlaps, split->poolOf));
    EXPECT_EQ(split->objective.counts[6], 0);
    EXPECT_FALSE(split->optimal);  // the weak pairs were never weighed
    for (int a = 0; a < n; ++a)
        EXPECT_NE(split->poolOf[static_cast<std::size_t>(a)],
                  split->poolOf[static_cast<std::size_t>((a + 1) % n)]);
    auto again = SplitIntoPools(panel.set, panel.pairs, panel.overlaps, request);
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again->poolOf, split->poolOf);
}

// A single level-0 pair. Once the two amplicons are in different pools, nothing in a pool
// interacts and the search must end well before its 600 s.
TEST(SplitIntoPools, StopsWhenNoPairSharesAPool) {
    // Two interacting amplicons and plenty of time: apart, nothing is left.
    const AmpliconSet set = Amplicons(2);
    const auto pairs =
        AmpliconPairs::FromEntries(2, std::vector<Entry>{{0, 1, 0}}, 1, PairMeasure::Score, 9);
    SplitRequest request;
    request.pools = 2;
    request.seconds = 600;
    auto split = SplitIntoPools(set, pairs, {}, request);
    ASSERT_TRUE(split.ok());
    EXPECT_TRUE(split->optimal);
    EXPECT_NE(split->poolOf[0], split->poolOf[1]);
    EXPECT_LT(split->seconds, 60.0);
}

// Each span is 150 long and starts 100 after the last, so it overlaps only its neighbour: 0–150
// meets 100–250 but not 200–350. Pools are kept only in the cases that list labels. maxSize 1
// leaves room for 2 of 4 amplicons.
TEST(SplitIntoPools, RefusesWhatCannotBeDoneNamingTheAmplicons) {
    AmpliconSet set = Amplicons(4);
    for (int a = 0; a < 4; ++a) {
        Amplicon& amp = set.amplicons[static_cast<std::size_t>(a)];
        amp.reference = "r";
        amp.start = a * 100;
        amp.end = a * 100 + 150;  // each overlaps the next
    }
    const auto overlaps = OverlappingAmplicons(set.amplicons);
    const AmpliconPairs none = AmpliconPairs::FromEntries(4, {}, 0, PairMeasure::Score, 0);
    struct Case {
        std::string name;
        int pools;
        int maxSize;
        std::vector<std::string> kept;  // per amplicon
        int code;
        std::string message;
    };
    for (const Case& c : std::vector<Case>{
             {"one pool",
              1,
              0,
              {},
              kOverlapsUnavoidable,
              "amplicons \"amp1\" and \"amp2\" overlap one another: they need 2 pools, not 1"},
             {"no pool", 0, 0, {}, kBadPoolCount, "0 pools"},
             {"too small",
              2,
              1,
              {},
              kPoolsTooSmall,
              "4 amplicons do not fit in 2 pools of at most 1"},
             {"kept together",
              2,
              0,
              {"", "1", "1", ""},
              kOverlapsUnavoidable,
              "amplicons \"amp2\" and \"amp3\" overlap and both keep pool 1"},
             {"kept past the count",
              2,
              0,
              {"1", "2", "3", ""},
              kKeptPoolsConflict,
              "the input has 3 pools (\"1\", \"2\" and \"3\"), more than the 2 asked for"},
         }) {
        SCOPED_TRACE(c.name);
        AmpliconSet input = set;
        for (std::size_t a = 0; a < c.kept.size(); ++a) input.amplicons[a].pool = c.kept[a];
        SplitRequest request;
        request.pools = c.pools;
        request.maxSize = c.maxSize;
        request.keepPools = !c.kept.empty();
        request.iterations = 100;
        auto split = SplitIntoPools(input, none, overlaps, request);
        ASSERT_FALSE(split.ok());
        EXPECT_EQ(split.error().code, c.code);
        EXPECT_NE(split.error().message.find(c.message), std::string::npos)
            << split.error().message;
    }
    // Three spans over one point need three pools.
    AmpliconSet nested = Amplicons(3);
    // Three identical spans all overlap one another, so two pools cannot hold them.
    for (auto& amp : nested.amplicons) {
        amp.reference = "r";
        amp.start = 0;
        amp.end = 100;
    }
    SplitRequest request;
    request.pools = 2;
    auto split = SplitIntoPools(nested, AmpliconPairs::FromEntries(3, {}, 0, PairMeasure::Score, 0),
                                OverlappingAmplicons(nested.amplicons), request);
    ASSERT_FALSE(split.ok());
    EXPECT_NE(split.error().message.find(
                  "\"amp1\", \"amp2\" and \"amp3\" overlap one another: they need 3"),
              std::string::npos);
}

// An empty label gives −1. Other labels are ranked in natural order, so "p_2" comes before "p_10",
// and in the third input "1" and "3" become 0 and 1.
TEST(InputPools, NumbersKeptOtherValuesInNaturalOrder) {
    AmpliconSet set = Amplicons(4);
    const std::vector<std::vector<std::string>> inputs{
        {"2", "1", "", "2"}, {"p_10", "p_2", "p_2", ""}, {"3", "1", "1", "3"}};
    const std::vector<std::vector<int>> expected{{1, 0, -1, 1}, {1, 0, 0, -1}, {1, 0, 0, 1}};
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        for (std::size_t a = 0; a < 4; ++a) set.amplicons[a].pool = inputs[i][a];
        auto pools = InputPools(set, 2, false);
        ASSERT_TRUE(pools.ok());
        EXPECT_EQ(*pools, expected[i]) << i;
    }
}

TEST(SplitIntoPools, MessagesQuoteNamesCutAndEscaped) {
    // Names from a file reach a terminal: a C1 control (CSI) and an 8 MB name
    // come back escaped and cut, and a thousand pools name a few amplicons.
    const std::string hostile =
        "amp\xC2\x9B"
        "2J" +
        std::string(8 << 20, 'x');
    AmpliconSet set = Amplicons(1001);
    for (auto& amp : set.amplicons) {
        amp.name =
            "amp\xC2\x9B"
            "2J";
        amp.reference = "r";
        amp.start = 0;
        amp.end = 100;
    }
    set.amplicons[0].name = hostile;
    SplitRequest request;
    request.pools = 1000;
    const auto none = AmpliconPairs::FromEntries(1001, {}, 0, PairMeasure::Score, 0);
    auto split = SplitIntoPools(set, none, OverlappingAmplicons(set.amplicons), request);
    ASSERT_FALSE(split.ok());
    EXPECT_LT(split.error().message.size(), 1000u);
    EXPECT_NE(split.error().message.find("\"amp\\u009B2J"), std::string::npos)
        << split.error().message.substr(0, 200);
    EXPECT_NE(split.error().message.find(" and 996 more overlap one another"), std::string::npos);
    EXPECT_EQ(split.error().message.find("\xC2\x9B"), std::string::npos);

    // The second check puts the hostile text into a kept pool label too. The refusal must still be
    // short and free of the raw bytes.
    set.amplicons.resize(2);
    set.amplicons[0].pool = "1";
    set.amplicons[1].name = hostile;
    set.amplicons[1].pool = hostile;
    set.amplicons[1].otherPool = hostile;
    request.pools = 2;
    request.keepPools = true;
    split = SplitIntoPools(set, AmpliconPairs::FromEntries(2, {}, 0, PairMeasure::Score, 0),
                           OverlappingAmplicons(set.amplicons), request);
    ASSERT_FALSE(split.ok());
    EXPECT_LT(split.error().message.size(), 1000u);
    EXPECT_EQ(split.error().message.find("\xC2\x9B"), std::string::npos);
}

}  // namespace
}  // namespace vantrel
