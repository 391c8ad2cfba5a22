// vantrel-cli choose: one candidate pair per target, and its pool.
#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <system_error>

#include "cli/command.hpp"
#include "cli/commands.hpp"
#include "cli/interrupt_watch.hpp"
#include "core/common/error_codes.hpp"
#include "core/common/number_text.hpp"
#include "core/common/quoted_text.hpp"
#include "core/pools/candidate_choice.hpp"
#include "core/primers/candidates.hpp"
#include "core/screens/runs.hpp"
#include "report/report_buffer.hpp"

namespace vantrel::cli {
namespace {

// What `vantrel-cli choose` was asked, as given on the command line.
struct ChooseOptions {
    // Path of the candidates file; "-" or "/dev/stdin" reads standard input instead, as
    // IsStandardInput decides.
    std::string file;
    // "auto" passes no format to ParseCandidates so it judges by the content; any other value goes
    // through ParseCandidateFormat.
    std::string inputFormat = "auto";
    // Becomes the capacity of the read, checked by --max-primers against 1 to
    // kPipelinePrimerCapacity.
    int maxPrimers = kDefaultCandidatePrimerCapacity;
    int pools = 0;
    // Stays 0 unless --max-size is given, and goes to the request as is.
    int maxSize = 0;
    // Kept as text and parsed in RunChoose, so the range error can quote exactly what was typed.
    std::string seconds = "60";
    std::int64_t iterations = 0;
    std::uint64_t seed = 1;
    std::string by = "score";
    std::string output;
    // These three are used only when their option was actually given (see Given); otherwise the
    // defaults apply.
    std::string threshold;
    std::string salt;
    std::string temp;
    // Filled directly by --engine, --threads and --oversubscribe, then copied into the resolved
    // screen inputs.
    ScreenInputs inputs;
};

// An empty output means standard output; a short write or a failed flush there fails with errno,
// and a file is written through WriteFileAtomically, both at the Run stage.
void Write(const std::string& table, const std::string& output) {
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

// Runs in a fixed order: resolve settings, check --time, start the clock, read the candidates,
// screen their pairs, search, write the table, then print pool summaries. Only the table goes to
// the output; every note and summary goes to standard error.
void RunChoose(const CLI::App& app, ChooseOptions& o) {
    ScreenInputs in = o.inputs;
    // Without --threshold the default of PairScreenOptions is formatted as text, so ResolveScreen
    // always gets a threshold.
    in.threshold = Given(app, "--threshold", o.threshold)
                       .value_or(fmt::format("{}", PairScreenOptions{}.threshold));
    in.salt = Given(app, "--salt", o.salt);
    in.dgTemp = Given(app, "--temp", o.temp);
    auto setup = ResolveScreen(in);
    if (!setup) Fail(setup.error());
    const auto seconds = ParseNumber(o.seconds);
    // The negated form also rejects NaN, since every comparison with NaN is false.
    if (!seconds || !(*seconds > 0.0 && *seconds <= 1e7))
        Fail(Error{kOutOfRange, fmt::format("--time is not a number of seconds above 0 and at "
                                            "most 10000000: {}",
                                            QuoteFound(o.seconds))},
             Stage::Input);
    // The threads actually used can be fewer than those asked; NoteThreads tells the user when
    // they are.
    const unsigned threads = RunThreads(setup->output.run);
    NoteThreads(in.threads, threads);

    // --time holds the whole command: reading, the pair screen and the search.
    const auto started = std::chrono::steady_clock::now();
    // Converts the fractional seconds to the clock's own duration; for example, --time 60 puts the
    // deadline 60 s after started. The 1e7 cap keeps the conversion in range.
    const auto deadline = started + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                        std::chrono::duration<double>(*seconds));
    InterruptGuard guard;
    ReadOptions read;
    read.capacity = o.maxPrimers;
    const bool piped = IsStandardInput(o.file);
    // Reading and parsing happen after started, so they spend the --time budget too.
    const std::string text = ReadInputText(o.file, read.maxFileBytes);
    auto set = ParseCandidates(
        text, piped ? kStandardInputName : o.file,
        o.inputFormat == "auto" ? std::nullopt : ParseCandidateFormat(o.inputFormat), read);
    if (!set) Fail(set.error(), Stage::Input);

    // Built inside the try so that a std::system_error from constructing the watch ends the
    // command as an out-of-memory failure.
    std::optional<InterruptWatch> watch;
    try {
        watch.emplace(deadline);
    } catch (const std::system_error&) {
        Fail(OutOfMemoryError(), Stage::Run);
    }
    std::stop_source screenStop;
    // Both an interrupt and the deadline stop the pair screen through one source. A callback whose
    // token is already stopped runs at once on construction, so a deadline that has already passed
    // stops the screen before it starts.
    const std::stop_callback onInterrupt(watch->interrupt(), [&] { screenStop.request_stop(); });
    const std::stop_callback onTime(watch->timeUp(), [&] { screenStop.request_stop(); });
    PairScreenOptions screen;
    screen.threshold = setup->output.run.threshold;
    screen.measure = o.by == "dg" ? PairMeasure::DeltaG : PairMeasure::Score;
    // Dereferenced without a check, relying on ResolveScreen having produced numeric salt and
    // temperature text.
    screen.naMolar = *ParseNumber(setup->conditions.salt);
    screen.celsius = *ParseNumber(setup->conditions.dgTemp);
    screen.engine = setup->output.run.engine;
    screen.threads = threads;
    auto pairs = ScreenCandidatePairs(*set, screen, screenStop.get_token());
    if (!pairs) {
        const int code = pairs.error().code;
        // The interrupt is checked first: a stopped screen with an interrupt pending is reported
        // as interrupted, and any other stop can only be the deadline.
        if (code == kPairScreenStopped && watch->interrupt().stop_requested())
            Fail(kExitInterrupted, Error{code,
                                         "interrupted during the screen of the candidate "
                                         "primers, before any choice; nothing was written"});
        if (code == kPairScreenStopped)
            Fail(kExitOutput,
                 Error{code, fmt::format("the screen of the candidate primers did not end within "
                                         "--time {} s, before any choice; nothing was written (a "
                                         "longer --time gives it room)",
                                         o.seconds)});
        Fail(pairs.error(), Stage::Run);
    }
    // Counted here only for the summary line below.
    const auto overlaps = OverlappingTargets(*set);
    std::fprintf(stderr,
                 "%zu targets, %zu candidates, %d candidate primers, %zu overlapping pairs of "
                 "targets; %lld primer pairs of different candidates interact\n",
                 set->targets.size(), set->candidates.size(), set->primers.count(), overlaps.size(),
                 static_cast<long long>(pairs->links.primerPairs()));

    ChoiceRequest request;
    request.pools = o.pools;
    request.maxSize = o.maxSize;
    // Gives the search whatever remains of --time, floored at zero; for example, --time 60 with
    // 12.5 s spent on reading and screening leaves 47.5 s.
    request.seconds = std::max(
        0.0, std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count());
    request.iterations = o.iterations;
    request.seed = o.seed;
    request.threads = threads;
    // Progress is drawn only on a terminal. "\r\033[K" returns to the line start and clears it, so
    // each report overwrites the last.
    const bool terminal = ::isatty(STDERR_FILENO) == 1;
    bool shown = false;
    auto progress = [&](const ChoiceProgress& p) {
        if (!terminal) return;
        std::fprintf(stderr, "\r\033[K%.1f s, best: %s", p.seconds,
                     ObjectiveText(p.best.pools, pairs->links, 3).c_str());
        std::fflush(stderr);
        shown = true;
    };
    // The search gets only the interrupt token; its time limit comes from request.seconds.
    auto choice = ChooseCandidates(*set, *pairs, request, progress, watch->interrupt());
    // Clears the progress line so the summaries below start on a clean line.
    if (shown) std::fputs("\r\033[K", stderr);
    if (!choice) Fail(choice.error(), Stage::Run);

    // "-" and an empty output both mean standard output after OutputPath.
    Write(ChoiceTable(*set, *choice), OutputPath(o.output));

    const bool byDeltaG = o.by == "dg";
    const auto summaries = SummarizeChoice(*set, *pairs, *choice, o.pools);
    for (std::size_t p = 0; p < summaries.size(); ++p) {
        const PoolSummary& s = summaries[p];
        std::string worst = "no interacting pair";
        // A negative worst level marks a pool with no interacting pair; otherwise the level is
        // shown as its value along with how many pairs sit at it.
        if (s.worstLevel >= 0)
            worst =
                fmt::format("{} {}, {} pair{} at it", byDeltaG ? "lowest dG bin" : "worst score",
                            pairs->links.LevelValue(s.worstLevel), s.pairsAtWorst,
                            s.pairsAtWorst == 1 ? "" : "s");
        std::fprintf(stderr, "pool %zu: %d targets, %d primers, %s\n", p + 1, s.amplicons,
                     s.primers, worst.c_str());
    }
    std::fprintf(stderr, "%s; %lld moves in %.1f s%s\n",
                 ChoiceObjectiveText(choice->objective, *pairs, 6).c_str(),
                 static_cast<long long>(choice->iterations), choice->seconds,
                 choice->stopped ? ", stopped" : "");
    // Reports how many targets ended with their first candidate.
    std::fprintf(stderr, "%d of %zu targets kept their first candidate\n", choice->keptFirst,
                 set->targets.size());
}

}  // namespace

// The options live in a shared ChooseOptions that the callback captures by shared pointer, so the
// parsed values outlive this function until the subcommand runs.
void AddChooseCommand(CLI::App& app) {
    CLI::App* command = app.add_subcommand(
        "choose",
        "Chooses one candidate primer pair for each target and splits the targets into pools, "
        "so that the primers that share a tube interact least; writes the chosen primers with "
        "their pools as TSV.");
    auto o = std::make_shared<ChooseOptions>();
    command
        ->add_option("candidates_file", o->file,
                     "the candidates: a primer design tool's Boulder-IO output (SEQUENCE_ID, "
                     "PRIMER_LEFT_n_SEQUENCE, PRIMER_RIGHT_n_SEQUENCE, PRIMER_PAIR_n_PENALTY), "
                     "or a TSV or CSV table with the columns target, candidate, name, sequence "
                     "and optionally penalty, reference, start and end; - reads standard input")
        ->required();
    command->add_option("--pools", o->pools, "the number of pools to split the targets into")
        ->required()
        ->check(CLI::Range(1, 1000));
    command
        ->add_option("--max-size", o->maxSize,
                     "the most targets a pool may hold (default: no limit)")
        ->check(CLI::Range(1, 10'000'000));
    // Bound as a string, not a number, so RunChoose can check and quote it itself.
    command->add_option("--time", o->seconds,
                        "seconds the command may take, the pair screen and the search (default "
                        "60)");
    command
        ->add_option("--iterations", o->iterations,
                     "also stop after this many moves per thread; with --seed and --threads the "
                     "same choice every run")
        ->check(CLI::Range(std::int64_t{1}, std::int64_t{1} << 60));
    command->add_option("--seed", o->seed, "the search's random seed (default 1)");
    command
        ->add_option("--by", o->by,
                     "rank in-pool pairs by their highest score or their lowest dG, in bins of 1 "
                     "kcal/mol (default score)")
        ->check(CLI::IsMember({"score", "dg"}));
    command
        ->add_option("--input-format", o->inputFormat,
                     "boulder, tsv, csv, or auto: by the content (default auto)")
        ->check(CLI::IsMember({"boulder", "tsv", "csv", "auto"}));
    command
        ->add_option("--max-primers", o->maxPrimers,
                     fmt::format("the most candidate primers a file may hold (default {})",
                                 kDefaultCandidatePrimerCapacity))
        ->check(CLI::Range(1, kPipelinePrimerCapacity));
    command->add_option("--threshold,-t", o->threshold,
                        fmt::format("minimum score of an interacting pair (default {})",
                                    PairScreenOptions{}.threshold));
    command->add_option(
        "--salt", o->salt,
        fmt::format("Na+ concentration of --by dg, mol/L (default {})", kDefaultSaltText));
    command->add_option(
        "--temp", o->temp,
        fmt::format("temperature of --by dg, degrees Celsius (default {})", kDefaultDgTempText));
    command->add_option("--engine", o->inputs.engine, "reference or fast (default fast)")
        ->check(CLI::IsMember({"reference", "fast"}));
    command->add_option("--threads", o->inputs.threads,
                        "threads of the pair screen and the search (default and most: all cores)");
    command->add_flag("--oversubscribe", o->inputs.oversubscribe,
                      "let --threads run more threads than there are cores");
    AddOutputOption(*command, o->output);
    // The callback receives the subcommand rather than the root app, so Given looks up the options
    // of choose.
    command->callback([command, o] { RunChoose(*command, *o); });
}

}  // namespace vantrel::cli
