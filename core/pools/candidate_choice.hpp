#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "core/common/result.hpp"
#include "core/pools/amplicon_pairs.hpp"
#include "core/pools/pool_split.hpp"
#include "core/primers/candidates.hpp"

namespace vantrel {

// The exact values of every candidate primer pair, from one screen of all
// candidate primers: `links` treats each candidate as an amplicon (the pairs
// of one candidate's own primers left out), and `own` holds those left out,
// which only the choice of the candidate changes: each primer with itself
// and with the candidate's other primers.
struct CandidatePairs {
    AmpliconPairs links;  // amplicon = candidate; links of two candidates of one target never count
    // Per candidate, its own pairs with a hit, as levels of their own scale
    // (level 0 is ownBase, a higher level is worse, as in AmpliconPairs).
    std::vector<std::vector<std::uint8_t>> own;
    int ownLevels = 0;
    int ownBase = 0;

    // The value of an own level: a score, or the lower end of a free-energy bin.
    [[nodiscard]] int OwnLevelValue(int level) const {
        return links.measure() == PairMeasure::Score ? ownBase + level : ownBase - level;
    }
};

// Screens every candidate primer against every other once (threads, memory
// and stop as ScreenAmpliconPairs), and each candidate's own pairs.
Result<CandidatePairs> ScreenCandidatePairs(const CandidateSet& set,
                                            const PairScreenOptions& options,
                                            std::stop_token stop = {});

// How bad a choice is, compared lexicographically: the split's objective over
// the pairs of chosen candidates that share a pool, then the chosen
// candidates' own pairs level by level from the worst, then the sum of their
// penalties.
struct ChoiceObjective {
    SplitObjective pools;
    std::vector<std::int64_t> own;  // per own level, level 0 first
    double penalty = 0.0;
    friend bool operator==(const ChoiceObjective&, const ChoiceObjective&) = default;
};

// True when `a` is the better choice.
bool Better(const ChoiceObjective& a, const ChoiceObjective& b);

// The split's text, then "; own pairs: score 5: 2" and the penalty.
std::string ChoiceObjectiveText(const ChoiceObjective& objective, const CandidatePairs& pairs,
                                int levels = 4);

// Targets whose spans overlap (first < second), sorted.
std::vector<std::pair<int, int>> OverlappingTargets(const CandidateSet& set);

// The objective of a choice from scratch: per target its candidate (an index
// into set.candidates) and its pool.
ChoiceObjective EvaluateChoice(const CandidateSet& set, const CandidatePairs& pairs,
                               std::span<const std::pair<int, int>> overlaps,
                               std::span<const int> candidateOf, std::span<const int> poolOf);

struct ChoiceRequest {
    int pools = 2;
    int maxSize = 0;              // the most targets a pool may hold; 0: no limit
    double seconds = 60.0;        // the search stops after this long
    std::int64_t iterations = 0;  // and, when not 0, after this many moves per thread
    std::uint64_t seed = 1;
    unsigned threads = 0;  // 0: every core
};

struct ChoiceProgress {
    double seconds = 0.0;
    std::int64_t iterations = 0;  // moves so far, all threads
    ChoiceObjective best;
};

struct ChoiceResult {
    std::vector<int> candidateOf;  // per target, into set.candidates
    std::vector<int> poolOf;       // per target, 0-based
    ChoiceObjective objective;
    int keptFirst = 0;     // targets whose chosen candidate is their first
    bool stopped = false;  // ended on request before its time
    std::int64_t iterations = 0;
    double seconds = 0.0;
};

// Chooses one candidate per target and puts each target in one of the pools
// so that overlapping targets never share one and no pool holds more than
// maxSize, minimising the objective: a local search on every thread whose
// moves change a target's pool, its candidate or both (a change of candidate
// updates only that candidate's links), with swaps of two targets when the
// pools are full, a tabu list and restarts from the best few choices. The
// same request gives the same choice when it is bounded by iterations.
// `progress` is called a few times a second on the calling thread; a stop
// request ends it with the best choice found.
Result<ChoiceResult> ChooseCandidates(
    const CandidateSet& set, const CandidatePairs& pairs, const ChoiceRequest& request,
    const std::function<void(const ChoiceProgress&)>& progress = {}, std::stop_token stop = {});

// The pools of a choice as the summaries show them: targets as amplicons.
std::vector<PoolSummary> SummarizeChoice(const CandidateSet& set, const CandidatePairs& pairs,
                                         const ChoiceResult& choice, int pools);

// The output table: one row per chosen primer, with the columns target,
// candidate, name, sequence and pool (from 1), then the input table's other
// columns. Tabs and line ends inside a value become spaces.
std::string ChoiceTable(const CandidateSet& set, const ChoiceResult& choice);

}  // namespace vantrel
