#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "core/common/number_text.hpp"
#include "core/common/result.hpp"
#include "core/output/save_header.hpp"
#include "report/temp_files.hpp"

namespace vantrel {

// The report of the last screen, held in a file that only this process can
// reach. The file is created exclusively in a private folder (mode 0700) made
// under an unpredictable name, or at a name the caller gives, never through a
// link; its descriptor stays open, so nothing is opened by name again and a
// file put in its place meanwhile is never written. Copies share the file.
class ReportBuffer {
  public:
    // An empty path: a private folder in $XDG_RUNTIME_DIR, else $TMPDIR, else /tmp.
    explicit ReportBuffer(std::filesystem::path path = {});

    // Where the file is; empty until the first Create of a private buffer.
    [[nodiscard]] const std::filesystem::path& path() const;

    Status Create();                       // create empty, or empty it
    Status Append(std::string_view text);  // fails once removed
    // Cuts the file to its first `size` bytes, through the descriptor it keeps.
    Status Truncate(std::int64_t size);
    [[nodiscard]] Result<std::string> ReadAll() const;
    [[nodiscard]] Result<std::int64_t> Size() const;
    // Up to `size` bytes from `offset`; fewer only at the end.
    [[nodiscard]] Result<std::string> Read(std::int64_t offset, std::size_t size) const;
    // Removes the file and its private folder; a missing file is not a failure.
    Status Remove();

  private:
    struct State;
    std::shared_ptr<State> state_;
};

// Writes header and report to `target` through a temporary file beside it,
// replacing `target` only once everything is written.
Status SaveReport(const std::filesystem::path& target, const SaveHeader& header,
                  std::string_view report);
// The same from the report buffer, copied a piece at a time however large.
Status SaveReport(const std::filesystem::path& target, const SaveHeader& header,
                  const ReportBuffer& report);

// Writes `content` to `target` the same way.
Status WriteFileAtomically(const std::filesystem::path& target, std::string_view content);

// A file written piece by piece that replaces its target only on Commit: until
// then, and after any failure, the target stays as it was and the temporary
// file beside it is removed (by a termination signal too, see temp_files.hpp).
// A device such as /dev/full is written directly. Through a link, even one that
// points to nothing yet, the file the link names is written, unless the link
// belongs to another user in a sticky folder that everyone may write (as the
// kernel's fs.protected_symlinks has it): that is refused. A replaced file
// keeps its mode and, where the user may set it, its group.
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
    std::unique_ptr<TempFileGuard> guard_;
    int fd_ = -1;
};

}  // namespace vantrel
