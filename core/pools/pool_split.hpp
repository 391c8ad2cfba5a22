#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/common/error_codes.hpp"
#include "core/common/result.hpp"
#include "core/pools/amplicon_pairs.hpp"
#include "core/pools/amplicons.hpp"

namespace vantrel {

// How bad a split is, compared lexicographically: first overlapping
// amplicons that share a pool (a valid split has none), then the primer pairs
// of different amplicons that share a pool, level by level from the worst.
struct SplitObjective {
    std::int64_t overlaps = 0;
    std::vector<std::int64_t> counts;  // per level of AmpliconPairs, level 0 first

    // The worst level with a pair, or -1 when no pair shares a pool.
    [[nodiscard]] int worstLevel() const;
    friend bool operator==(const SplitObjective&, const SplitObjective&) = default;
};

// True when `a` is the better split.
bool Better(const SplitObjective& a, const SplitObjective& b);

// How a split's summary names its worst level: "worst score", "lowest dG bin
// (kcal/mol)" or "lowest duplex dG bin (kcal/mol)".
std::string_view MeasureCaption(PairMeasure measure);

// "score 7: 37 pairs, 6: 392, 5: 1203" (or the free-energy bins), at most
// `levels` levels from the worst with a pair; "no pair" when none shares a pool.
std::string ObjectiveText(const SplitObjective& objective, const AmpliconPairs& pairs,
                          int levels = 4);

// The objective of a split from scratch: `poolOf` per amplicon.
SplitObjective EvaluateSplit(const AmpliconPairs& pairs,
                             std::span<const std::pair<int, int>> overlaps,
                             std::span<const int> poolOf);

struct SplitRequest {
    int pools = 2;
    int maxSize = 0;              // the most amplicons a pool may hold; 0: no limit
    bool keepPools = false;       // amplicons with an input pool keep it
    double seconds = 60.0;        // the search stops after this long
    std::int64_t iterations = 0;  // and, when not 0, after this many moves per thread
    std::uint64_t seed = 1;
    unsigned threads = 0;  // 0: every core
};

struct SplitProgress {
    double seconds = 0.0;
    std::int64_t iterations = 0;  // moves so far, all threads
    SplitObjective best;
};

struct SplitResult {
    std::vector<int> poolOf;  // per amplicon, 0-based
    SplitObjective objective;
    bool optimal = false;  // no better split exists
    bool stopped = false;  // ended on request before its time
    std::int64_t iterations = 0;
    double seconds = 0.0;
};

// The input's pools as pool numbers 0..pools-1 per amplicon (-1 where
// unset): pool values in natural order, or whole numbers 1..pools as such.
// An amplicon's pool is that of its first primer with one. With `keep`, more
// pool values than pools are refused.
Result<std::vector<int>> InputPools(const AmpliconSet& set, int pools, bool keep);

// Assigns every amplicon to a pool so that overlapping amplicons never share
// one and no pool holds more than maxSize, minimising the objective. A local
// search on every thread (moves and swaps with per-pool costs kept up to
// date, a tabu list, restarts from the best few splits with kicks aimed at
// the worst pairs when it stalls, now and then from a fresh split), each thread
// from its own seed; the same request gives the same split when it is bounded
// by iterations. `progress` is called a few times a second on the calling
// thread. A stop request ends it with the best split found.
Result<SplitResult> SplitIntoPools(const AmpliconSet& set, const AmpliconPairs& pairs,
                                   std::span<const std::pair<int, int>> overlaps,
                                   const SplitRequest& request,
                                   const std::function<void(const SplitProgress&)>& progress = {},
                                   std::stop_token stop = {});

// One pool of a split, as the summaries show it.
struct PoolSummary {
    int amplicons = 0;
    int primers = 0;
    int worstLevel = -1;  // of the pairs of different amplicons in it; -1: none
    std::int64_t pairsAtWorst = 0;
};
std::vector<PoolSummary> SummarizePools(const AmpliconSet& set, const AmpliconPairs& pairs,
                                        std::span<const int> poolOf, int pools);

}  // namespace vantrel
