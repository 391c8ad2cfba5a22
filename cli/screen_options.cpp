/*
 * Registers a screen command's options on a CLI11 app in groups: input and conditions, hit
 * filters, report format, within-pools and shard. It then turns the option text into a setup
 * through the core's ResolveScreen and runs the screen. The run reads and tails the primers and
 * writes the report to -o FILE or standard output. It can also draw a PNG heat map, and it ends
 * with a summary on standard error. CliConditions passes the core's messages straight to standard
 * error, and TerminalProgress draws a throttled count while WriteScreen runs. RecordedOptions
 * gives a shard the text that tells which shards may be merged. ResolveScreenOptions must run on
 * the parsed app before the three-argument RunScreenCommand; the two-argument form does both in
 * that order.
 */
#include "cli/screen_options.hpp"

#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>
#include <optional>
#include <string_view>

#include "cli/command.hpp"
#include "cli/heat_map_image.hpp"
#include "cli/png_file.hpp"
#include "core/common/error_codes.hpp"
#include "core/screens/report_lines.hpp"
#include "core/screens/runs.hpp"
#include "core/shards/shard_plan.hpp"
#include "report/report_buffer.hpp"
#include "report/screen_output.hpp"

namespace vantrel::cli {
namespace {

// The option values stand in for the window's boxes; messages go to standard
// error as they come, and are kept to tell whether the run told them.
class CliConditions final : public TextConditions {
  public:
    // Prints at once and marks `told`. After the run, RunScreenCommand prints ReplacementNotes
    // itself only when no message came through here.
    void ShowMessage(const std::string& text) override {
        std::cerr << text << '\n';
        told = true;
    }
    bool told = false;
};

// "N of M primers" on a terminal's standard error while a run goes on.
class TerminalProgress {
  public:
    // Progress shows only when there is more than one pass and standard error is a terminal. A
    // single primer or a redirected standard error gets no carriage-return lines in its log.
    explicit TerminalProgress(int passes)
        : passes_(passes), shown_(passes > 1 && ::isatty(STDERR_FILENO) == 1) {}
    ~TerminalProgress() { End(); }
    TerminalProgress(const TerminalProgress&) = delete;
    TerminalProgress& operator=(const TerminalProgress&) = delete;

    void Show(int passesDone) {
        if (!shown_) return;
        const auto now = std::chrono::steady_clock::now();
        // Redraws at most once each 200 ms, so thousands of pass callbacks cost only a few writes
        // to the terminal.
        if (now - lastShown_ < std::chrono::milliseconds(200)) return;
        lastShown_ = now;
        onScreen_ = true;
        // The leading carriage return and the missing newline make each count overwrite the last
        // one in place.
        std::fprintf(stderr, "\r%d of %d primers", passesDone, passes_);
        std::fflush(stderr);
    }

    // Clears the progress line, so that what follows starts on a clean line.
    void End() {
        // Only a line that was actually drawn is cleared, by returning to the line's start and
        // erasing to its end. Resetting onScreen_ makes the destructor's second call do nothing
        // after an explicit End.
        if (onScreen_) std::fputs("\r\033[K", stderr);
        onScreen_ = false;
    }

  private:
    const int passes_;
    const bool shown_;
    bool onScreen_ = false;
    std::chrono::steady_clock::time_point lastShown_{};
};

// The options that decide what a run writes, as given, one a line: shards
// run with different ones do not belong together. Where the output goes,
// how it is computed and the header (which a merge writes anew) do not count.
std::string RecordedOptions(const CLI::App& app) {
    // Besides output, threads, engine and header, this also skips --png, help and version,
    // --max-primers and --shard itself. Shards that differ only in these still produce the same
    // text.
    static constexpr std::string_view kIgnored[] = {
        "primer_file", "--output", "--shard", "--threads", "--oversubscribe", "--engine",
        "--header",    "--png",    "--help",  "--version", "--max-primers"};
    std::string text;
    for (const CLI::Option* option : app.get_options()) {
        const std::string name = option->get_name();
        // Options never given are left out, so an omitted --salt and a given `--salt 0.05` yield
        // different texts, even where 0.05 is the default.
        if (option->count() == 0 ||
            std::find(std::begin(kIgnored), std::end(kIgnored), name) != std::end(kIgnored))
            continue;
        // Each option becomes a line such as "--salt=0.05". An option with several results joins
        // them with spaces, in the order the app lists its options.
        text += name + "=";
        for (std::size_t k = 0; k < option->results().size(); ++k)
            text += (k > 0 ? " " : "") + option->results()[k];
        text += "\n";
    }
    return text;
}

}  // namespace

void AddScreenOptions(CLI::App& app, ScreenOptions& o) {
    AddInputOptions(app, o.file, o.inputFormat, o.maxPrimers, o.inputs.tailLeft,
                    o.inputs.tailRight);
    // The score is read as text, so "none" can pass through to the resolver, which decides what it
    // means.
    app.add_option("--threshold,-t", o.threshold,
                   fmt::format("minimum score, or none for any score (default {}; none when "
                               "--max-dg or --min-tm is given)",
                               kDefaultThresholdText));
    app.add_option("--salt", o.salt,
                   fmt::format("Na+ concentration, mol/L (default {})", kDefaultSaltText));
    app.add_option("--temp", o.temp,
                   fmt::format("temperature of the free energy, degrees Celsius (default {})",
                               kDefaultDgTempText));
    app.add_option("--mg", o.mg,
                   "Mg2+ concentration, mmol/L (default 0); given, the estimates take Na+ as "
                   "its equivalent with the Mg2+ not bound by dNTP");
    app.add_option("--dntp", o.dntp, "dNTP concentration, mmol/L (default 0)");
    AddOutputOption(app, o.output);
    // CLI11 refuses any other value while parsing, before the run starts.
    app.add_option("--engine", o.inputs.engine, "reference or fast (default fast)")
        ->check(CLI::IsMember({"reference", "fast"}));
    app.add_option("--threads", o.inputs.threads,
                   "threads of the primer-dimer screen and of pools (default and most: all "
                   "cores)");
    app.add_flag("--oversubscribe", o.inputs.oversubscribe,
                 "let --threads run more threads than there are cores");
}

void AddHitOptions(CLI::App& app, ScreenOptions& o) {
    app.add_option("--max-dg", o.maxDg,
                   "keep only hits whose free energy is at most this, kcal/mol (as the blocks "
                   "print it, at --temp)");
    app.add_option("--min-tm", o.minTm,
                   "keep only hits whose melting temperature is at least this, degrees Celsius");
    app.add_option(
        "--ct", o.ct,
        fmt::format("total strand concentration, micromolar (default {})", kDefaultCtText));
    app.add_option("--degenerate", o.inputs.degenerate,
                   "worst-case: the IUPAC codes R Y S W K M B D H V N stand for their bases, a "
                   "position pairs when some of its bases pair, and the estimates take the most "
                   "stable ones; off: they pair with nothing (default off)")
        ->check(CLI::IsMember({"off", "worst-case"}));
    app.add_flag("--three-prime-only", o.inputs.threePrimeOnly,
                 "keep only the hits with a paired position on a primer's 3'-terminal base");
    // CLI11 checks the range while parsing; 1 means the 3'-terminal base alone.
    app.add_option("--three-prime-within", o.inputs.threePrimeWithin,
                   "keep only the hits with a paired position at most N bases from a primer's "
                   "3' end, the 3'-terminal base counting as 1 (1 is --three-prime-only)")
        ->check(CLI::Range(1, static_cast<int>(kMaxSequenceLength)));
    app.add_flag("--hide-tail-only", o.inputs.hideTailOnly,
                 "drop the hits whose every paired position lies in the tails (--tail-left, "
                 "--tail-right, a table's tail column)");
}

void AddReportOptions(CLI::App& app, ScreenOptions& o) {
    app.add_option("--format", o.format,
                   "report (the report's text), tsv (a row per hit) or json (default report)")
        ->check(CLI::IsMember({"report", "tsv", "json"}));
    app.add_option("--header", o.header,
                   "write the saved report's header before the report (--format report only)")
        ->check(CLI::IsMember({"save-data", "save-as"}));
}

void AddWithinPoolsOption(CLI::App& app, ScreenOptions& o) {
    app.add_flag("--within-pools", o.inputs.withinPools,
                 "compare only primers of the same pool (BED column 5 or the table's pool "
                 "column); the other pairs are skipped");
}

void AddShardOption(CLI::App& app, ScreenOptions& o) {
    app.add_option("--shard", o.shard,
                   "run shard I of N (I/N): the part of the pairs (hairpin: of the primers) that "
                   "falls to it, written as the whole run writes it, with its record beside -o "
                   "FILE in FILE.shard.json; vantrel-cli merge joins the N shards");
}

// Each text option is paired with its name through Given before the core resolves them all at
// once. A refused combination ends in Fail.
ScreenSetup ResolveScreenOptions(const CLI::App& app, ScreenOptions& o) {
    ScreenInputs& in = o.inputs;
    in.threshold = Given(app, "--threshold", o.threshold);
    in.maxDeltaG = Given(app, "--max-dg", o.maxDg);
    in.minTm = Given(app, "--min-tm", o.minTm);
    in.salt = Given(app, "--salt", o.salt);
    in.ct = Given(app, "--ct", o.ct);
    in.dgTemp = Given(app, "--temp", o.temp);
    in.mg = Given(app, "--mg", o.mg);
    in.dntp = Given(app, "--dntp", o.dntp);
    in.header = o.header;
    // The setup comes back as a result; its error is thrown through Fail, and the value is moved
    // out rather than copied.
    auto setup = ResolveScreen(in);
    if (!setup) Fail(setup.error());
    return std::move(*setup);
}

void RunScreenCommand(const CLI::App& app, ScreenOptions& o) {
    RunScreenCommand(app, o, ResolveScreenOptions(app, o));
}

// The option conflicts are checked before the primer file is read, so a bad combination fails at
// the input stage without any reading.
void RunScreenCommand(const CLI::App& app, ScreenOptions& o, ScreenSetup setup) {
    const ScreenInputs& in = o.inputs;
    OutputSettings& settings = setup.output;
    const std::string output = OutputPath(o.output);

    const CLI::Option* png = app.get_option_no_throw("--png");
    // Catches a --png that was given without a file name.
    if (png != nullptr && png->count() > 0 && o.png.empty())
        Fail(Error{kOptionsConflict, "--png needs a file name"}, Stage::Input);
    if (Given(app, "--shard", o.shard)) {
        auto parsed = ParseShardSpec(o.shard);
        if (!parsed) Fail(parsed.error(), Stage::Input);
        // The shard's record is written beside the output file, so standard output cannot take a
        // shard.
        if (output.empty())
            Fail(
                Error{kOptionsConflict, "--shard needs -o FILE: the shard's record goes beside it"},
                Stage::Input);
        if (!o.png.empty())
            Fail(Error{kOptionsConflict,
                       "--png draws the whole matrix, which a shard does not hold"},
                 Stage::Input);
        // The shard is parsed and stored only after both conflicts above have passed.
        settings.shard = *parsed;
    }

    ReadOptions readOptions;
    readOptions.capacity = o.maxPrimers;
    PrimerList primers = ReadPrimerInput(o.file, o.inputFormat, readOptions);
    // Tails are added before the shard's passes are counted or pools are compared, so every later
    // step sees the tailed primers.
    AddTails(primers, settings.tails);

    // The thread count is noted only for the dimer screen.
    if (settings.screen == ScreenKind::Dimer) NoteThreads(in.threads, RunThreads(settings.run));
    if (setup.withinPools) CompareWithinPools(settings, primers);
    if (settings.shard) {
        // A shard's passes are its share of the work: the dimer screen shares out pairs, the
        // hairpin screen shares out primers.
        settings.run.passes = settings.screen == ScreenKind::Dimer
                                  ? DimerShardPasses(primers.count(), *settings.shard)
                                  : HairpinShardPasses(primers.count(), *settings.shard);
        settings.recordedOptions = RecordedOptions(app);
    }

    CliConditions conditions;
    conditions.salt = setup.conditions.salt;
    conditions.ct = setup.conditions.ct;
    conditions.dgTemp = setup.conditions.dgTemp;
    conditions.divalent = setup.divalent;
    // Progress is counted in primers, so a single-primer run shows nothing.
    TerminalProgress progress(primers.count());
    // The report goes to `output`, or to stdout when the path is empty; each pass count the run
    // reports is forwarded to the progress line.
    auto outcome = WriteScreen(primers, settings, conditions, output, stdout,
                               [&progress](int passes) { progress.Show(passes); });
    if (!outcome) Fail(outcome.error(), Stage::Run);
    // The heat map is drawn from the finished score matrix only after the report is written. A
    // shard never gets here with a PNG because of the earlier check.
    if (!o.png.empty()) {
        auto bytes = EncodePng(RenderHeatMap(*outcome->matrix, MatrixValue::Score,
                                             HeatMapAxesOf(primers, settings.run.groups)));
        if (!bytes) Fail(bytes.error(), Stage::Run);
        if (Status s = WriteFileAtomically(o.png, *bytes); !s) Fail(s.error(), Stage::Run);
    }
    // Flushing stdout and checking the result turns a failed write to a full disk or a closed pipe
    // into a run failure, with errno's text in the message.
    if (std::fflush(stdout) != 0)
        Fail(Error{errno, fmt::format("Cannot write the report: {}", std::strerror(errno))},
             Stage::Run);

    // The progress line is cleared before any notes or summary, so they do not land on the end of
    // it.
    progress.End();
    // A run that never reached an estimate (no hits, no cut-off) still tells
    // which value it would have replaced.
    if (!conditions.told) std::cerr << ReplacementNotes(setup.conditions);
    const RunSummary& summary = outcome->summary;
    const bool dimer = settings.screen == ScreenKind::Dimer;
    // Prints, for example, "120 pairs compared, 3 hits", or "primers" for the hairpin screen.
    std::cerr << fmt::format("{} {} compared, {} hits\n", summary.comparisons,
                             dimer ? "pairs" : "primers", summary.hits);
    if (summary.hits == 0) std::cerr << (dimer ? kNoDimerHitsText : kNoHairpinHitsText) << '\n';
}

}  // namespace vantrel::cli
