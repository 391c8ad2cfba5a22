#include "cli/pools_command.hpp"

#include <fmt/format.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <stop_token>
#include <system_error>
#include <thread>

#include "core/common/error_codes.hpp"
#include "core/pools/amplicon_pairs.hpp"
#include "core/pools/amplicons.hpp"
#include "core/pools/pool_split.hpp"
#include "core/pools/pool_table.hpp"
#include "core/primers/read_primers.hpp"
#include "core/screens/runs.hpp"
#include "report/report_buffer.hpp"

namespace vantrel::cli {
namespace {

constexpr int kExitUsage = 2;
constexpr int kExitOutput = 1;
constexpr int kExitOutOfMemory = 3;
constexpr int kExitInterrupted = 130;  // as a shell reports a program that SIGINT ended

volatile std::sig_atomic_t interrupted = 0;
struct sigaction previousInterrupt {};

// The first Ctrl-C asks for the best split so far; the handler that was there
// before (which removes a half-written -o and ends the program) takes the next.
extern "C" void OnInterrupt(int) {
    interrupted = 1;
    ::sigaction(SIGINT, &previousInterrupt, nullptr);
}

class InterruptGuard {
  public:
    InterruptGuard() {
        interrupted = 0;
        ::sigaction(SIGINT, nullptr, &previousInterrupt);
        // A program started with Ctrl-C ignored (in the background) keeps it so.
        if (previousInterrupt.sa_handler == SIG_IGN) return;
        struct sigaction action {};
        action.sa_handler = OnInterrupt;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGINT, &action, nullptr);
        installed_ = true;
    }
    ~InterruptGuard() {
        if (installed_) ::sigaction(SIGINT, &previousInterrupt, nullptr);
    }
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;

  private:
    bool installed_ = false;
};

// Turns Ctrl-C and the end of the time into stop requests at once, whatever
// the command is doing: the pair screen and the search only look at their
// stop tokens.
class Watch {
  public:
    explicit Watch(std::chrono::steady_clock::time_point deadline)
        : thread_([this, deadline](std::stop_token own) {
              std::mutex mutex;
              std::condition_variable_any never;
              std::unique_lock lock(mutex);
              while (!own.stop_requested()) {
                  if (interrupted != 0) interrupt_.request_stop();
                  if (std::chrono::steady_clock::now() >= deadline) timeUp_.request_stop();
                  never.wait_for(lock, own, std::chrono::milliseconds(10), [] { return false; });
              }
          }) {}

    [[nodiscard]] std::stop_token interrupt() const { return interrupt_.get_token(); }
    [[nodiscard]] std::stop_token timeUp() const { return timeUp_.get_token(); }

  private:
    std::stop_source interrupt_;
    std::stop_source timeUp_;
    std::jthread thread_;  // last: it goes first
};

PoolsFailure OutOfMemory() {
    return PoolsFailure{kExitOutOfMemory, OutOfMemoryError().Text()};
}

}  // namespace

std::optional<PoolsFailure> RunPools(const PoolsCommand& command) {
    // --time holds the whole command: reading, the pair screen and the search.
    const auto started = std::chrono::steady_clock::now();
    const auto deadline = started + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                        std::chrono::duration<double>(command.seconds));
    ReadOptions readOptions;
    readOptions.capacity = command.maxPrimers;
    const PrimerFileFormat format = command.inputFormat.value_or(FormatForPath(command.file));
    auto text = ReadPrimerFileText(command.file, readOptions.maxFileBytes);
    if (!text) return PoolsFailure{kExitUsage, text.error().Text()};
    auto primers = ParsePrimers(*text, command.file, format, readOptions);
    if (!primers) return PoolsFailure{kExitUsage, primers.error().Text()};

    const AmpliconSet set = GroupAmplicons(*primers);
    if (set.sharedName) return PoolsFailure{kExitUsage, set.sharedName->Text()};
    const auto overlaps = OverlappingAmplicons(set.amplicons);
    const bool terminal = ::isatty(STDERR_FILENO) == 1;
    InterruptGuard guard;
    std::optional<Watch> watch;
    try {
        watch.emplace(deadline);
    } catch (const std::system_error&) {
        return OutOfMemory();  // not even one thread could start
    }
    // The pair screen stops at Ctrl-C or at the end of the time, the search
    // at Ctrl-C (it keeps its own time).
    std::stop_source screenStop;
    const std::stop_callback onInterrupt(watch->interrupt(), [&] { screenStop.request_stop(); });
    const std::stop_callback onTime(watch->timeUp(), [&] { screenStop.request_stop(); });

    PairScreenOptions screen;
    screen.threshold = command.threshold;
    screen.measure = command.byDeltaG ? PairMeasure::DeltaG : PairMeasure::Score;
    screen.naMolar = command.naMolar;
    screen.celsius = command.celsius;
    screen.engine = command.engine;
    screen.threads = command.threads;
    auto pairs = ScreenAmpliconPairs(*primers, set, screen, screenStop.get_token());
    if (!pairs) {
        const int code = pairs.error().code;
        if (code == kOutOfMemory) return OutOfMemory();
        if (code == kPairScreenStopped && watch->interrupt().stop_requested())
            return PoolsFailure{kExitInterrupted,
                                "interrupted during the screen of the primer pairs, before any "
                                "split; nothing was written"};
        if (code == kPairScreenStopped)
            return PoolsFailure{
                kExitOutput,
                fmt::format("the screen of the primer pairs did not end within --time {} s, "
                            "before any split; nothing was written (a longer --time gives it room)",
                            command.seconds)};
        return PoolsFailure{kExitOutput, pairs.error().Text()};
    }
    std::fprintf(stderr,
                 "%d primers, %zu amplicons, %zu overlapping pairs; %lld primer pairs of "
                 "different amplicons interact\n",
                 primers->count(), set.amplicons.size(), overlaps.size(),
                 static_cast<long long>(pairs->primerPairs()));

    SplitRequest request;
    request.pools = command.pools;
    request.maxSize = command.maxSize;
    request.keepPools = command.keepPools;
    request.seconds = std::max(
        0.0, std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count());
    request.iterations = command.iterations;
    request.seed = command.seed;
    request.threads = command.threads;
    bool shown = false;
    auto progress = [&](const SplitProgress& p) {
        if (!terminal) return;
        std::fprintf(stderr, "\r\033[K%.1f s, best: %s", p.seconds,
                     ObjectiveText(p.best, *pairs, 3).c_str());
        std::fflush(stderr);
        shown = true;
    };
    auto split = SplitIntoPools(set, *pairs, overlaps, request, progress, watch->interrupt());
    if (shown) std::fputs("\r\033[K", stderr);
    if (!split) {
        const int code = split.error().code;
        if (code == kOutOfMemory) return OutOfMemory();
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
