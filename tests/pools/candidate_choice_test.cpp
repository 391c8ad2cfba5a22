// Choosing one candidate per target and its pool.
#include "core/pools/candidate_choice.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/common/error_codes.hpp"

namespace vantrel {
namespace {

using Entry = AmpliconPairs::Entry;

// `options[t]` candidates for target t, two primers each, numbered in order.
CandidateSet Targets(const std::vector<int>& options) {
    // Primers are numbered across the whole set in creation order, and candidateOf maps each
    // primer to its candidate. For example, options {2,1} give t0 candidates 0 and 1 (primers 0–3)
    // and t1 candidate 2 (primers 4–5).
    CandidateSet set;
    for (std::size_t t = 0; t < options.size(); ++t) {
        CandidateTarget target;
        target.name = "t" + std::to_string(t);
        for (int o = 0; o < options[t]; ++o) {
            Candidate c;
            c.target = static_cast<int>(t);
            c.label = std::to_string(o);
            for (int p = 0; p < 2; ++p) {
                // The count taken before the push is the index the new primer will get.
                c.primers.push_back(set.primers.count());
                set.primers.names.push_back(target.name + "_" + c.label + (p == 0 ? "F" : "R"));
                set.primers.sequences.push_back("ACGT");
                set.candidateOf.push_back(static_cast<int>(set.candidates.size()));
            }
            target.candidates.push_back(static_cast<int>(set.candidates.size()));
            set.candidates.push_back(c);
        }
        set.targets.push_back(target);
    }
    return set;
}

// A random instance: links between candidates of different targets at
// levels 0..3, own pairs at levels 0..2, penalties in tenths.
CandidatePairs RandomPairs(CandidateSet& set, std::mt19937& random) {
    // Links join only candidates of different targets. Each such pair gets two draws, each kept
    // with a one-in-three chance, so a pair may carry two entries. About half the candidates get
    // one own level. The set is taken by reference because its penalties are rewritten here.
    const int n = static_cast<int>(set.candidates.size());
    std::vector<Entry> entries;
    for (int a = 0; a < n; ++a)
        for (int b = a + 1; b < n; ++b) {
            if (set.candidates[static_cast<std::size_t>(a)].target ==
                set.candidates[static_cast<std::size_t>(b)].target)
                continue;
            for (int pair = 0; pair < 2; ++pair)
                if (random() % 3 == 0) entries.push_back({a, b, static_cast<int>(random() % 4)});
        }
    CandidatePairs pairs;
    pairs.links = AmpliconPairs::FromEntries(n, entries, 4, PairMeasure::Score, 4);
    pairs.ownLevels = 3;
    pairs.ownBase = 4;
    pairs.own.resize(static_cast<std::size_t>(n));
    for (auto& own : pairs.own)
        if (random() % 2 == 0) own.push_back(static_cast<std::uint8_t>(random() % 3));
    for (Candidate& c : set.candidates) c.penalty = static_cast<double>(random() % 10) / 10.0;
    return pairs;
}

// The best objective over every choice of candidates and pools.
ChoiceObjective BruteForce(const CandidateSet& set, const CandidatePairs& pairs, int pools,
                           int maxSize) {
    // BruteForce tries every pick of candidates against every pool assignment. With options
    // {3,2,3,1,2} and 2 pools that is 36 × 32 = 1152 choices. Choices that overfill a pool are
    // skipped unless maxSize is 0, and the best is kept by Better.
    const auto overlaps = OverlappingTargets(set);
    const std::size_t n = set.targets.size();
    std::vector<int> pick(n, 0);
    std::vector<int> poolOf(n, 0);
    std::optional<ChoiceObjective> best;
    for (;;) {
        std::vector<int> candidateOf(n);
        std::vector<int> sizes(static_cast<std::size_t>(pools), 0);
        for (std::size_t t = 0; t < n; ++t) {
            candidateOf[t] = set.targets[t].candidates[static_cast<std::size_t>(pick[t])];
            ++sizes[static_cast<std::size_t>(poolOf[t])];
        }
        const bool fits = maxSize == 0 || *std::max_element(sizes.begin(), sizes.end()) <= maxSize;
        const ChoiceObjective o = EvaluateChoice(set, pairs, overlaps, candidateOf, poolOf);
        if (fits && (!best || Better(o, *best))) best = o;
        // The next choice, as an odometer over candidates, then pools.
        std::size_t t = 0;
        // The first n digits step the candidate picks and the next n step the pools. A digit that
        // does not wrap ends the step, and reaching 2n means every digit wrapped, so all choices
        // have been seen.
        for (; t < 2 * n; ++t) {
            if (t < n) {
                if (++pick[t] < static_cast<int>(set.targets[t].candidates.size())) break;
                pick[t] = 0;
            } else {
                if (++poolOf[t - n] < pools) break;
                poolOf[t - n] = 0;
            }
        }
        if (t == 2 * n) return *best;
    }
}

// A valid result names one of its own target's candidates for every target and a pool in [0,
// pools).
void ExpectValid(const CandidateSet& set, const ChoiceResult& r, int pools) {
    ASSERT_EQ(r.candidateOf.size(), set.targets.size());
    for (std::size_t t = 0; t < set.targets.size(); ++t) {
        const auto& options = set.targets[t].candidates;
        EXPECT_NE(std::find(options.begin(), options.end(), r.candidateOf[t]), options.end());
        EXPECT_GE(r.poolOf[t], 0);
        EXPECT_LT(r.poolOf[t], pools);
    }
}

// The search must at least tie the brute-force optimum on small instances. Fixed seeds and a
// single thread keep each round repeatable, and the iteration count, not the 100 seconds, is what
// limits the run.
TEST(ChooseCandidates, FindsTheBestChoiceOfSmallInstances) {
    std::mt19937 random(11);
    struct Case {
        std::vector<int> options;
        int pools;
        int maxSize;
    };
    for (const Case& c : std::vector<Case>{
             {{3, 2, 3, 1, 2}, 2, 0},
             {{2, 2, 2, 2, 2, 2}, 2, 3},
             {{4, 3, 1, 2}, 3, 0},
             {{1, 1, 1, 1, 1}, 2, 0},  // no choice: the split alone
             {{5, 5, 5}, 1, 0},        // one pool: the candidates alone
         }) {
        for (int round = 0; round < 4; ++round) {
            CandidateSet set = Targets(c.options);
            const CandidatePairs pairs = RandomPairs(set, random);
            const ChoiceObjective best = BruteForce(set, pairs, c.pools, c.maxSize);
            ChoiceRequest request;
            request.pools = c.pools;
            request.maxSize = c.maxSize;
            request.iterations = 3000;
            request.seconds = 100;
            request.threads = 1;
            request.seed = static_cast<std::uint64_t>(round + 1);
            auto result = ChooseCandidates(set, pairs, request);
            ASSERT_TRUE(result.ok()) << result.error().message;
            ExpectValid(set, *result, c.pools);
            // Ties are allowed: this fails only when the exhaustive best is strictly better than
            // what was found.
            EXPECT_FALSE(Better(best, result->objective))
                << "round " << round << " of " << c.options.size() << " targets: found "
                << ChoiceObjectiveText(result->objective, pairs) << ", best "
                << ChoiceObjectiveText(best, pairs);
            // The objective is that of the choice it names.
            EXPECT_EQ(result->objective, EvaluateChoice(set, pairs, OverlappingTargets(set),
                                                        result->candidateOf, result->poolOf));
        }
    }
}

// Each comparison below changes one part: fewer pool counts wins; with equal pools, the own pairs
// decide from the last level first. So {7,7,8} beats {0,0,9} because 8 < 9. The penalty decides
// only after that, equal objectives are neither better, and an extra overlap makes a choice worse.
TEST(ChooseCandidates, ObjectiveOrder) {
    // The pools first, then the own pairs from the worst level, then the penalty.
    ChoiceObjective a;
    a.pools.counts = {5, 1, 1};
    a.own = {0, 0, 9};
    a.penalty = 3.0;
    ChoiceObjective b;
    b.pools.counts = {0, 1, 1};
    b.own = {0, 0, 0};
    EXPECT_TRUE(Better(b, a));
    a.pools.counts = {0, 1, 1};
    EXPECT_TRUE(Better(b, a));
    b.own = {7, 7, 8};
    EXPECT_TRUE(Better(b, a));
    b.own = {0, 0, 9};
    EXPECT_TRUE(Better(b, a));  // then the penalty
    b.penalty = 3.0;
    EXPECT_FALSE(Better(b, a));
    EXPECT_FALSE(Better(a, b));
    a.pools.overlaps = 1;
    EXPECT_TRUE(Better(b, a));
}

TEST(ChooseCandidates, OverlappingTargetsNeverSharePools) {
    // A tiling of eight targets, each overlapping the next; every pair of
    // candidates interacts badly, so only the overlaps keep them apart.
    CandidateSet set = Targets({2, 2, 2, 2, 2, 2, 2, 2});
    // Target t spans [100t, 100t+150), so it meets only target t+1, which gives 7 overlaps. Every
    // cross-target pair is linked, so the pool split can only be forced by the overlaps.
    for (std::size_t t = 0; t < set.targets.size(); ++t) {
        set.targets[t].reference = "chr";
        set.targets[t].start = static_cast<std::int64_t>(t) * 100;
        set.targets[t].end = static_cast<std::int64_t>(t) * 100 + 150;
    }
    std::vector<Entry> entries;
    const int n = static_cast<int>(set.candidates.size());
    for (int a = 0; a < n; ++a)
        for (int b = a + 1; b < n; ++b)
            if (set.candidates[static_cast<std::size_t>(a)].target !=
                set.candidates[static_cast<std::size_t>(b)].target)
                entries.push_back({a, b, 1 + (a + b) % 2});
    CandidatePairs pairs;
    pairs.links = AmpliconPairs::FromEntries(n, entries, 3, PairMeasure::Score, 3);
    pairs.own.resize(static_cast<std::size_t>(n));
    EXPECT_EQ(OverlappingTargets(set).size(), 7u);

    ChoiceRequest request;
    request.pools = 2;
    request.iterations = 2000;
    request.threads = 2;
    auto result = ChooseCandidates(set, pairs, request);
    ASSERT_TRUE(result.ok()) << result.error().message;
    ExpectValid(set, *result, 2);
    for (std::size_t t = 0; t + 1 < set.targets.size(); ++t)
        EXPECT_NE(result->poolOf[t], result->poolOf[t + 1]);
    EXPECT_EQ(result->objective.pools.overlaps, 0);

    // Three targets over one point need three pools.
    set.targets[2].start = 120;
    auto tooFew = ChooseCandidates(set, pairs, request);
    ASSERT_FALSE(tooFew.ok());
    EXPECT_EQ(tooFew.error().code, kOverlapsUnavoidable);
    EXPECT_EQ(tooFew.error().message,
              "targets \"t0\", \"t1\" and \"t2\" overlap one another: they need 3 pools, not 2");
    // Restoring the tiling but capping each pool at 3 targets leaves room for only 6 of the 8
    // targets in 2 pools.
    request.maxSize = 3;
    set.targets[2].start = 200;
    auto full = ChooseCandidates(set, pairs, request);
    ASSERT_FALSE(full.ok());
    EXPECT_EQ(full.error().code, kPoolsTooSmall);
}

// Real primers: a candidate whose forward primer pairs with its own reverse
// is passed over for a clean one, and the table names what was chosen.
TEST(ChooseCandidates, RealScreenAvoidsACandidatesOwnDimer) {
    // a0R is the reverse complement of a0F, so candidate a/0 pairs with itself. The search must
    // take a/1 even though its penalty of 0.9 is higher.
    const std::string tsv =
        "target\tcandidate\tname\tsequence\tpenalty\n"
        "a\t0\ta0F\tGCGCGAATTCGCGCAAAAAA\t0.1\n"
        "a\t0\ta0R\tTTTTTTGCGCGAATTCGCGC\t0.1\n"
        "a\t1\ta1F\tACTGACTGACCTAGTCAGTA\t0.9\n"
        "a\t1\ta1R\tCAGTTGACAGTACAGTTGAC\t0.9\n"
        "b\t0\tb0F\tTAGCTAACGTTAGCTATCCA\t0.2\n"
        "b\t0\tb0R\tGTCATGCAAGTCAGGTATCA\t0.2\n";
    auto set = ParseCandidates(tsv, "c.tsv", std::nullopt, {});
    ASSERT_TRUE(set.ok()) << set.error().message;
    PairScreenOptions options;
    options.threshold = 6;
    options.threads = 1;
    auto pairs = ScreenCandidatePairs(*set, options);
    ASSERT_TRUE(pairs.ok()) << pairs.error().message;
    // a/0 pairs with itself: a palindrome, and its forward with its reverse.
    EXPECT_FALSE(pairs->own[0].empty());
    ChoiceRequest request;
    request.pools = 1;
    request.iterations = 200;
    request.threads = 1;
    auto result = ChooseCandidates(*set, *pairs, request);
    ASSERT_TRUE(result.ok()) << result.error().message;
    // Candidates are numbered across the set (a0=0, a1=1, b0=2), so {1, 2} means a/1 and b/0.
    EXPECT_EQ(result->candidateOf, (std::vector<int>{1, 2}));
    EXPECT_EQ(result->keptFirst, 1);
    // With a single pool, every row's pool column reads 1.
    EXPECT_EQ(ChoiceTable(*set, *result),
              "target\tcandidate\tname\tsequence\tpool\tpenalty\n"
              "a\t1\ta1F\tACTGACTGACCTAGTCAGTA\t1\t0.9\n"
              "a\t1\ta1R\tCAGTTGACAGTACAGTTGAC\t1\t0.9\n"
              "b\t0\tb0F\tTAGCTAACGTTAGCTATCCA\t1\t0.2\n"
              "b\t0\tb0R\tGTCATGCAAGTCAGGTATCA\t1\t0.2\n");
    // Its own table reads back as candidates: one each, as chosen.
    auto again = ParseCandidates(ChoiceTable(*set, *result), "out.tsv", std::nullopt, {});
    ASSERT_TRUE(again.ok()) << again.error().message;
    EXPECT_EQ(again->candidates.size(), 2u);
    EXPECT_EQ(again->candidates[0].label, "1");
    EXPECT_DOUBLE_EQ(again->candidates[0].penalty, 0.9);
    // On reading back, the pool and penalty columns are kept as extra columns, while the penalty
    // is still parsed as 0.9.
    EXPECT_EQ(again->otherColumns, (std::vector<std::string>{"pool", "penalty"}));
}

TEST(ChooseCandidates, AStopEndsItWithAChoice) {
    std::mt19937 random(5);
    CandidateSet set = Targets(std::vector<int>(40, 4));
    const CandidatePairs pairs = RandomPairs(set, random);
    std::stop_source stop;
    // The stop is requested before the call, yet a valid choice must still come back, flagged as
    // stopped.
    stop.request_stop();
    ChoiceRequest request;
    request.pools = 3;
    request.threads = 2;
    auto result = ChooseCandidates(set, pairs, request, {}, stop.get_token());
    ASSERT_TRUE(result.ok());
    EXPECT_TRUE(result->stopped);
    ExpectValid(set, *result, 3);
}

}  // namespace
}  // namespace vantrel
