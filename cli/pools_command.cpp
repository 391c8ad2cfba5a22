#include "cli/pools_command.hpp"

#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <stop_token>
#include <system_error>
#include <thread>

#include "cli/command.hpp"
#include "cli/commands.hpp"
#include "cli/screen_options.hpp"
#include "core/common/error_codes.hpp"
#include "core/common/number_text.hpp"
#include "core/common/quoted_text.hpp"
#include "core/pools/amplicon_pairs.hpp"
#include "core/pools/amplicons.hpp"
#include "core/pools/pool_split.hpp"
#include "core/pools/pool_table.hpp"
#include "core/primers/read_primers.hpp"
#include "core/primers/tails.hpp"
#include "core/screens/runs.hpp"
#include "report/report_buffer.hpp"

namespace vantrel::cli {
namespace {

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

}  // namespace

void RunPools(const PoolsCommand& command) {
    // --time holds the whole command: reading, the pair screen and the search.
    const auto started = std::chrono::steady_clock::now();
    const auto deadline = started + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                        std::chrono::duration<double>(command.seconds));
    // From the start, so that a Ctrl-C while the file is read and grouped
    // ends the command as one in the pair screen does.
    InterruptGuard guard;
    ReadOptions readOptions;
    readOptions.capacity = command.maxPrimers;
    const bool piped = IsStandardInput(command.file);
    const PrimerFileFormat format =
        command.inputFormat.value_or(piped ? PrimerFileFormat::List : FormatForPath(command.file));
    const auto text = ReadInputText(command.file, readOptions.maxFileBytes);
    auto primers =
        ParsePrimers(text, piped ? kStandardInputName : command.file, format, readOptions);
    if (!primers) Fail(primers.error(), Stage::Input);
    // Adapter dimers share the tube too: the pairs are screened with the tails on.
    AddTails(*primers, command.tails);

    const AmpliconSet set = GroupAmplicons(*primers);
    if (set.sharedName) Fail(*set.sharedName, Stage::Input);
    const AmpliconOverlaps found = FindAmpliconOverlaps(*primers, set, command.tiling);
    const auto& overlaps = found.pairs;
    if (!found.unknown.empty())
        std::fprintf(stderr, "vantrel-cli: note: %s%s\n", found.unknown.c_str(),
                     command.tiling ? ""
                                    : "; --tiling takes amplicons numbered one after the other "
                                      "in a scheme's names (_1_LEFT, _2_LEFT) to overlap, as in "
                                      "a tiling scheme");
    const bool terminal = ::isatty(STDERR_FILENO) == 1;
    std::optional<Watch> watch;
    try {
        watch.emplace(deadline);
    } catch (const std::system_error&) {
        Fail(OutOfMemoryError(), Stage::Run);  // not even one thread could start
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
        if (code == kPairScreenStopped && watch->interrupt().stop_requested())
            Fail(kExitInterrupted, Error{code,
                                         "interrupted during the screen of the primer pairs, "
                                         "before any split; nothing was written"});
        if (code == kPairScreenStopped)
            Fail(kExitOutput,
                 Error{code, fmt::format("the screen of the primer pairs did not end within "
                                         "--time {} s, before any split; nothing was written (a "
                                         "longer --time gives it room)",
                                         command.seconds)});
        Fail(pairs.error(), Stage::Run);
    }
    std::fprintf(stderr,
                 "%d primers, %zu amplicons, %zu overlapping pairs%s; %lld primer pairs of "
                 "different amplicons interact\n",
                 primers->count(), set.amplicons.size(), overlaps.size(),
                 command.tiling ? fmt::format(" ({} by coordinates, {} by tiling)",
                                              found.fromCoordinates, found.fromTiling)
                                      .c_str()
                                : "",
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
    if (!split) Fail(split.error(), Stage::Run);

    const std::string table = TableWithPools(text, format, *primers, set, split->poolOf);
    if (command.output.empty()) {
        if (std::fwrite(table.data(), 1, table.size(), stdout) != table.size() ||
            std::fflush(stdout) != 0)
            Fail(Error{errno, fmt::format("Cannot write the table to standard output: {}",
                                          std::strerror(errno))},
                 Stage::Run);
    } else if (Status s = WriteFileAtomically(command.output, table); !s) {
        Fail(s.error(), Stage::Run);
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
}

}  // namespace vantrel::cli

namespace vantrel::cli {

void AddPoolsCommand(CLI::App& app) {
    CLI::App* command = app.add_subcommand(
        "pools",
        "Splits the amplicons of a primer scheme into pools so that the primers that interact "
        "most go to different tubes; writes the table with each primer's pool.");
    auto options = std::make_shared<ScreenOptions>();
    auto pools = std::make_shared<PoolsCommand>();
    auto seconds = std::make_shared<std::string>("60");
    auto by = std::make_shared<std::string>("score");
    AddScreenOptions(*command, *options);
    command->get_option("--threshold")
        ->description(fmt::format("minimum score of an interacting pair (default {})",
                                  PairScreenOptions{}.threshold));
    command->add_option("--pools", pools->pools, "the number of pools to split the amplicons into")
        ->required()
        ->check(CLI::Range(1, 1000));
    command
        ->add_option("--max-size", pools->maxSize,
                     "the most amplicons a pool may hold (default: no limit)")
        ->check(CLI::Range(1, 10'000'000));
    command->add_flag("--keep-pools", pools->keepPools,
                      "amplicons with a pool in the input keep it (otherwise the input's pools "
                      "are only where the search starts)");
    command->add_flag(
        "--tiling", pools->tiling,
        "amplicons numbered one after the other in a scheme's names (_1_LEFT, "
        "_2_LEFT) overlap, as in a tiling scheme, besides those whose coordinates do");
    command->add_option("--time", *seconds,
                        "seconds the command may take, the pair screen and the search (default "
                        "60)");
    command
        ->add_option("--iterations", pools->iterations,
                     "also stop after this many moves per thread; with --seed and --threads the "
                     "same split every run")
        ->check(CLI::Range(std::int64_t{1}, std::int64_t{1} << 60));
    command->add_option("--seed", pools->seed, "the search's random seed (default 1)");
    command
        ->add_option("--by", *by,
                     "rank in-pool pairs by their highest score or their lowest dG, in bins of 1 "
                     "kcal/mol (default score)")
        ->check(CLI::IsMember({"score", "dg"}));
    command->callback([command, options, pools, seconds, by] {
        ScreenInputs in = options->inputs;
        in.threshold = Given(*command, "--threshold", options->threshold)
                           .value_or(fmt::format("{}", PairScreenOptions{}.threshold));
        in.salt = Given(*command, "--salt", options->salt);
        in.dgTemp = Given(*command, "--temp", options->temp);
        auto setup = ResolveScreen(in);
        if (!setup) Fail(setup.error());
        const auto time = ParseNumber(*seconds);
        if (!time || !(*time > 0.0 && *time <= 1e7))
            Fail(Error{kOutOfRange,
                       fmt::format("--time is not a number of seconds above 0 and at most "
                                   "10000000: {}",
                                   QuoteFound(*seconds))},
                 Stage::Input);
        pools->file = options->file;
        pools->inputFormat = options->inputFormat == "auto"
                                 ? std::nullopt
                                 : ParsePrimerFileFormat(options->inputFormat);
        pools->maxPrimers = options->maxPrimers;
        pools->seconds = *time;
        // As many threads as the screens run: more only add memory.
        pools->threads = RunThreads(setup->output.run);
        NoteThreads(in.threads, pools->threads);
        pools->output = OutputPath(options->output);
        pools->byDeltaG = *by == "dg";
        pools->threshold = setup->output.run.threshold;
        pools->naMolar = *ParseNumber(setup->conditions.salt);
        pools->celsius = *ParseNumber(setup->conditions.dgTemp);
        pools->engine = setup->output.run.engine;
        pools->tails = setup->output.tails;
        RunPools(*pools);
    });
}

}  // namespace vantrel::cli
