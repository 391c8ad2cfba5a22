// What vantrel-cli duplexes and folds share: the primer file, the PCR
// conditions, the cut-off, the output and the threads.
#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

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
    Tails tails;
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
PrimerList ReadPrimers(const ThermoOptions& options);
unsigned ThreadsOf(const ThermoOptions& options);

// Computes `compute(k)` for k = 0 .. count-1 on `threads` threads, handing
// each result to `emit` in the order of k; a failed result stops the run with
// its error. Only a block of results is held at once.
Status ComputeInOrder(std::int64_t count, unsigned threads,
                      const std::function<Result<DuplexStructure>(std::int64_t)>& compute,
                      const std::function<Status(std::int64_t, const DuplexStructure&)>& emit);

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

}  // namespace vantrel::cli
