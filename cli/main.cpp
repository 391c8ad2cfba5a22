// vantrel-cli: the primer-dimer and hairpin screens and the interaction matrix
// from the command line.
#include <fmt/format.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <utility>

#include "cli/duplexes_command.hpp"
#include "cli/folds_command.hpp"
#include "cli/heat_map_image.hpp"
#include "cli/png_file.hpp"
#include "cli/pools_command.hpp"
#include "core/common/number_text.hpp"
#include "core/common/quoted_text.hpp"
#include "core/output/output_settings.hpp"
#include "core/primers/read_primers.hpp"
#include "core/primers/tails.hpp"
#include "core/screens/report_lines.hpp"
#include "core/screens/runs.hpp"
#include "core/shards/shard_merge.hpp"
#include "core/shards/shard_plan.hpp"
#include "core/thermo/conditions.hpp"
#include "report/report_buffer.hpp"
#include "report/screen_output.hpp"

namespace {

using namespace vantrel;

constexpr int kExitUsage = 2;
constexpr int kExitOutput = 1;
constexpr int kExitOutOfMemory = 3;

// Ends the command with an exit code and a message for standard error.
struct Failure {
    int exitCode;
    std::string message;
};

[[noreturn]] void Fail(int exitCode, std::string message) {
    throw Failure{exitCode, std::move(message)};
}

// The option values stand in for the window's boxes; messages go to standard error.
class CliConditions final : public TextConditions {
  public:
    void ShowMessage(const std::string& text) override { std::cerr << text << '\n'; }
};

// "N of M primers" on a terminal's standard error while a run goes on.
class TerminalProgress {
  public:
    explicit TerminalProgress(int passes)
        : passes_(passes), shown_(passes > 1 && ::isatty(STDERR_FILENO) == 1) {}
    ~TerminalProgress() { End(); }
    TerminalProgress(const TerminalProgress&) = delete;
    TerminalProgress& operator=(const TerminalProgress&) = delete;

    void Show(int passesDone) {
        if (!shown_) return;
        const auto now = std::chrono::steady_clock::now();
        if (now - lastShown_ < std::chrono::milliseconds(200)) return;
        lastShown_ = now;
        onScreen_ = true;
        std::fprintf(stderr, "\r%d of %d primers", passesDone, passes_);
        std::fflush(stderr);
    }

    // Clears the progress line, so that what follows starts on a clean line.
    void End() {
        if (onScreen_) std::fputs("\r\033[K", stderr);
        onScreen_ = false;
    }

  private:
    const int passes_;
    const bool shown_;
    bool onScreen_ = false;
    std::chrono::steady_clock::time_point lastShown_{};
};

double NumberOption(const std::string& text, const std::string& option) {
    const auto value = ParseNumber(text);
    if (!value) Fail(kExitUsage, fmt::format("{} is not a number: {}", option, QuoteFound(text)));
    return *value;
}

// The options that decide what a run writes, as given, one a line: shards
// run with different ones do not belong together. Where the output goes,
// how it is computed and the header (which a merge writes anew) do not count.
std::string RecordedOptions(const CLI::App& app) {
    static constexpr std::string_view kIgnored[] = {
        "primer_file", "--output", "--shard", "--threads", "--oversubscribe", "--engine",
        "--header",    "--png",    "--help",  "--version", "--max-primers"};
    std::string text;
    for (const CLI::Option* option : app.get_options()) {
        const std::string name = option->get_name();
        if (option->count() == 0 ||
            std::find(std::begin(kIgnored), std::end(kIgnored), name) != std::end(kIgnored))
            continue;
        text += name + "=";
        for (std::size_t k = 0; k < option->results().size(); ++k)
            text += (k > 0 ? " " : "") + option->results()[k];
        text += "\n";
    }
    return text;
}

int ScreenCommand(int argc, char** argv) {
    CLI::App app{
        "Screens a primer list for primer-dimers and hairpins. Prints the report, the hits "
        "as TSV or JSON, or the matrix of the worst interaction of each primer pair.",
        "vantrel-cli"};
    app.set_version_flag("--version", std::string("vantrel-cli ") + VANTREL_VERSION);

    std::string screen;
    std::string file;
    std::string threshold = kDefaultThresholdText;
    CliConditions conditions;
    std::string header;
    int maxPrimers = kDefaultPrimerCapacity;
    std::string output;
    std::string engine = "fast";
    unsigned threads = 0;
    std::string format = "report";
    std::string inputFormat = "auto";
    std::string png;
    bool withinPools = false;
    std::string shardText;

    app.add_option("screen", screen,
                   "dimer or hairpin: the screen's hits; matrix: the worst score of each pair of "
                   "the primer-dimer screen, as TSV")
        ->required()
        ->check(CLI::IsMember({"dimer", "hairpin", "matrix", "pools"}));
    app.add_option("primer_file", file,
                   "the primer list file, or a primer table: BED (name in column 4, sequence in "
                   "column 7), or TSV or CSV with a header row naming a name and a sequence "
                   "column, or FASTA")
        ->required();
    app.add_option("--threshold,-t", threshold,
                   "minimum score, or none for any score (default 7; none when --max-dg or "
                   "--min-tm is given)");
    std::string maxDg;
    std::string minTm;
    app.add_option("--max-dg", maxDg,
                   "keep only hits whose free energy is at most this, kcal/mol (as the blocks "
                   "print it, at --temp)");
    Tails tails;
    app.add_option("--tail-left", tails.left,
                   "add this tail to the 5' end of the forward primers (BED strand +, names "
                   "ending LEFT or F); a table's tail column gives a primer's own");
    app.add_option("--tail-right", tails.right,
                   "add this tail to the 5' end of the reverse primers (strand -, names ending "
                   "RIGHT or R)");
    std::string degenerate = "off";
    app.add_option("--degenerate", degenerate,
                   "worst-case: the IUPAC codes R Y S W K M B D H V N stand for their bases, a "
                   "position pairs when some of its bases pair, and the estimates take the most "
                   "stable ones; off: they pair with nothing (default off)")
        ->check(CLI::IsMember({"off", "worst-case"}));
    bool threePrimeOnly = false;
    app.add_flag("--three-prime-only", threePrimeOnly,
                 "keep only the hits with a paired position on a primer's 3'-terminal base");
    PositionFilters positions;
    app.add_option("--three-prime-within", positions.threePrimeWithin,
                   "keep only the hits with a paired position at most N bases from a primer's "
                   "3' end, the 3'-terminal base counting as 1 (1 is --three-prime-only)")
        ->check(CLI::Range(1, static_cast<int>(kMaxSequenceLength)));
    app.add_flag("--hide-tail-only", positions.hideTailOnly,
                 "drop the hits whose every paired position lies in the tails (--tail-left, "
                 "--tail-right, a table's tail column)");
    app.add_option("--min-tm", minTm,
                   "keep only hits whose melting temperature is at least this, degrees Celsius");
    app.add_option("--salt", conditions.salt, "Na+ concentration, mol/L (default 0.085)");
    app.add_option("--ct", conditions.ct, "total strand concentration, micromolar (default 1.0)");
    app.add_option("--temp", conditions.dgTemp,
                   "temperature of the free energy, degrees Celsius (default 37.0)");
    app.add_option("--format", format,
                   "dimer and hairpin output: report (the report's text), tsv (a row per hit) or "
                   "json (default report)")
        ->check(CLI::IsMember({"report", "tsv", "json"}));
    app.add_option("--input-format", inputFormat,
                   "list, bed, tsv, csv, fasta, or auto: by the file's extension (.bed, .tsv, "
                   ".csv, .fa, .fasta, .fna; anything else is a primer list) (default auto)")
        ->check(CLI::IsMember({"list", "bed", "tsv", "csv", "fasta", "auto"}));
    app.add_option("--header", header,
                   "write the saved report's header before the report (--format report only)")
        ->check(CLI::IsMember({"save-data", "save-as"}));
    app.add_option("--max-primers", maxPrimers, "the most primers a file may hold (default 1500)")
        ->check(CLI::Range(1, 10'000'000));
    app.add_option("-o,--output", output, "write to FILE instead of standard output");
    app.add_option(
        "--png", png,
        "matrix only: also draw the matrix as a heat map with its legend into FILE (PNG)");
    app.add_option("--engine", engine, "reference or fast (default fast)")
        ->check(CLI::IsMember({"reference", "fast"}));
    app.add_option("--threads", threads,
                   "threads of the primer-dimer screen and of pools (default and most: all "
                   "cores)");
    bool oversubscribe = false;
    app.add_flag("--oversubscribe", oversubscribe,
                 "let --threads run more threads than there are cores");
    cli::PoolsCommand pools;
    std::string by = "score";
    app.add_option("--pools", pools.pools, "pools: the number of pools to split the amplicons into")
        ->check(CLI::Range(1, 1000));
    app.add_option("--max-size", pools.maxSize,
                   "pools: the most amplicons a pool may hold (default: no limit)")
        ->check(CLI::Range(1, 10'000'000));
    app.add_flag("--keep-pools", pools.keepPools,
                 "pools: amplicons with a pool in the input keep it (otherwise the input's pools "
                 "are only where the search starts)");
    std::string poolSeconds = "60";
    app.add_option("--time", poolSeconds,
                   "pools: seconds the command may take, the pair screen and the search "
                   "(default 60)");
    app.add_option("--iterations", pools.iterations,
                   "pools: also stop after this many moves per thread; with --seed and --threads "
                   "the same split every run")
        ->check(CLI::Range(std::int64_t{1}, std::int64_t{1} << 60));
    app.add_option("--seed", pools.seed, "pools: the search's random seed (default 1)");
    app.add_option("--by", by,
                   "pools: rank in-pool pairs by their highest score or their lowest dG, in bins "
                   "of 1 kcal/mol (default score)")
        ->check(CLI::IsMember({"score", "dg"}));
    app.add_flag("--within-pools", withinPools,
                 "dimer and matrix: compare only primers of the same pool (BED column 5 or the "
                 "table's pool column); the other pairs are skipped");
    app.add_option("--shard", shardText,
                   "run shard I of N (I/N): the part of the pairs (hairpin: of the primers) that "
                   "falls to it, written as the whole run writes it, with its record beside -o "
                   "FILE in FILE.shard.json; vantrel-cli merge joins the N shards");
    app.footer(
        "vantrel-cli merge FORMAT SHARD_FILE... [-o FILE] [--header save-data|save-as] joins "
        "the files of the shards of one run into the bytes of the whole run (merge --help).");

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int rc = app.exit(e);
        return rc == 0 ? 0 : kExitUsage;
    }

    const bool matrix = screen == "matrix";
    const bool poolsOnly = app.count("--pools") + app.count("--max-size") +
                               app.count("--keep-pools") + app.count("--time") +
                               app.count("--iterations") + app.count("--seed") + app.count("--by") >
                           0;
    if (screen == "pools") {
        if (app.count("--pools") == 0) Fail(kExitUsage, "pools needs --pools K");
        for (const char* option :
             {"--format", "--header", "--png", "--within-pools", "--degenerate"})
            if (app.count(option) > 0)
                Fail(kExitUsage, fmt::format("{} does not apply to pools", option));
        pools.file = file;
        pools.inputFormat =
            inputFormat == "auto" ? std::nullopt : ParsePrimerFileFormat(inputFormat);
        pools.maxPrimers = maxPrimers;
        const auto seconds = ParseNumber(poolSeconds);
        if (!seconds || !(*seconds > 0.0 && *seconds <= 1e7))
            Fail(kExitUsage,
                 fmt::format("--time is not a number of seconds above 0 and at most 10000000: {}",
                             QuoteFound(poolSeconds)));
        pools.seconds = *seconds;
        // As many threads as the screens run: more only add memory.
        RunOptions runThreads;
        runThreads.threads = threads;
        runThreads.oversubscribe = oversubscribe;
        pools.threads = RunThreads(runThreads);
        if (threads > pools.threads)
            std::cerr << fmt::format(
                "vantrel-cli: note: --threads {} runs {} threads, one per core; "
                "--oversubscribe runs {}\n",
                threads, pools.threads, threads);
        pools.output = output;
        pools.byDeltaG = by == "dg";
        pools.threshold =
            app.count("--threshold") > 0 ? NumberOption(threshold, "--threshold") : 3.0;
        pools.naMolar = NumberOption(conditions.salt, "--salt");
        pools.celsius = NumberOption(conditions.dgTemp, "--temp");
        pools.engine = engine == "reference" ? Engine::Reference : Engine::Fast;
        if (auto failure = cli::RunPools(pools)) Fail(failure->exitCode, failure->message);
        return 0;
    }
    if (poolsOnly)
        Fail(kExitUsage,
             "--pools, --max-size, --keep-pools, --time, --iterations, "
             "--seed and --by apply to pools");
    if (matrix && app.count("--format") > 0)
        Fail(kExitUsage, "--format applies to the dimer and hairpin screens; the matrix is TSV");
    if (matrix && !header.empty())
        Fail(kExitUsage, "--header applies to the report of the dimer and hairpin screens");
    if (!matrix && format != "report" && !header.empty())
        Fail(kExitUsage,
             fmt::format("--header applies to --format report, not to --format {}", format));
    if (!matrix && app.count("--png") > 0) Fail(kExitUsage, "--png applies to the matrix screen");
    if (withinPools && screen == "hairpin")
        Fail(kExitUsage, "--within-pools applies to the dimer and matrix screens");
    if (matrix && app.count("--png") > 0 && png.empty())
        Fail(kExitUsage, "--png needs a file name");
    std::optional<ShardSpec> shard;
    if (app.count("--shard") > 0) {
        auto parsed = ParseShardSpec(shardText);
        if (!parsed) Fail(kExitUsage, parsed.error().message);
        shard = *parsed;
        if (output.empty())
            Fail(kExitUsage, "--shard needs -o FILE: the shard's record goes beside it");
        if (!png.empty())
            Fail(kExitUsage, "--png draws the whole matrix, which a shard does not hold");
    }

    for (const auto& [tail, option] :
         {std::pair{&tails.left, "--tail-left"}, std::pair{&tails.right, "--tail-right"}})
        if (Status s = CheckTail(*tail, option); !s) Fail(kExitUsage, s.error().Text());
    CutOffs cutOffs;
    if (app.count("--max-dg") > 0) cutOffs.maxDeltaG = NumberOption(maxDg, "--max-dg");
    if (app.count("--min-tm") > 0) cutOffs.minTm = NumberOption(minTm, "--min-tm");
    if (app.count("--threshold") == 0 && cutOffs.any()) threshold = kAnyScoreText;
    const auto parsedThreshold = ParseThreshold(threshold);
    if (!parsedThreshold)
        Fail(kExitUsage, fmt::format("--threshold is not a number: {}", QuoteFound(threshold)));
    const double thresholdValue = *parsedThreshold;
    NumberOption(conditions.salt, "--salt");
    NumberOption(conditions.ct, "--ct");
    NumberOption(conditions.dgTemp, "--temp");

    ReadOptions readOptions;
    readOptions.capacity = maxPrimers;
    auto primers =
        ReadPrimers(file, inputFormat == "auto" ? std::nullopt : ParsePrimerFileFormat(inputFormat),
                    readOptions);
    if (!primers) Fail(kExitUsage, primers.error().Text());
    if (!primers->note.empty()) std::cerr << "vantrel-cli: note: " << primers->note << '\n';
    AddTails(*primers, tails);

    OutputSettings settings;
    settings.screen = screen == "hairpin" ? ScreenKind::Hairpin : ScreenKind::Dimer;
    settings.format = matrix             ? OutputFormat::Matrix
                      : format == "tsv"  ? OutputFormat::Tsv
                      : format == "json" ? OutputFormat::Json
                                         : OutputFormat::Report;
    settings.header = header == "save-data" ? HeaderKind::SaveData
                      : header == "save-as" ? HeaderKind::SaveAs
                                            : HeaderKind::None;
    settings.thresholdText = threshold;
    settings.run.threshold = thresholdValue;
    settings.run.cutOffs = cutOffs;
    settings.run.threePrimeOnly = threePrimeOnly;
    settings.run.positions = positions;
    settings.run.degenerate = ParseDegenerateMode(degenerate).value_or(DegenerateMode::Off);
    settings.tails = tails;
    settings.run.engine = engine == "reference" ? Engine::Reference : Engine::Fast;
    settings.run.threads = threads;
    settings.run.oversubscribe = oversubscribe;
    if (settings.screen == ScreenKind::Dimer) {
        if (const unsigned used = RunThreads(settings.run); threads > used)
            std::cerr << fmt::format(
                "vantrel-cli: note: --threads {} runs {} threads, one per core; "
                "--oversubscribe runs {}\n",
                threads, used, threads);
    }
    if (withinPools) CompareWithinPools(settings, *primers);
    if (shard) {
        settings.shard = shard;
        settings.run.passes = settings.screen == ScreenKind::Dimer
                                  ? DimerShardPasses(primers->count(), *shard)
                                  : HairpinShardPasses(primers->count(), *shard);
        settings.recordedOptions = RecordedOptions(app);
    }

    TerminalProgress progress(primers->count());
    auto outcome = WriteScreen(*primers, settings, conditions, output, stdout,
                               [&progress](int passes) { progress.Show(passes); });
    if (!outcome)
        Fail(outcome.error().code == kConditionNotANumber ? kExitUsage
             : outcome.error().code == kOutOfMemory       ? kExitOutOfMemory
                                                          : kExitOutput,
             outcome.error().Text());
    if (!png.empty()) {
        auto bytes = EncodePng(RenderHeatMap(*outcome->matrix, MatrixValue::Score));
        if (!bytes) Fail(kExitOutput, bytes.error().Text());
        if (Status s = WriteFileAtomically(png, *bytes); !s) Fail(kExitOutput, s.error().Text());
    }
    if (std::fflush(stdout) != 0)
        Fail(kExitOutput, fmt::format("Cannot write the report: {}", std::strerror(errno)));

    progress.End();
    const RunSummary& summary = outcome->summary;
    const bool dimer = settings.screen == ScreenKind::Dimer;
    std::cerr << fmt::format("{} {} compared, {} hits\n", summary.comparisons,
                             dimer ? "pairs" : "primers", summary.hits);
    if (summary.hits == 0) std::cerr << (dimer ? kNoDimerHitsText : kNoHairpinHitsText) << '\n';
    return 0;
}

// vantrel-cli merge: the shards of one run joined into the whole run's bytes.
int MergeCommand(int argc, char** argv) {
    CLI::App app{
        "Joins the files that the shards of one run wrote (vantrel-cli ... --shard I/N -o FILE, "
        "each with FILE.shard.json beside it) into exactly the bytes of the whole run. Refuses "
        "shards of different panels, settings, formats or N, a missing or repeated shard, a "
        "truncated shard file, a shard file or record changed since its shard wrote it, a record "
        "without checksums, and an -o that is one of its inputs, naming the file.",
        "vantrel-cli merge"};
    std::string format;
    std::vector<std::string> files;
    std::string output;
    std::string header;
    app.add_option("format", format, "the shards' output: report, tsv, json or matrix")
        ->required()
        ->check(CLI::IsMember({"report", "tsv", "json", "matrix"}));
    app.add_option("shard_files", files, "the shards' output files, in any order")->required();
    app.add_option("-o,--output", output, "write to FILE instead of standard output");
    app.add_option("--header", header,
                   "write the saved report's header, with the whole run's counts, before the "
                   "report (report only)")
        ->check(CLI::IsMember({"save-data", "save-as"}));
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int rc = app.exit(e);
        return rc == 0 ? 0 : kExitUsage;
    }
    if (!header.empty() && format != "report")
        Fail(kExitUsage, fmt::format("--header applies to report, not to {}", format));

    auto destination = OutputFile::Open(output, stdout);
    if (!destination) Fail(kExitOutput, destination.error().Text());
    ReportHead reportHead;
    if (!header.empty()) {
        reportHead = [&](const MergeSummary& summary, const ShardRecord& read) {
            SaveHeader head;
            head.hitCount = summary.hits;
            head.primerCount = summary.primers;
            head.naMolarity = read.naMolarity;
            head.ctText = read.run.ctText;
            head.withThreshold = header == "save-data";
            head.run = read.run;
            return SaveHeaderText(head);
        };
    }
    const std::vector<std::filesystem::path> paths(files.begin(), files.end());
    const auto summary = MergeShards(
        paths, MergeOptions{format, output},
        [&](std::string_view text) { return destination->Write(text); }, reportHead);
    if (!summary) {
        const int code = summary.error().code;
        Fail(code >= kShardRecordMissing && code <= kMergeOutputIsInput ? kExitUsage : kExitOutput,
             summary.error().Text());
    }
    if (Status s = destination->Finish(); !s) Fail(kExitOutput, s.error().Text());

    const bool hairpin = summary->screen == "hairpin";
    std::cerr << fmt::format("{} {} compared, {} hits\n", summary->comparisons,
                             hairpin ? "primers" : "pairs", summary->hits);
    if (summary->hits == 0) std::cerr << (hairpin ? kNoHairpinHitsText : kNoDimerHitsText) << '\n';
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    vantrel::RemoveTempFilesOnSignals();  // an -o cut short leaves no temporary file
    try {
        if (argc >= 2 && std::string_view(argv[1]) == "merge")
            return MergeCommand(argc - 1, argv + 1);
        if (argc >= 2 && std::string_view(argv[1]) == "duplexes")
            return vantrel::cli::DuplexesCommand(argc - 1, argv + 1);
        if (argc >= 2 && std::string_view(argv[1]) == "folds")
            return vantrel::cli::FoldsCommand(argc - 1, argv + 1);
        return ScreenCommand(argc, argv);
    } catch (const Failure& failure) {
        std::cerr << "vantrel-cli: error: " << failure.message << '\n';
        return failure.exitCode;
    } catch (const std::bad_alloc&) {
        // Reading, the matrix or the output: wherever memory ran out, the same.
        std::cerr << "vantrel-cli: error: " << vantrel::OutOfMemoryError().Text() << '\n';
        return kExitOutOfMemory;
    } catch (const std::exception& e) {
        std::cerr << "vantrel-cli: error: " << e.what() << '\n';
        return kExitOutput;
    }
}
