#include "cli/pools_command.hpp"

#include <fmt/format.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <stop_token>

#include "core/pools/amplicon_pairs.hpp"
#include "core/pools/amplicons.hpp"
#include "core/pools/pool_split.hpp"
#include "core/pools/pool_table.hpp"
#include "core/primers/reader.hpp"
#include "report/report_buffer.hpp"

namespace vantrel::cli {
namespace {

constexpr int kExitUsage = 2;
constexpr int kExitOutput = 1;

volatile std::sig_atomic_t interrupted = 0;

extern "C" void OnInterrupt(int) {
    interrupted = 1;
}

// Ctrl-C ends the search with the best split so far; a second one ends the program.
class InterruptGuard {
  public:
    InterruptGuard() { previous_ = std::signal(SIGINT, OnInterrupt); }
    ~InterruptGuard() { std::signal(SIGINT, previous_); }
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;

  private:
    void (*previous_)(int) = SIG_DFL;
};

}  // namespace

std::optional<PoolsFailure> RunPools(const PoolsCommand& command) {
    ReadOptions readOptions;
    readOptions.capacity = command.maxPrimers;
    const PrimerFileFormat format = command.inputFormat.value_or(FormatForPath(command.file));
    auto text = ReadPrimerFileText(command.file, readOptions.maxFileBytes);
    if (!text) return PoolsFailure{kExitUsage, text.error().Text()};
    auto primers = ParsePrimerTable(*text, command.file, format, readOptions);
    if (!primers) return PoolsFailure{kExitUsage, primers.error().Text()};

    const AmpliconSet set = GroupAmplicons(*primers);
    const auto overlaps = OverlappingAmplicons(set.amplicons);
    const bool terminal = ::isatty(STDERR_FILENO) == 1;
    std::stop_source stop;
    InterruptGuard guard;

    PairScreenOptions screen;
    screen.threshold = command.threshold;
    screen.measure = command.byDeltaG ? PairMeasure::DeltaG : PairMeasure::Score;
    screen.naMolar = command.naMolar;
    screen.celsius = command.celsius;
    screen.engine = command.engine;
    screen.threads = command.threads;
    const auto started = std::chrono::steady_clock::now();
    auto pairs = ScreenAmpliconPairs(*primers, set, screen, stop.get_token());
    if (!pairs) return PoolsFailure{kExitOutput, pairs.error().Text()};
    std::fprintf(stderr,
                 "%d primers, %zu amplicons, %zu overlapping pairs; %lld primer pairs of "
                 "different amplicons interact\n",
                 primers->count(), set.amplicons.size(), overlaps.size(),
                 static_cast<long long>(pairs->primerPairs()));

    SplitRequest request;
    request.pools = command.pools;
    request.maxSize = command.maxSize;
    request.keepPools = command.keepPools;
    // The time asked for holds the pair screen too.
    request.seconds =
        command.seconds -
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    request.iterations = command.iterations;
    request.seed = command.seed;
    request.threads = command.threads;
    bool shown = false;
    auto progress = [&](const SplitProgress& p) {
        if (interrupted != 0) stop.request_stop();
        if (!terminal) return;
        std::fprintf(stderr, "\r\033[K%.1f s, best: %s", p.seconds,
                     ObjectiveText(p.best, *pairs, 3).c_str());
        std::fflush(stderr);
        shown = true;
    };
    auto split = SplitIntoPools(set, *pairs, overlaps, request, progress, stop.get_token());
    if (shown) std::fputs("\r\033[K", stderr);
    if (!split) {
        const int code = split.error().code;
        return PoolsFailure{code == kNoValidSplit ? kExitOutput : kExitUsage, split.error().Text()};
    }

    const std::string table = TableWithPools(*text, format, *primers, set, split->poolOf);
    if (command.output.empty()) {
        if (std::fwrite(table.data(), 1, table.size(), stdout) != table.size() ||
            std::fflush(stdout) != 0)
            return PoolsFailure{kExitOutput, "Cannot write the table to standard output"};
    } else if (Status s = WriteFileAtomically(command.output, table); !s) {
        return PoolsFailure{kExitOutput, s.error().Text()};
    }

    const auto summaries = SummarizePools(set, *pairs, split->poolOf, command.pools);
    for (std::size_t p = 0; p < summaries.size(); ++p) {
        const PoolSummary& s = summaries[p];
        std::string worst = "no interacting pair";
        if (s.worstLevel >= 0)
            worst = fmt::format(
                "{} {}, {} pair{} at it", command.byDeltaG ? "lowest dG bin" : "worst score",
                pairs->LevelValue(s.worstLevel), s.pairsAtWorst, s.pairsAtWorst == 1 ? "" : "s");
        std::fprintf(stderr, "pool %zu: %d amplicons, %d primers, %s\n", p + 1, s.amplicons,
                     s.primers, worst.c_str());
    }
    std::fprintf(stderr, "%s; %lld moves in %.1f s%s\n",
                 ObjectiveText(split->objective, *pairs, 6).c_str(),
                 static_cast<long long>(split->iterations), split->seconds,
                 split->optimal ? ", no better split exists" : (split->stopped ? ", stopped" : ""));
    return std::nullopt;
}

}  // namespace vantrel::cli
