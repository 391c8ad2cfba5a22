/*
 * Checks how shards are named and how a panel's passes are split among them. ParseShardSpec must
 * accept only an exact "i/n" text. DimerShardPasses and HairpinShardPasses must tile the passes
 * from 0 to the primer count in order. Dimer shards must hold nearly equal numbers of pairs, and
 * hairpin shards nearly equal numbers of passes. The last test carries the split to ten million
 * primers in a million shards.
 */
#include "core/shards/shard_plan.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/screens/runs.hpp"

namespace vantrel {
namespace {

// Only digits on both sides of a single slash, with 1 ≤ i ≤ n, are accepted. A leading space, a
// sign, a decimal point, a missing side or a third part is refused, and the message quotes the
// text exactly as given after --shard.
TEST(ShardSpec, ReadsIOverN) {
    struct Case {
        std::string text;
        bool ok;
        ShardSpec expected;
    };
    for (const Case& c : std::vector<Case>{
             {"1/1", true, {1, 1}},
             {"3/7", true, {3, 7}},
             {"7/7", true, {7, 7}},
             {"0/4", false, {}},
             {"5/4", false, {}},
             {"1/0", false, {}},
             {"-1/4", false, {}},
             {"2", false, {}},
             {"2/", false, {}},
             {"/4", false, {}},
             {"2/4/8", false, {}},
             {" 2/4", false, {}},
             {"2.0/4", false, {}},
             {"a/b", false, {}},
             {"", false, {}},
         }) {
        const auto parsed = ParseShardSpec(c.text);
        EXPECT_EQ(parsed.ok(), c.ok) << c.text;
        // The value is compared only when both sides agree on success, so a wrong success never
        // dereferences an error result.
        if (parsed.ok() && c.ok) {
            EXPECT_EQ(*parsed, c.expected) << c.text;
        }
        if (!parsed.ok()) {
            EXPECT_EQ(parsed.error().code, kBadShardSpec);
            EXPECT_NE(parsed.error().message.find("--shard \"" + c.text + "\""), std::string::npos)
                << parsed.error().message;
        }
    }
}

// The shards of a panel, in order, as the split gives them.
template <class Split>
std::vector<PassRange> AllShards(int primers, int count, Split split) {
    std::vector<PassRange> ranges;
    // Shards are numbered from 1, so the loop runs from 1 to count inclusive.
    for (int i = 1; i <= count; ++i) ranges.push_back(split(primers, ShardSpec{i, count}));
    return ranges;
}

TEST(ShardPasses, CoverEveryPassOnceInOrderWithNearlyEqualPairs) {
    // These sizes include an empty panel and more shards than primers (3 primers in 200 shards),
    // where most ranges must be empty yet still have begin ≤ end.
    for (const int primers : {0, 1, 2, 3, 10, 97, 1500, 20000}) {
        for (const int count : {1, 2, 3, 4, 7, 64, 200}) {
            SCOPED_TRACE(testing::Message() << primers << " primers, " << count << " shards");
            const auto dimer = AllShards(primers, count, DimerShardPasses);
            const auto hairpin = AllShards(primers, count, HairpinShardPasses);
            for (const auto* ranges : {&dimer, &hairpin}) {
                // The first range starts at pass 0, the last ends at the primer count, and each
                // range ends where the next begins, so every pass lies in exactly one shard.
                EXPECT_EQ(ranges->front().begin, 0);
                EXPECT_EQ(ranges->back().end, primers);
                for (std::size_t k = 0; k + 1 < ranges->size(); ++k)
                    EXPECT_EQ((*ranges)[k].end, (*ranges)[k + 1].begin);
                for (const PassRange& r : *ranges) EXPECT_LE(r.begin, r.end);
            }
            // A shard misses its share by less than one pass, the longest
            // being the first with `primers` pairs.
            const double share = static_cast<double>(DimerComparisonCount(primers)) / count;
            for (const PassRange& r : dimer)
                EXPECT_LT(std::abs(static_cast<double>(DimerPairsIn(primers, r)) - share),
                          primers + 1.0);
            for (const PassRange& r : hairpin)
                EXPECT_LE(std::abs(r.size() - static_cast<double>(primers) / count), 1.0);
        }
    }
}

TEST(ShardPasses, LaterShardsOfTheTriangleHoldMorePasses) {
    // The first passes compare a primer with nearly the whole panel, the
    // last with few: equal pairs means fewer, longer passes first.
    const auto ranges = AllShards(1000, 4, DimerShardPasses);
    // Pass k holds 1000 − k pairs and the share is 500,500 / 4 = 125,125. The first 134 passes
    // hold 125,089, short of the share, and adding pass 134 reaches 125,955, so the shard ends at
    // 135.
    EXPECT_EQ(ranges[0], (PassRange{0, 135}));  // 125,955 of 500,500 pairs: 134 hold 125,089
    EXPECT_LT(ranges[0].size(), ranges[1].size());
    EXPECT_LT(ranges[1].size(), ranges[2].size());
    EXPECT_LT(ranges[2].size(), ranges[3].size());
    // Over all passes the per-pass pairs add up to n(n+1)/2, which is the comparison count.
    EXPECT_EQ(DimerPairsIn(1000, {0, 1000}), DimerComparisonCount(1000));
}

TEST(ShardPasses, HoldForTenMillionPrimersInAMillionShards) {
    const int n = 10'000'000;
    const PassRange last = DimerShardPasses(n, {1'000'000, 1'000'000});
    EXPECT_EQ(last.end, n);
    // The last 10,000 passes hold 10,000·10,001/2 = 50,005,000 pairs, already above the share of
    // 50,000,005, so the last shard has to begin inside them.
    EXPECT_GT(last.begin, n - 10'000);
    const PassRange first = DimerShardPasses(n, {1, 1'000'000});
    EXPECT_EQ(first.begin, 0);
    // The total of about 5e13 pairs needs more than 32 bits. The first five passes hold 5e7 − 10 =
    // 49,999,990 pairs, which is below the share of 50,000,005, so a sixth pass is taken.
    EXPECT_EQ(first.end, 6);  // 5e13 / 1e6 = 5e7 pairs: five passes of 1e7 fall short
}

}  // namespace
}  // namespace vantrel
