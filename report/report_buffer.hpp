#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/common/result.hpp"
#include "core/screens/cut_offs.hpp"

namespace vantrel {

// The report of the last screen, held in a file. No handle stays open between
// operations; appending never re-creates a file that was removed meanwhile.
class ReportBuffer {
  public:
    explicit ReportBuffer(std::filesystem::path path) : path_(std::move(path)) {}

    // A per-process file in the system's temporary folder.
    static std::filesystem::path DefaultPath();

    [[nodiscard]] const std::filesystem::path& path() const { return path_; }

    Status Create();                       // create empty, or empty it
    Status Append(std::string_view text);  // the file must exist
    [[nodiscard]] Result<std::string> ReadAll() const;
    Status Remove();  // a missing file is not a failure

  private:
    std::filesystem::path path_;
};

// The values the saved report's header records.
struct SaveHeader {
    std::int64_t hitCount = 0;
    int primerCount = 0;
    double naMolarity = 0.0;
    std::string ctText;
    bool withThreshold = true;  // SAVE DATA writes it, File/SaveAs does not
    double threshold = 0.0;     // minus infinity: any score ("none")
    CutOffs cutOffs;            // a line each, only when used
};

// The header lines and the empty line, CR LF ends.
std::string SaveHeaderText(const SaveHeader& header);

// Writes header and report to `target` through a temporary file beside it,
// replacing `target` only once everything is written.
Status SaveReport(const std::filesystem::path& target, const SaveHeader& header,
                  std::string_view report);

// Writes `content` to `target` the same way.
Status WriteFileAtomically(const std::filesystem::path& target, std::string_view content);

// A file written piece by piece that replaces its target only on Commit: until
// then, and after any failure, the target stays as it was and the temporary
// file beside it is removed. A device such as /dev/full is written directly.
class ReplacingFile {
  public:
    static Result<ReplacingFile> Open(const std::filesystem::path& target);

    ReplacingFile(ReplacingFile&& other) noexcept;
    ReplacingFile& operator=(ReplacingFile&& other) noexcept;
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;
    ~ReplacingFile();

    Status Write(std::string_view text);
    Status Commit();

  private:
    ReplacingFile() = default;
    void Discard();

    std::filesystem::path target_;
    std::string temp_;  // empty when writing straight into a device
    int fd_ = -1;
};

}  // namespace vantrel
