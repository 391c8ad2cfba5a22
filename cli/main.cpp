// vantrel-cli: the primer-dimer and hairpin screens from the command line.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include "core/common/number_text.hpp"
#include "core/primers/reader.hpp"
#include "core/screens/report_lines.hpp"
#include "core/screens/runs.hpp"
#include "core/thermo/conditions.hpp"
#include "report/report_buffer.hpp"

namespace {

using namespace vantrel;

constexpr int kExitUsage = 2;
constexpr int kExitOutput = 1;

// Ends the command with an exit code and a message for standard error.
struct Failure {
    int exitCode;
    std::string message;
};

[[noreturn]] void Fail(int exitCode, std::string message) { throw Failure{exitCode, std::move(message)}; }

// The option values stand in for the window's boxes; messages go to standard error.
class CliConditions final : public TextConditions {
public:
    void ShowMessage(const std::string& text) override { std::cerr << text << '\n'; }
};

// Renders each pass's hits and hands the text on; shows progress on a terminal.
class ReportSink final : public ScreenSink {
public:
    ReportSink(const PrimerList& primers, int passes, std::FILE* stream, std::string* keep)
        : primers_(primers), passes_(passes), stream_(stream), keep_(keep),
          progress_(passes > 1 && ::isatty(STDERR_FILENO) == 1) {}

    ~ReportSink() override {
        if (shown_) std::fputs("\r\033[K", stderr);
    }
    ReportSink(const ReportSink&) = delete;
    ReportSink& operator=(const ReportSink&) = delete;

    Status OnPass(int runIndex, std::span<const Hit> hits) override {
        text_.clear();
        for (const Hit& hit : hits) WriteBlock(text_, hit, primers_, numbers_);
        if (keep_ != nullptr) {
            keep_->append(text_);
        } else if (!text_.empty() && std::fwrite(text_.data(), 1, text_.size(), stream_) != text_.size()) {
            return Error{errno, fmt::format("Cannot write the report: {}", std::strerror(errno))};
        }
        if (progress_) ShowProgress(runIndex);
        return Ok{};
    }

private:
    void ShowProgress(int runIndex) {
        const auto now = std::chrono::steady_clock::now();
        if (now - lastShown_ < std::chrono::milliseconds(200)) return;
        lastShown_ = now;
        shown_ = true;
        std::fprintf(stderr, "\r%d of %d primers", runIndex, passes_);
        std::fflush(stderr);
    }

    const PrimerList& primers_;
    const int passes_;
    std::FILE* stream_;
    std::string* keep_;
    const bool progress_;
    bool shown_ = false;
    std::chrono::steady_clock::time_point lastShown_{};
    CLocaleFormatter numbers_;
    std::string text_;
};

double NumberOption(const std::string& text, const std::string& option) {
    const auto value = ParseNumber(text);
    if (!value) Fail(kExitUsage, fmt::format("{} is not a number: \"{}\"", option, text));
    return *value;
}

int Run(int argc, char** argv) {
    CLI::App app{"Screens a primer list for primer-dimers and hairpins and prints the report.",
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

    app.add_option("screen", screen, "dimer or hairpin")
        ->required()
        ->check(CLI::IsMember({"dimer", "hairpin"}));
    app.add_option("primer_file", file, "the primer list file")->required();
    app.add_option("--threshold,-t", threshold, "minimum score (default 7)");
    app.add_option("--salt", conditions.salt, "Na+ concentration, mol/L (default 0.085)");
    app.add_option("--ct", conditions.ct, "total strand concentration, micromolar (default 1.0)");
    app.add_option("--temp", conditions.dgTemp,
                   "temperature of the free energy, degrees Celsius (default 37.0)");
    app.add_option("--header", header, "write the saved report's header before the report")
        ->check(CLI::IsMember({"save-data", "save-as"}));
    app.add_option("--max-primers", maxPrimers, "the most primers a file may hold (default 1500)")
        ->check(CLI::Range(1, 10'000'000));
    app.add_option("-o,--output", output, "write to FILE instead of standard output");
    app.add_option("--engine", engine, "reference or fast (default fast)")
        ->check(CLI::IsMember({"reference", "fast"}));
    app.add_option("--threads", threads, "threads of the primer-dimer screen (default: all cores)");

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int rc = app.exit(e);
        return rc == 0 ? 0 : kExitUsage;
    }

    const double thresholdValue = NumberOption(threshold, "--threshold");
    NumberOption(conditions.salt, "--salt");
    NumberOption(conditions.ct, "--ct");
    NumberOption(conditions.dgTemp, "--temp");

    ReadOptions readOptions;
    readOptions.capacity = maxPrimers;
    auto primers = ReadPrimerFile(file, readOptions);
    if (!primers) Fail(kExitUsage, primers.error().Text());

    // The report goes straight to standard output unless a header has to come
    // first or a file has to be replaced as a whole.
    const bool keep = !header.empty() || !output.empty();
    std::string report;
    const bool dimer = screen == "dimer";
    ReportSink sink(*primers, primers->count(), stdout,
                    keep ? &report : nullptr);

    RunOptions options;
    options.threshold = thresholdValue;
    options.engine = engine == "reference" ? Engine::Reference : Engine::Fast;
    options.threads = threads;
    ThermoConditions thermo;
    auto summary = dimer ? RunDimerScreen(*primers, options, conditions, thermo, sink)
                         : RunHairpinScreen(*primers, options, conditions, thermo, sink);
    if (!summary) Fail(summary.error().code == kConditionNotANumber ? kExitUsage : kExitOutput,
                       summary.error().Text());

    if (keep) {
        std::string content;
        if (!header.empty()) {
            SaveHeader h;
            h.hitCount = summary->hits;
            h.primerCount = primers->count();
            h.naMolarity = thermo.naMolarity;
            h.ctText = conditions.ct;
            h.withThreshold = header == "save-data";
            h.threshold = thresholdValue;
            content = SaveHeaderText(h);
        }
        content += report;
        if (!output.empty()) {
            if (Status s = WriteFileAtomically(output, content); !s) Fail(kExitOutput, s.error().Text());
        } else if (std::fwrite(content.data(), 1, content.size(), stdout) != content.size()) {
            Fail(kExitOutput, fmt::format("Cannot write the report: {}", std::strerror(errno)));
        }
    }
    if (std::fflush(stdout) != 0)
        Fail(kExitOutput, fmt::format("Cannot write the report: {}", std::strerror(errno)));

    std::cerr << fmt::format("{} {} compared, {} hits\n", summary->comparisons,
                             dimer ? "pairs" : "primers", summary->hits);
    if (summary->hits == 0) std::cerr << (dimer ? kNoDimerHitsText : kNoHairpinHitsText) << '\n';
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return Run(argc, argv);
    } catch (const Failure& failure) {
        std::cerr << "vantrel-cli: error: " << failure.message << '\n';
        return failure.exitCode;
    } catch (const std::exception& e) {
        std::cerr << "vantrel-cli: error: " << e.what() << '\n';
        return kExitOutput;
    }
}
