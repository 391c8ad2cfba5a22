/*
 * Splits the amplicons of a primer scheme into pools. It reads the scheme while keeping its text,
 * groups primers into amplicons and finds overlaps, then runs a pair screen followed by a search.
 * It writes the input table back with each primer's pool. A SIGINT guard and a watcher thread turn
 * the first Ctrl-C into a stop request that the screen and the search check. --time covers the
 * whole command: the time spent reading is taken off before the split. The options are registered
 * and resolved into a PoolsCommand, which the callback then runs.
 */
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
#include "core/pools/pool_table.hpp"
#include "core/pools/scheme_split.hpp"
#include "core/primers/read_primers.hpp"
#include "core/screens/runs.hpp"
#include "core/thermo/conditions.hpp"
#include "report/report_buffer.hpp"

namespace vantrel::cli {
namespace {

// Written only by the handler and cleared by the guard. A volatile sig_atomic_t is the type a
// handler may set.
volatile std::sig_atomic_t interrupted = 0;
struct sigaction previousInterrupt {};

// The first Ctrl-C asks for the best split so far; the handler that was there
// before (which removes a half-written -o and ends the program) takes the next.
extern "C" void OnInterrupt(int) {
    // Putting the earlier handler back here means the second Ctrl-C goes straight to it.
    interrupted = 1;
    ::sigaction(SIGINT, &previousInterrupt, nullptr);
}

class InterruptGuard {
  public:
    // Clearing the flag first means that a Ctrl-C from an earlier guard is not taken as a new
    // interrupt.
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
    // Restores the earlier handler only if this guard replaced it; if a Ctrl-C already restored
    // it, this repeats the same setting.
    ~InterruptGuard() {
        if (installed_) ::sigaction(SIGINT, &previousInterrupt, nullptr);
    }
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;

  private:
    bool installed_ = false;
};

// Turns Ctrl-C into a stop request at once, whatever the command is doing:
// the pair screen and the search only look at their stop token.
class Watch {
  public:
    // The thread polls the flag every 10 ms and turns it into interrupt_'s stop request, which the
    // screen and the search see at once.
    Watch()
        : thread_([this](std::stop_token own) {
              std::mutex mutex;
              std::condition_variable_any never;
              std::unique_lock lock(mutex);
              while (!own.stop_requested()) {
                  if (interrupted != 0) interrupt_.request_stop();
                  // The predicate is never true, so this is only a sleep that the jthread's own
                  // stop token can cut short.
                  never.wait_for(lock, own, std::chrono::milliseconds(10), [] { return false; });
              }
          }) {}

    [[nodiscard]] std::stop_token interrupt() const { return interrupt_.get_token(); }

  private:
    std::stop_source interrupt_;
    // Declared after interrupt_ so that the jthread is stopped and joined while interrupt_, which
    // its loop uses, still exists.
    std::jthread thread_;  // last: it goes first
};

// Everything read from the scheme, kept together because the split and the table written back both
// need it.
struct Scheme {
    std::string text;  // the file as read, for the table written back
    PrimerFileFormat format = PrimerFileFormat::List;
    PrimerList primers;
    AmpliconSet set;
    AmpliconOverlaps overlaps;
};

// The format is --input-format if given; otherwise List for standard input, or a format guessed
// from the path.
Scheme ReadScheme(const PoolsCommand& command) {
    Scheme scheme;
    ReadOptions readOptions;
    readOptions.capacity = command.maxPrimers;
    const bool piped = IsStandardInput(command.file);
    scheme.format =
        command.inputFormat.value_or(piped ? PrimerFileFormat::List : FormatForPath(command.file));
    // The raw text is kept so that TableWithPools can write the input back with the pools added.
    scheme.text = ReadInputText(command.file, readOptions.maxFileBytes);
    auto primers = ParsePrimers(scheme.text, piped ? kStandardInputName : command.file,
                                scheme.format, readOptions);
    if (!primers) Fail(primers.error(), Stage::Input);
    scheme.primers = std::move(*primers);
    scheme.set = GroupAmplicons(scheme.primers);
    // A sharedName reported by the grouping ends the command as an input error.
    if (scheme.set.sharedName) Fail(*scheme.set.sharedName, Stage::Input);
    scheme.overlaps = FindAmpliconOverlaps(scheme.primers, scheme.set, command.tiling);
    // Overlaps that could not be decided are only noted. Without --tiling, the note adds a hint
    // about numbered names.
    if (!scheme.overlaps.unknown.empty())
        std::fprintf(stderr, "vantrel-cli: note: %s%s\n", scheme.overlaps.unknown.c_str(),
                     command.tiling ? ""
                                    : "; --tiling takes amplicons numbered one after the other "
                                      "in a scheme's names (_1_LEFT, _2_LEFT) to overlap, as in "
                                      "a tiling scheme");
    return scheme;
}

// A pair screen that did not end: Ctrl-C (exit 130), the time, or a failure.
[[noreturn]] void FailScreen(const Error& error, bool byInterrupt, double seconds) {
    // A stop while the interrupt token is set exits with kExitInterrupted. Any other stop is
    // reported as --time running out. Every other error goes through Fail.
    if (error.code == kPairScreenStopped && byInterrupt)
        Fail(kExitInterrupted, Error{error.code,
                                     "interrupted during the screen of the primer pairs, "
                                     "before any split; nothing was written"});
    if (error.code == kPairScreenStopped)
        Fail(kExitOutput,
             Error{error.code, fmt::format("the screen of the primer pairs did not end within "
                                           "--time {} s, before any split; nothing was written (a "
                                           "longer --time gives it room)",
                                           seconds)});
    // A primer too long for the complete estimate is the file's to correct.
    Fail(error, error.code == kDuplexTooLong ? Stage::Input : Stage::Run);
}

SchemeSplit Split(const PoolsCommand& command, const Scheme& scheme, double seconds) {
    // Watch starts a thread, so building it can throw system_error; that is reported as out of
    // memory.
    std::optional<Watch> watch;
    try {
        watch.emplace();
    } catch (const std::system_error&) {
        Fail(OutOfMemoryError(), Stage::Run);  // not even one thread could start
    }
    // Progress is drawn only on a terminal, because each update rewrites the line with \r and an
    // erase sequence.
    const bool terminal = ::isatty(STDERR_FILENO) == 1;
    const AmpliconPairs* screened = nullptr;  // once the pair screen has ended
    bool shown = false;
    SchemeSplitEvents events;
    // Runs once the pair screen has ended. Setting screened lets progress render the best
    // objective, and it marks failures that happen after the screen.
    events.screened = [&](const std::shared_ptr<const AmpliconPairs>& pairs) {
        screened = pairs.get();
        std::fprintf(
            stderr, "%s\n",
            ScreenedPairsLine(scheme.primers, scheme.set, scheme.overlaps, command.tiling, *pairs)
                .c_str());
    };
    // Updates that arrive before the screen ends are dropped, since ObjectiveText needs the
    // screened pairs.
    events.progress = [&](const SplitProgress& p) {
        if (!terminal || screened == nullptr) return;
        std::fprintf(stderr, "\r\033[K%.1f s, best: %s", p.seconds,
                     ObjectiveText(p.best, *screened, 3).c_str());
        std::fflush(stderr);
        shown = true;
    };
    SchemeSplitRequest request = command.split;
    request.search.seconds = seconds;
    // The search gets the seconds left after reading and the watch's interrupt token, so Ctrl-C
    // stops the screen or the search.
    auto split = SplitScheme(scheme.primers, scheme.set, scheme.overlaps, request, events,
                             watch->interrupt());
    // Clears the last progress line, so later messages start on an empty line.
    if (shown) std::fputs("\r\033[K", stderr);
    // A failure before screened was set happened in the pair screen. Its message quotes the --time
    // given (command.seconds), not the seconds that were left.
    if (!split && screened == nullptr)
        FailScreen(split.error(), watch->interrupt().stop_requested(), command.seconds);
    if (!split) Fail(split.error(), Stage::Run);
    return std::move(*split);
}

// An empty output means standard output: it is written and flushed here so that errno names any
// failure. A named file is written atomically.
void WriteTable(const std::string& output, const std::string& table) {
    if (output.empty()) {
        if (std::fwrite(table.data(), 1, table.size(), stdout) != table.size() ||
            std::fflush(stdout) != 0)
            Fail(Error{errno, fmt::format("Cannot write the table to standard output: {}",
                                          std::strerror(errno))},
                 Stage::Run);
    } else if (Status s = WriteFileAtomically(output, table); !s) {
        Fail(s.error(), Stage::Run);
    }
}

}  // namespace

void RunPools(const PoolsCommand& command) {
    // --time holds the whole command: reading, the pair screen and the search.
    const auto started = std::chrono::steady_clock::now();
    // From the start, so that a Ctrl-C while the file is read and grouped
    // ends the command as one in the pair screen does.
    InterruptGuard guard;
    // Reading counts against --time. For example, --time 60 with 2.5 s of reading leaves 57.5 s
    // for the split, and a read longer than --time leaves 0, never a negative.
    const Scheme scheme = ReadScheme(command);
    const double left = std::max(
        0.0, command.seconds -
                 std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    const SchemeSplit split = Split(command, scheme, left);
    // The pools come from split.poolOf, one per primer, and are merged into the table as it was
    // read.
    WriteTable(command.output, TableWithPools(scheme.text, scheme.format, scheme.primers,
                                              scheme.set, split.split.poolOf));
    // The summary goes to standard error, apart from the table.
    std::fputs(SchemeSplitSummary(split).c_str(), stderr);
}

}  // namespace vantrel::cli

namespace vantrel::cli {
namespace {

// The options as given that the resolver and the core read.
struct PoolsTexts {
    // The shared screen options, filled in by AddScreenOptions.
    ScreenOptions screen;
    // Kept as text so that ResolvePools can parse and range-check it; 60 is the default.
    std::string seconds = "60";
    // One of score, dg or duplex-dg; it chooses the measure and the default threshold.
    std::string by = "score";
    // Empty unless --ct is given; Given below passes it on only then.
    std::string ct;
};

// The split's own options and those of the pair screen that the screens do
// not share.
void AddSplitOptions(CLI::App& command, PoolsCommand& pools, PoolsTexts& texts) {
    // Required, from 1 to 1000 pools.
    command
        .add_option("--pools", pools.split.search.pools,
                    "the number of pools to split the amplicons into")
        ->required()
        ->check(CLI::Range(1, 1000));
    command
        .add_option("--max-size", pools.split.search.maxSize,
                    "the most amplicons a pool may hold (default: no limit)")
        ->check(CLI::Range(1, 10'000'000));
    command.add_flag("--keep-pools", pools.split.search.keepPools,
                     "amplicons with a pool in the input keep it (otherwise the input's pools "
                     "are only where the search starts)");
    command.add_flag("--tiling", pools.tiling,
                     "amplicons numbered one after the other in a scheme's names (_1_LEFT, "
                     "_2_LEFT) overlap, as in a tiling scheme, besides those whose coordinates do");
    command.add_option("--time", texts.seconds,
                       "seconds the command may take, the pair screen and the search (default "
                       "60)");
    // A second stop besides the time: a move count per thread, from 1 up to 2^60.
    command
        .add_option("--iterations", pools.split.search.iterations,
                    "also stop after this many moves per thread; with --seed and --threads the "
                    "same split every run")
        ->check(CLI::Range(std::int64_t{1}, std::int64_t{1} << 60));
    command.add_option("--seed", pools.split.search.seed, "the search's random seed (default 1)");
    command
        .add_option("--by", texts.by,
                    "rank in-pool pairs by their highest score, by the lowest dG of their hits or "
                    "by their complete duplex dG (the most stable dimer, gaps allowed, at --salt, "
                    "--ct and --temp), in bins of 1 kcal/mol (default score)")
        ->check(CLI::IsMember({"score", "dg", "duplex-dg"}));
    command.add_option("--ct", texts.ct,
                       fmt::format("total strand concentration of the duplex dG, micromolar "
                                   "(default {})",
                                   kDefaultCtText));
    command
        .add_option("--degenerate", texts.screen.inputs.degenerate,
                    "worst-case: the IUPAC codes stand for their bases in the hits, as the "
                    "screens read them; off: they pair with nothing (default off)")
        ->check(CLI::IsMember({"off", "worst-case"}));
}

// The command as the resolver reads its options.
void ResolvePools(const CLI::App& command, const PoolsTexts& texts, PoolsCommand& pools) {
    // Dereferenced without a check, relying on --by being one of the three values that IsMember
    // allows.
    const PairMeasure measure = *ParsePairMeasure(texts.by);
    ScreenInputs in = texts.screen.inputs;
    // The threshold defaults to the chosen measure's default unless --threshold was given.
    in.threshold = Given(command, "--threshold", texts.screen.threshold)
                       .value_or(fmt::format("{}", DefaultPairThreshold(measure)));
    // Each condition is passed only if Given finds it on the command line, so ResolveScreen fills
    // in the rest.
    in.salt = Given(command, "--salt", texts.screen.salt);
    in.ct = Given(command, "--ct", texts.ct);
    in.dgTemp = Given(command, "--temp", texts.screen.temp);
    in.mg = Given(command, "--mg", texts.screen.mg);
    in.dntp = Given(command, "--dntp", texts.screen.dntp);
    auto setup = ResolveScreen(in);
    if (!setup) Fail(setup.error());
    const auto time = ParseNumber(texts.seconds);
    // The negated test also refuses NaN, since NaN fails both comparisons.
    if (!time || !(*time > 0.0 && *time <= 1e7))
        Fail(Error{kOutOfRange, fmt::format("--time is not a number of seconds above 0 and at "
                                            "most 10000000: {}",
                                            QuoteFound(texts.seconds))},
             Stage::Input);
    pools.file = texts.screen.file;
    // "auto" leaves the format empty, so ReadScheme picks it from standard input or the path.
    pools.inputFormat = texts.screen.inputFormat == "auto"
                            ? std::nullopt
                            : ParsePrimerFileFormat(texts.screen.inputFormat);
    pools.maxPrimers = texts.screen.maxPrimers;
    pools.seconds = *time;
    pools.output = OutputPath(texts.screen.output);
    // As many threads as the screens run: more only add memory.
    const unsigned threads = RunThreads(setup->output.run);
    NoteThreads(in.threads, threads);
    PairScreenOptions& screen = pools.split.screen.pairs;
    screen.measure = measure;
    screen.threshold = setup->output.run.threshold;
    // The screen takes numbers, so the resolved condition texts are parsed back here.
    screen.naMolar = *ParseNumber(setup->conditions.salt);
    screen.ctMicromolar = *ParseNumber(setup->conditions.ct);
    screen.celsius = *ParseNumber(setup->conditions.dgTemp);
    // Mg and dNTP are set only when ResolveScreen returned divalent conditions; otherwise the
    // screen keeps its own values.
    if (setup->divalent) {
        screen.mgMillimolar = setup->divalent->mgMillimolar;
        screen.dntpMillimolar = setup->divalent->dntpMillimolar;
    }
    screen.degenerate = setup->output.run.degenerate;
    screen.engine = setup->output.run.engine;
    screen.threads = threads;
    // The tails that ResolveScreen resolved are carried into the split's screen.
    pools.split.screen.tails = setup->output.tails;
    // The search runs on the same number of threads as the pair screen.
    pools.split.search.threads = threads;
    // Checks the assembled screen options before any file is read, since the callback runs
    // RunPools only after this returns.
    if (auto checked = CheckPairScreen(screen); !checked) Fail(checked.error());
}

}  // namespace

void AddPoolsCommand(CLI::App& app) {
    CLI::App* command = app.add_subcommand(
        "pools",
        "Splits the amplicons of a primer scheme into pools so that the primers that interact "
        "most go to different tubes; writes the table with each primer's pool.");
    // Both structures are shared with the callback so that they outlive this function until
    // parsing is done.
    auto texts = std::make_shared<PoolsTexts>();
    auto pools = std::make_shared<PoolsCommand>();
    AddScreenOptions(*command, texts->screen);
    // --threshold's help is rewritten to give both defaults, because its meaning changes with
    // --by.
    command->get_option("--threshold")
        ->description(
            fmt::format("minimum score of an interacting pair (default {}); with --by "
                        "duplex-dg, the highest duplex dG that counts, kcal/mol (default {})",
                        DefaultPairThreshold(PairMeasure::Score),
                        DefaultPairThreshold(PairMeasure::DuplexDeltaG)));
    AddSplitOptions(*command, *pools, *texts);
    // Resolves, then runs; any Fail ends the command before the split starts.
    command->callback([command, texts, pools] {
        ResolvePools(*command, *texts, *pools);
        RunPools(*pools);
    });
}

}  // namespace vantrel::cli
