#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <stop_token>
#include <string_view>
#include <vector>

#include "core/common/error_codes.hpp"
#include "core/common/result.hpp"
#include "core/primers/primer_list.hpp"
#include "core/screens/cut_offs.hpp"
#include "core/screens/engine.hpp"
#include "core/screens/hit.hpp"
#include "core/screens/passes.hpp"
#include "core/thermo/conditions.hpp"
#include "core/thermo/degenerate.hpp"

namespace vantrel {

// The two screens a run can be: every pair of primers, or each primer folding on itself.
enum class ScreenKind { Dimer, Hairpin };

// "dimer" or "hairpin": the screen's name in options, exports and records.
const char* ScreenName(ScreenKind kind);

// Receives a run's output in report order, on the thread that runs it.
class ScreenSink {
  public:
    virtual ~ScreenSink() = default;
    // The hits of one outer pass (one primer for the hairpin screen), estimates
    // filled in, in report order. Called for every pass, also one without hits.
    // A failure (the report could not be written) ends the run with that error.
    virtual Status OnPass(int runIndex, std::span<const Hit> hits) = 0;
    // The same pass for a sink that keeps the hits: it may move them out (the
    // run reads only their number afterwards), sparing a copy of every string.
    virtual Status TakePass(int runIndex, std::vector<Hit>& hits) { return OnPass(runIndex, hits); }
    // Hits of a pass rich in them, handed on before the pass ends (about a MiB
    // at a time, so that such a pass never waits whole): more of the same pass
    // follows, and TakePass ends it with its last hits. A sink that marks the
    // end of a pass (progress, a count of passes) overrides this one.
    virtual Status TakePiece(int runIndex, std::vector<Hit>& hits) {
        return TakePass(runIndex, hits);
    }
};

// The message of kOutOfMemory, for whatever part of a command ran out.
Error OutOfMemoryError();

struct RunOptions {
    double threshold = 7.0;  // minus infinity: any score (the cut-offs alone decide)
    CutOffs cutOffs;         // checked at the conditions the run starts with
    // Only the hits with a paired position on a primer's 3'-terminal base
    // (TouchesThreePrimeEnd), in the order they come.
    bool threePrimeOnly = false;
    // Where a hit must pair besides (tails, nearness to a 3' end), in the
    // same way: the other hits are dropped before any output sees them.
    PositionFilters positions;
    // Off: N and every letter but A, C, G, T, U pair with nothing. WorstCase:
    // the IUPAC codes stand for their bases, and the estimates take the most
    // stable bases at the conditions the run starts with.
    DegenerateMode degenerate = DegenerateMode::Off;
    Engine engine = Engine::Fast;
    unsigned threads = 0;  // 0: every core; more than the cores: the cores (see below)
    // Runs `threads` threads even past the cores. Without it the count stops at
    // the cores: more threads only add memory (each runs rows ahead), not speed.
    bool oversubscribe = false;
    // The outer passes to run (a shard of the screen); empty: all of them.
    std::optional<PassRange> passes;
    // When not empty, one value per primer: the primer-dimer screen compares
    // only primers with the same value (the tubes of a multiplex panel) and
    // skips the other pairs. The hits are those of the full screen with the
    // other pairs left out, in the same order.
    std::vector<int> groups;
};

struct RunSummary {
    std::int64_t comparisons = 0;  // pairs (dimer) or primers (hairpin) its passes were to compare
                                   // (the same-group pairs only, with groups)
    std::int64_t hits = 0;         // blocks written
    int passes = 0;                // outer passes completed
    bool stopped = false;          // ended early on request
};

// The minimum score that drops the score condition: any score will do, and
// the cut-offs alone decide.
inline constexpr const char* kAnyScoreText = "none";

// The minimum score a text names: a number, or kAnyScoreText for minus
// infinity (letter case and blanks around it ignored).
std::optional<double> ParseThreshold(std::string_view text);

// The threads a run with `options` uses: the cores for 0, at most the cores
// unless oversubscribe asks for more.
unsigned RunThreads(const RunOptions& options);

// N(N+1)/2: every pair of distinct primers once and each primer with itself.
std::int64_t DimerComparisonCount(int primerCount);
// The pairs of primers with the same value of `groups` that the passes compare.
std::int64_t GroupedComparisonCount(std::span<const int> groups,
                                    std::optional<PassRange> passes = std::nullopt);

// The primer-dimer screen. Before the first pair it rewrites the temperature
// text in its general number form ("37.0" becomes "37"); a temperature that is
// not a number stops it before it starts. With cut-offs or degenerate codes read as bases the Na+
// and strand concentrations are checked before the first pair too. A stop request ends the run
// after the pair under way: the hits so far are kept, in order.
Result<RunSummary> RunDimerScreen(const PrimerList& primers, const RunOptions& options,
                                  ConditionSource& source, ThermoConditions& conditions,
                                  ScreenSink& sink, std::stop_token stop = {});

// The hairpin screen. The Na+ and strand concentrations are checked once
// before it starts. A stop request ends it after the primer under way.
Result<RunSummary> RunHairpinScreen(const PrimerList& primers, const RunOptions& options,
                                    ConditionSource& source, ThermoConditions& conditions,
                                    ScreenSink& sink, std::stop_token stop = {});

// The screen `kind` names, as RunDimerScreen or RunHairpinScreen.
Result<RunSummary> RunScreen(ScreenKind kind, const PrimerList& primers, const RunOptions& options,
                             ConditionSource& source, ThermoConditions& conditions,
                             ScreenSink& sink, std::stop_token stop = {});

}  // namespace vantrel
