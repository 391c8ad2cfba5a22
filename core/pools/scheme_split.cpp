/*
 * Runs a whole scheme split under one time budget: the primer-pair screen first, then the pool
 * search with whatever time the screen left. SplitScheme reuses an earlier screen when its
 * settings match. Otherwise it screens a tailed copy of the primers through ScreenBefore, which
 * ends on the caller's stop or at the shared deadline through a Deadline timer thread. The
 * screened pairs go to events.screened before the search, and the result gets per-pool summaries
 * that SchemeSplitSummary turns into text, as ScreenedPairsLine does for the screen.
 */
#include "core/pools/scheme_split.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "core/screens/runs.hpp"

namespace vantrel {
namespace {

using Clock = std::chrono::steady_clock;

// Requests a stop of `source` when the deadline comes, unless it goes first.
class Deadline {
  public:
    // The predicate is always false, so the thread wakes only at the deadline or when the
    // jthread's destructor requests its stop, and it stops source only in the first case;
    // destroying a Deadline thus cancels the timer and joins its thread.
    Deadline(std::stop_source source, Clock::time_point at)
        : thread_([source, at](std::stop_token gone) mutable {
              std::mutex mutex;
              std::condition_variable_any never;
              std::unique_lock lock(mutex);
              never.wait_until(lock, gone, at, [] { return false; });
              if (!gone.stop_requested()) source.request_stop();
          }) {}

  private:
    std::jthread thread_;
};

// The pair screen, stopped by the caller or at the deadline.
Result<AmpliconPairs> ScreenBefore(const PrimerList& primers, const AmpliconSet& set,
                                   const PoolScreen& screen, Clock::time_point deadline,
                                   std::stop_token stop) {
    // The tails go on a copy: the caller's list stays as read, and so does
    // the table written from it.
    PrimerList tailed = primers;
    AddTails(tailed, screen.tails);
    std::stop_source halt;
    // The caller's stop is forwarded into halt, which the deadline can also trigger, so the screen
    // watches one token for both.
    const std::stop_callback forward(stop, [&] { halt.request_stop(); });
    std::optional<Deadline> timer;
    try {
        // timer is declared after forward, so it is destroyed and its thread joined first when the
        // function returns.
        timer.emplace(halt, deadline);
    } catch (const std::system_error&) {
        return OutOfMemoryError();  // not even one thread could start
    }
    auto pairs = ScreenAmpliconPairs(tailed, set, screen.pairs, halt.get_token());
    // Halt is only ever stopped by the caller or the deadline, so a stop the caller did not ask
    // for means time ran out and gets its own message; a caller's stop passes through as it came.
    if (!pairs && pairs.error().code == kPairScreenStopped && !stop.stop_requested())
        return Error{kPairScreenStopped, "the screen of the primer pairs did not end in time"};
    return pairs;
}

double SecondsUntil(Clock::time_point deadline) {
    // Clamped at zero, so a screen that used up the whole budget leaves the search 0 seconds
    // rather than a negative time.
    return std::max(0.0, std::chrono::duration<double>(deadline - Clock::now()).count());
}

}  // namespace

Result<SchemeSplit> SplitScheme(const PrimerList& primers, const AmpliconSet& set,
                                const AmpliconOverlaps& overlaps, const SchemeSplitRequest& request,
                                const SchemeSplitEvents& events, std::stop_token stop) {
    // One deadline covers screen and search together: with 60 seconds and a screen that takes 15,
    // the search gets about 45.
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(request.search.seconds));
    SchemeSplit out;
    out.screened = request.earlier;
    // The screen is redone when there is none yet or its settings differ; otherwise the earlier
    // shared pairs are kept.
    if (!out.screened.pairs || !(out.screened.screen == request.screen)) {
        auto pairs = ScreenBefore(primers, set, request.screen, deadline, stop);
        if (!pairs) return pairs.error();
        out.screened.screen = request.screen;
        try {
            out.screened.pairs = std::make_shared<const AmpliconPairs>(std::move(*pairs));
        } catch (const std::bad_alloc&) {
            return OutOfMemoryError();
        }
    }
    const AmpliconPairs& pairs = *out.screened.pairs;
    // Called whether the pairs were reused or new, before the search starts.
    if (events.screened) events.screened(out.screened.pairs);

    SplitRequest search = request.search;
    search.seconds = SecondsUntil(deadline);
    auto split = SplitIntoPools(set, pairs, overlaps.pairs, search, events.progress, stop);
    if (!split) return split.error();
    out.split = std::move(*split);
    // Summaries use the same pool count the search was given.
    out.pools = SummarizePools(set, pairs, out.split.poolOf, search.pools);
    return out;
}

std::string ScreenedPairsLine(const PrimerList& primers, const AmpliconSet& set,
                              const AmpliconOverlaps& overlaps, bool tiling,
                              const AmpliconPairs& pairs) {
    // The coordinate and tiling breakdown of the overlaps appears only when tiling is on.
    return fmt::format(
        "{} primers, {} amplicons, {} overlapping pairs{}; {} primer pairs of "
        "different amplicons interact",
        primers.count(), set.amplicons.size(), overlaps.pairs.size(),
        tiling ? fmt::format(" ({} by coordinates, {} by tiling)", overlaps.fromCoordinates,
                             overlaps.fromTiling)
               : std::string(),
        pairs.primerPairs());
}

std::string SchemeSplitSummary(const SchemeSplit& split) {
    // Requires screened.pairs to be set, as SplitScheme leaves it.
    const AmpliconPairs& pairs = *split.screened.pairs;
    // The pools' lines keep their short words: the unit is in the last line.
    const std::string_view caption = pairs.measure() == PairMeasure::Score ? "worst score"
                                     : pairs.measure() == PairMeasure::DeltaG
                                         ? "lowest dG bin"
                                         : "lowest duplex dG bin";
    std::string out;
    for (std::size_t p = 0; p < split.pools.size(); ++p) {
        const PoolSummary& s = split.pools[p];
        const std::string worst =
            s.worstLevel < 0
                ? std::string("no interacting pair")
                : fmt::format("{} {}, {} pair{} at it", caption, pairs.LevelValue(s.worstLevel),
                              s.pairsAtWorst, s.pairsAtWorst == 1 ? "" : "s");
        out += fmt::format("pool {}: {} amplicons, {} primers, {}\n", p + 1, s.amplicons, s.primers,
                           worst);
    }
    const SplitResult& r = split.split;
    // The last line shows the objective over up to 6 levels; optimal is reported in preference to
    // stopped.
    out += fmt::format("{}; {} moves in {:.1f} s{}\n", ObjectiveText(r.objective, pairs, 6),
                       r.iterations, r.seconds,
                       r.optimal ? ", no better split exists" : (r.stopped ? ", stopped" : ""));
    return out;
}

}  // namespace vantrel
