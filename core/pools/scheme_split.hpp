#pragma once

#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include "core/common/result.hpp"
#include "core/pools/amplicon_pairs.hpp"
#include "core/pools/amplicons.hpp"
#include "core/pools/pool_split.hpp"
#include "core/primers/primer_list.hpp"
#include "core/primers/tails.hpp"

namespace vantrel {

// How a scheme's pairs are screened for a split: the tails go on every
// primer first (adapter dimers share the tube too), as the screens add them.
struct PoolScreen {
    PairScreenOptions pairs;
    Tails tails;
    friend bool operator==(const PoolScreen&, const PoolScreen&) = default;
};

// The pairs of a scheme as one screen found them, kept so that another
// split of the same scheme with the same screen need not screen again.
struct ScreenedPairs {
    PoolScreen screen;
    std::shared_ptr<const AmpliconPairs> pairs;
};

// What a split of a scheme into pools is asked. `search.seconds` holds the
// whole call, the pair screen and the search: the screen stops when it is up.
struct SchemeSplitRequest {
    PoolScreen screen;
    SplitRequest search;
    // Pairs screened before; used when they were screened as `screen` asks.
    ScreenedPairs earlier;
};

// What the caller hears while the split runs, on the thread that runs it.
struct SchemeSplitEvents {
    std::function<void(std::shared_ptr<const AmpliconPairs>)> screened;  // once they are known
    std::function<void(const SplitProgress&)> progress;                  // a few times a second
};

// The split with what it was made from.
struct SchemeSplit {
    ScreenedPairs screened;
    SplitResult split;
    std::vector<PoolSummary> pools;  // one per pool, as SummarizePools gives them
};

// From a scheme read and grouped into amplicons to its split: screens every
// pair of primers of different amplicons (unless `request.earlier` holds
// them), then searches for the best split until the time, the moves or a stop
// request end it. A stop request during the pair screen, or a time that ends
// in it, ends it with kPairScreenStopped.
Result<SchemeSplit> SplitScheme(const PrimerList& primers, const AmpliconSet& set,
                                const AmpliconOverlaps& overlaps, const SchemeSplitRequest& request,
                                const SchemeSplitEvents& events = {}, std::stop_token stop = {});

// "76 primers, 38 amplicons, 37 overlapping pairs; 212 primer pairs of
// different amplicons interact": what the pair screen found, with how the
// overlaps were found when `tiling` added some.
std::string ScreenedPairsLine(const PrimerList& primers, const AmpliconSet& set,
                              const AmpliconOverlaps& overlaps, bool tiling,
                              const AmpliconPairs& pairs);

// One line per pool ("pool 1: 19 amplicons, 38 primers, worst score 5, 1 pair
// at it"), then the objective with the moves and the time.
std::string SchemeSplitSummary(const SchemeSplit& split);

}  // namespace vantrel
