#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/analysis/interaction_matrix.hpp"
#include "core/common/content_hash.hpp"
#include "core/common/result.hpp"
#include "core/output/output_settings.hpp"
#include "core/output/output_sinks.hpp"
#include "core/primers/primer_list.hpp"
#include "core/thermo/conditions.hpp"
#include "report/report_buffer.hpp"

namespace vantrel {

// Where a command's output goes: the stream it is handed (standard output),
// or a file that is replaced only once everything is written, so that a failed
// run leaves the old file as it was.
class OutputFile {
  public:
    // An empty `path`: `stream`.
    static Result<OutputFile> Open(const std::filesystem::path& path, std::FILE* stream);

    Status Write(std::string_view text);
    // Everything written and, for a file, in its place.
    Status Finish();

    // What was handed to Write so far: its size and checksum, as a shard's
    // record holds them.
    [[nodiscard]] std::uint64_t bytes() const { return bytes_; }
    [[nodiscard]] std::string Checksum() const { return hash_.Text(); }

  private:
    explicit OutputFile(std::FILE* stream) : stream_(stream) {}
    Status Flush();

    static constexpr std::size_t kFlushBytes = std::size_t{1} << 20;

    std::FILE* stream_;
    std::optional<ReplacingFile> file_;
    std::string pending_;
    std::uint64_t bytes_ = 0;
    ContentHash hash_;
};

// Holds a report in a temporary file while its run goes on, for when a header
// that needs the run's counts has to come first.
class SpoolFile {
  public:
    // In $TMPDIR, as a temporary file belongs, and without a name from the
    // start, so that however the command ends nothing is left behind.
    static Result<SpoolFile> Open();
    SpoolFile(SpoolFile&& other) noexcept;
    SpoolFile& operator=(SpoolFile&&) = delete;
    SpoolFile(const SpoolFile&) = delete;
    SpoolFile& operator=(const SpoolFile&) = delete;
    ~SpoolFile();

    Status Write(std::string_view text);
    Status CopyTo(OutputFile& output);

  private:
    explicit SpoolFile(std::FILE* file) : file_(file) {}
    std::FILE* file_;
};

// What a run written to its files counted; the matrix screen's matrix, for a
// picture of it.
struct ScreenOutcome {
    RunSummary summary;
    std::optional<InteractionMatrix> matrix;
};

// Runs the screen the settings describe and writes its output to `output`
// (empty: `stream`) in the settings' format: the report (after the saved
// header when one is asked for), TSV, JSON or the matrix. A shard writes its
// record beside the output. `conditions` are the run's inputs, read back as
// the estimates left them for the JSON settings and the record.
Result<ScreenOutcome> WriteScreen(const PrimerList& primers, const OutputSettings& settings,
                                  TextConditions& conditions, const std::filesystem::path& output,
                                  std::FILE* stream, const PassDone& passDone = {});

}  // namespace vantrel
