// What vantrel-cli duplexes and folds share: the primer file, the PCR
// conditions, the cut-off, the output and the threads.
#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cli/command.hpp"
#include "core/common/result.hpp"
#include "core/options/run_inputs.hpp"
#include "core/output/duplex_text.hpp"
#include "core/primers/primer_list.hpp"
#include "core/primers/tails.hpp"
#include "core/thermo/duplex.hpp"
#include "report/screen_output.hpp"

namespace vantrel::cli {

// The rows gathered before they are handed to the output.
inline constexpr std::size_t kWriteBytes = std::size_t{1} << 16;

struct ThermoOptions {
    std::string file;
    std::string inputFormat = "auto";
    int maxPrimers = kPipelinePrimerCapacity;
    std::string tailLeft;
    std::string tailRight;
    std::string format = "tsv";
    std::string output;
    std::string maxDg;
    std::string salt;
    std::string mg;
    std::string dntp;
    std::string ct;
    std::string temp;
    unsigned threads = 0;
};

// Adds the options both commands take to `app`.
void AddThermoOptions(CLI::App& app, ThermoOptions& options);

// The options read as the run needs them; a bad value throws CommandError.
DuplexSetup ReadDuplexSetup(const CLI::App& app, const ThermoOptions& options);
unsigned ThreadsOf(const ThermoOptions& options);

// Writes `text` pieces to the output: standard output, or -o FILE replaced
// only when everything was written.
class ThermoOutput {
  public:
    explicit ThermoOutput(const std::string& path);
    Status Write(std::string& text);  // empties `text`
    void Finish();

  private:
    std::optional<OutputFile> file_;
};

// A run's rows as they come: the output, the text and the count. The rows
// that stay under the cut-off are written; the JSON's closing and the count
// on standard error end the run.
class ThermoRows {
  public:
    ThermoRows(const ThermoOptions& options, bool folds, bool pools);

    // Computes `compute(k)` for k = 0 .. count-1 (see ComputeInOrder) and
    // writes, for each structure under `maxDg`, the row `row(k, s)` gives.
    template <typename MakeRow>
    void Add(std::int64_t count, std::optional<double> maxDg,
             const std::function<Result<DuplexStructure>(std::int64_t)>& compute,
             const MakeRow& row);
    // Writes the JSON's closing, puts the output in its place and tells
    // "N pairs compared, R rows" (`what`: "pairs" or "primers").
    void Finish(const DuplexRunSettings& settings, int primers, std::int64_t compared,
                const char* what);

  private:
    Status Written();
    unsigned threads_;
    ThermoOutput output_;
    DuplexText text_;
    std::string pending_;
    std::int64_t rows_ = 0;
};

// Computes `compute(k)` for k = 0 .. count-1 on `threads` threads, handing
// each result to `emit` in the order of k; a failed result stops the run with
// its error. Only a block of results is held at once.
Status ComputeInOrder(std::int64_t count, unsigned threads,
                      const std::function<Result<DuplexStructure>(std::int64_t)>& compute,
                      const std::function<Status(std::int64_t, const DuplexStructure&)>& emit);

template <typename MakeRow>
void ThermoRows::Add(std::int64_t count, std::optional<double> maxDg,
                     const std::function<Result<DuplexStructure>(std::int64_t)>& compute,
                     const MakeRow& row) {
    const Status run = ComputeInOrder(count, threads_, compute,
                                      [&](std::int64_t k, const DuplexStructure& s) -> Status {
                                          if (!WithinMaxDg(s, maxDg)) return Ok{};
                                          text_.Append(pending_, row(k, s));
                                          ++rows_;
                                          return Written();
                                      });
    if (!run) Fail(run.error(), Stage::Run);
}

}  // namespace vantrel::cli
